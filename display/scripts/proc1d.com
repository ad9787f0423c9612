#!/bin/csh -f
# The display's 1D processing ("p" on a 1D slice): the display runs
#
#   csh -f proc1d.com label quadMode domain
#
# with the slice's axis label, quadrature mode and domain ("Time" or
# "Freq") from its header, writes the slice to standard input as a
# one-vector stream and reads the result from standard output. A
# time-domain slice is windowed, zero filled, transformed and phased with
# the phases its header records; its imaginaries are kept for interactive
# phasing. A frequency-domain slice comes back as it went. Copy this file
# into the working directory to change what "p" does there.

# An empty label leaves out the first word: the domain is the last one.
set domain = ""
if ($#argv > 0) set domain = "$argv[$#argv]"

if ("$domain" == "Time") then
   vorlund -fn SP -off 0.5 -end 0.98 -pow 2 -c 0.5 \
   | vorlund -fn ZF -auto \
   | vorlund -fn FT -auto \
   | vorlund -fn PS -hdr
else
   vorlund -fn NULL
endif
