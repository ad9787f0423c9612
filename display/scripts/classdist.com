#!/bin/csh -f
# Distance classification of an image data set by the display's Z slices:
#   classdist.com data classTemplate count
# (see classify1d).
classify1d dist $argv:q
