#!/bin/csh -f
# K-matrix classification of an image data set by the display's Z slices:
#   classkmat.com data classPrefix count outTemplate
# (see classify1d).
classify1d kmat $argv:q
