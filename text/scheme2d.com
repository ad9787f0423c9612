if ("$OUTNAME" == "$INNAME") then
   echo "Set OUTNAME to a name other than the input $INNAME first."
   exit 1
endif

vorlund -in $INNAME \
| vorlund -fn SP -off 0.5 -end 0.98 -pow 2 -c 0.5 \
| vorlund -fn ZF -auto \
| vorlund -fn FT -auto \
| vorlund -fn PS -p0 $XP0 -p1 $XP1 -di \
| vorlund -fn TP \
| vorlund -fn SP -off 0.5 -end 0.98 -pow 1 -c 0.5 \
| vorlund -fn ZF -auto \
| vorlund -fn FT -auto \
| vorlund -fn PS -p0 $YP0 -p1 $YP1 -di \
| vorlund -fn TP \
   -out $OUTNAME -ov
