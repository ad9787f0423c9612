proc p() { print $1, $2; }
p(1, 2);
{ x = 1 y = 2 }
if (x) y = 3; else y = 4;
(void) y;
