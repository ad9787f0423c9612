func fact() { if ($1 <= 1) return(1); else return($1 * fact($1 - 1)); }
fact(10);
