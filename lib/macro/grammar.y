/* The M-language grammar. Each top-level item is compiled into the code
   array from the machine's code base on; the parse stops when an item is
   complete, and the runner executes or saves it. A code position carried
   by a construct is where its code starts. */

%define api.pure full
%define api.prefix {mlang_yy}
%define api.token.prefix {TOK_}
%define api.value.type {vl::mlang::ParseValue}
%parse-param {vl::mlang::Machine &m}
%lex-param {vl::mlang::Machine &m}

%code requires {
#include "macro/machine.h"
}

%code provides {
int mlang_yylex(MLANG_YYSTYPE *value, vl::mlang::Machine &m);
void mlang_yyerror(vl::mlang::Machine &m, const char *message);
int mlang_yyparse(vl::mlang::Machine &m);
}

%code top {
#include <cstdlib>
}

%code {
#include "macro/opcodes.h"

using namespace vl::mlang;

/* The parser's stack grows through the machine, which releases it when an
   execution error abandons the parse. */
#define YYMALLOC(bytes) m.parseStackAlloc(bytes)
#define YYFREE(block) m.parseStackFree(block)

namespace {

int64_t emitSym(Machine &m, Opcode op, MSymbol *sym) {
    const int64_t at = m.code(op);
    m.codeSym(sym);
    return at;
}

/* Emits the symbol's own function (a call-table row). */
void emitCall(Machine &m, MSymbol *sym) { m.code(sym->op); }

void pushArgs(Machine &m, std::initializer_list<MSymbol *> symbols) {
    for (MSymbol *sp : symbols) emitSym(m, varpush, sp);
}

/* The two or three words after a loop or branch opcode. */
void fillLoop(Machine &m, int64_t owner, int64_t body, int64_t after) {
    m.patch(owner + 1, owner, body);
    m.patch(owner + 2, owner, after);
}

}  // namespace
}

%token NUMBER 258 STRING 259 PRINT 260 VAR 261 ARRAY 262 UNDEF 263 WHILE 264 FOR 265 IF 266 ELSE 267
%token ENDIF 268 FUNCTION 269 PROCEDURE 270 RETURN 271 FUNC 272 PROC 273 QUIT 274 INC 275 DEC 276
%token ADDEQ 277 SUBEQ 278 MULEQ 279 DIVEQ 280
%token CALL_T 281 CALL_TT 282 FMIN 283 FMAX 284 FDIV 285 FDIV1 286 FCOND 287 BLTIN 288
%token CALL_AE 289 CALL_AEE 290 CALL_AAE 291 CALL_EAE 292 CALL_AEEE 293
%token VOID 295 NULLWORD 296 PRINTF 297 DOPEN 309 DSEEK 315 DCLOSE 316 PHASE 324 VVPHASE 325
%token LINLS 369 LINLSTP 370 APOD 374 ROTAMER 375 NEAR 387 COPYOFF 416 VVPROD 417 VVBASIS 422
%token SIM1D 429 GETPARM 436 SETPARM 437 PNT2SPEC 440 SPEC2PNT 441
%token INT 442 FLOAT 443 CHAR 444 EXIT 445 ARG 446
%token OR 447 AND 448 NE 449 EQ 450 LE 451 LT 452 GE 453 GT 454 NOT 455 UNARYMINUS 456

/* Assignments bind weakest, so that x += y + 1 adds y + 1. */
%precedence '=' ADDEQ SUBEQ MULEQ DIVEQ
%left OR
%left AND
%left GT GE LT LE EQ NE
%left '+' '-'
%left '*' '/' '%'
%precedence UNARYMINUS NOT
%right '^'

/* The remaining conflicts all shift, as the language reads: a variable or
   element followed by ++ or -- is a post-increment; "return (" returns a
   value; at the top level an assignment or expression followed by ";" is an
   item of its own (not printed, printed); a "-" after an expression inside
   a block, list or cast subtracts. */
%expect 13

%%

list:     %empty
        | list ';'
        | list defn ';'    { m.code(pop2); m.code(Opcode{}); m.itemReady = true; YYACCEPT; }
        | list asgn ';'    { m.code(Opcode{}); m.itemReady = true; YYACCEPT; }
        | list stmt ';'    { m.code(Opcode{}); m.itemReady = true; YYACCEPT; }
        | list expr ';'    { m.code(print); m.code(Opcode{}); m.itemReady = true; YYACCEPT; }
        | list error ';'   { yyerrok; m.discardItem(); m.initcode(); }
        ;

asgn:     VAR '=' expr     { $$.pos = $3.pos; emitSym(m, varpush, $1.sym); m.code(assign); }
        | ARG '=' expr     { m.defonly("$"); $$.pos = $3.pos; m.code(argassign); m.codeN($1.n); }
        | VAR ADDEQ expr   { $$.pos = $3.pos; emitSym(m, varpush, $1.sym); m.code(plusEq); }
        | VAR SUBEQ expr   { $$.pos = $3.pos; emitSym(m, varpush, $1.sym); m.code(minusEq); }
        | VAR MULEQ expr   { $$.pos = $3.pos; emitSym(m, varpush, $1.sym); m.code(mulEq); }
        | VAR DIVEQ expr   { $$.pos = $3.pos; emitSym(m, varpush, $1.sym); m.code(divEq); }
        | ARRAY '[' expr ']' '=' expr    { $$.pos = $3.pos; emitSym(m, varpush, $1.sym); m.code(assign2); }
        | ARRAY '[' expr ']' ADDEQ expr  { $$.pos = $3.pos; emitSym(m, varpush, $1.sym); m.code(plusEq2); }
        | ARRAY '[' expr ']' SUBEQ expr  { $$.pos = $3.pos; emitSym(m, varpush, $1.sym); m.code(minusEq2); }
        | ARRAY '[' expr ']' MULEQ expr  { $$.pos = $3.pos; emitSym(m, varpush, $1.sym); m.code(mulEq2); }
        | ARRAY '[' expr ']' DIVEQ expr  { $$.pos = $3.pos; emitSym(m, varpush, $1.sym); m.code(divEq2); }
        ;

stmt:     expr             { m.code(pop2); }
        | voidexpr         { m.code(noprint); }
        | RETURN           { m.defonly("return"); $$.pos = m.code(procret); }
        | RETURN '(' expr ')'  { m.defonly("return"); $$.pos = $3.pos; m.code(funcret); }
        | EXIT '(' expr ')'    { $$.pos = $3.pos; m.code(macretOp); }
        | PROCEDURE begin '(' arglist ')'
                           { $$.pos = $2.pos; emitSym(m, call, $1.sym); m.codeN($4.n); }
        | PRINT prlist     { $$.pos = $2.pos; }
        | type declist     { $$.pos = $2.pos; m.inTypeDef = 0; }
        | whileword cond stmt end
                           { fillLoop(m, $1.pos, $3.pos, $4.pos); $$.pos = $1.pos; }
        | forword '(' forexpr ';' forexpr ';' forexpr ')' stmt end
                           { fillLoop(m, $1.pos, $9.pos, $10.pos); $$.pos = $1.pos; }
        | ifword cond stmt ';' end
                           { m.patch($1.pos + 1, $1.pos, $3.pos); m.patch($1.pos + 3, $1.pos, $5.pos); $$.pos = $1.pos; }
        | ifword cond stmt ';' end ELSE stmt end
                           {
                               m.patch($1.pos + 1, $1.pos, $3.pos);
                               m.patch($1.pos + 2, $1.pos, $7.pos);
                               m.patch($1.pos + 3, $1.pos, $8.pos);
                               $$.pos = $1.pos;
                           }
        | '{' stmtlist '}' { $$.pos = $2.pos; }
        ;

type:     FLOAT            { m.inTypeDef = FLOAT; }
        | CHAR             { m.inTypeDef = CHAR; }
        | INT              { m.inTypeDef = INT; }
        ;

cond:     '(' expr ')'     { m.code(Opcode{}); $$.pos = $2.pos; }
        ;

forexpr:  expr             { m.code(Opcode{}); $$.pos = $1.pos; }
        ;

whileword: WHILE           { $$.pos = m.code(whilecode); m.code(Opcode{}); m.code(Opcode{}); }
        ;

forword:  FOR              { $$.pos = m.code(forcode); m.code(Opcode{}); m.code(Opcode{}); }
        ;

ifword:   IF               { $$.pos = m.code(ifcode); m.code(Opcode{}); m.code(Opcode{}); m.code(Opcode{}); }
        ;

begin:    %empty           { $$.pos = m.progp; }
        ;

end:      %empty           { m.code(Opcode{}); $$.pos = m.progp; }
        ;

stmtlist: %empty           { $$.pos = m.progp; }
        | stmtlist ';'
        | stmtlist stmt
        ;

expr:     NUMBER           { $$.pos = emitSym(m, constpush, $1.sym); }
        | VAR              { $$.pos = emitSym(m, varpush, $1.sym); m.code(eval); }
        | ARG              { m.defonly("$"); $$.pos = m.code(argitem); m.codeN($1.n); }
        | ARRAY '[' expr ']'
                           {
                               $$.pos = $3.pos;
                               emitSym(m, varpush, $1.sym);
                               switch (m.inTypeDef) {
                               case INT: m.code(iVecAlloc); break;
                               case FLOAT: m.code(fVecAlloc); break;
                               case CHAR: m.code(cVecAlloc); break;
                               default: m.code(eval2); break;
                               }
                           }
        | asgn
        | call
        | FUNCTION begin '(' arglist ')'
                           { $$.pos = $2.pos; emitSym(m, call, $1.sym); m.codeN($4.n); }
        | NEAR '(' expr ',' expr ',' expr ')'   { $$.pos = $3.pos; emitCall(m, $1.sym); }
        | FCOND '(' expr ',' expr ',' expr ')'  { $$.pos = $3.pos; m.code(fnCond); }
        | FMIN '(' expr ',' expr ')'   { $$.pos = $3.pos; m.code(fnMin); }
        | FMAX '(' expr ',' expr ')'   { $$.pos = $3.pos; m.code(fnMax); }
        | FDIV '(' expr ',' expr ')'   { $$.pos = $3.pos; m.code(fnDiv); }
        | FDIV1 '(' expr ',' expr ')'  { $$.pos = $3.pos; m.code(fnDiv1); }
        | BLTIN '(' expr ')'
                           {
                               $$.pos = $3.pos;
                               m.code(bltin);
                               MacroInst w{};
                               w.bltin = $1.sym->bltin;
                               m.code(w);
                           }
        | '(' expr ')'     { $$.pos = $2.pos; }
        | QUIT             { $$.pos = m.code(shutDown); }
        | expr '+' expr    { m.code(add); }
        | expr '-' expr    { m.code(sub); }
        | expr '*' expr    { m.code(mul); }
        | expr '/' expr    { m.code(div2); }
        | expr '%' expr    { m.code(mod2); }
        | expr '^' expr    { m.code(power); }
        | '-' expr %prec UNARYMINUS  { $$.pos = $2.pos; m.code(negate); }
        | INC VAR          { $$.pos = emitSym(m, varpush, $2.sym); m.code(preIncr); }
        | DEC VAR          { $$.pos = emitSym(m, varpush, $2.sym); m.code(preDecr); }
        | VAR INC          { $$.pos = emitSym(m, varpush, $1.sym); m.code(postIncr); }
        | VAR DEC          { $$.pos = emitSym(m, varpush, $1.sym); m.code(postDecr); }
        | INC ARRAY '[' expr ']'  { $$.pos = $4.pos; emitSym(m, varpush, $2.sym); m.code(preIncr2); }
        | DEC ARRAY '[' expr ']'  { $$.pos = $4.pos; emitSym(m, varpush, $2.sym); m.code(preDecr2); }
        | ARRAY '[' expr ']' INC  { $$.pos = $3.pos; emitSym(m, varpush, $1.sym); m.code(postIncr2); }
        | ARRAY '[' expr ']' DEC  { $$.pos = $3.pos; emitSym(m, varpush, $1.sym); m.code(postDecr2); }
        | expr GT expr     { m.code(gt); }
        | expr GE expr     { m.code(ge); }
        | expr LT expr     { m.code(lt); }
        | expr LE expr     { m.code(le); }
        | expr EQ expr     { m.code(eq); }
        | expr NE expr     { m.code(ne); }
        | expr AND expr    { m.code(andOp); }
        | expr OR expr     { m.code(orOp); }
        | NOT expr         { $$.pos = $2.pos; m.code(notOp); }
        ;

text:     STRING
        | ARRAY
        ;

call:     CALL_T '(' text ')'
                           { $$.pos = m.progp; pushArgs(m, {$3.sym}); emitCall(m, $1.sym); }
        | CALL_TT '(' text ',' text ')'
                           { $$.pos = m.progp; pushArgs(m, {$3.sym, $5.sym}); emitCall(m, $1.sym); }
        | CALL_AE '(' ARRAY ',' expr ')'
                           { $$.pos = $5.pos; pushArgs(m, {$3.sym}); emitCall(m, $1.sym); }
        | CALL_AEE '(' ARRAY ',' expr ',' expr ')'
                           { $$.pos = $5.pos; pushArgs(m, {$3.sym}); emitCall(m, $1.sym); }
        | CALL_AAE '(' ARRAY ',' ARRAY ',' expr ')'
                           { $$.pos = $7.pos; pushArgs(m, {$3.sym, $5.sym}); emitCall(m, $1.sym); }
        | CALL_EAE '(' expr ',' ARRAY ',' expr ')'
                           { $$.pos = $3.pos; pushArgs(m, {$5.sym}); emitCall(m, $1.sym); }
        | CALL_AEEE '(' ARRAY ',' expr ',' expr ',' expr ')'
                           { $$.pos = $5.pos; pushArgs(m, {$3.sym}); emitCall(m, $1.sym); }
        | PRINTF '(' text ')'
                           { $$.pos = m.progp; pushArgs(m, {$3.sym}); m.code(prntf); m.codeN(0); }
        | PRINTF '(' text ',' arglist ')'
                           { $$.pos = $5.pos; pushArgs(m, {$3.sym}); m.code(prntf); m.codeN($5.n); }
        | PRINTF '(' expr ',' text ')'
                           { $$.pos = $3.pos; pushArgs(m, {$5.sym}); m.code(fprntf); m.codeN(0); }
        | PRINTF '(' expr ',' text ',' arglist ')'
                           { $$.pos = $3.pos; pushArgs(m, {$5.sym}); m.code(fprntf); m.codeN($7.n); }
        | PRINTF '(' text ',' text ')'
                           { $$.pos = m.progp; pushArgs(m, {$3.sym, $5.sym}); m.code(sprntf); m.codeN(0); }
        | PRINTF '(' text ',' text ',' arglist ')'
                           { $$.pos = $7.pos; pushArgs(m, {$3.sym, $5.sym}); m.code(sprntf); m.codeN($7.n); }
        | DOPEN '(' text ',' text ')'
                           { $$.pos = m.progp; pushArgs(m, {$3.sym, $5.sym}); emitCall(m, $1.sym); }
        | DSEEK '(' expr ',' expr ')'
                           { $$.pos = $3.pos; emitCall(m, $1.sym); }
        | DCLOSE '(' expr ')'
                           { $$.pos = $3.pos; emitCall(m, $1.sym); }
        | PHASE '(' ARRAY ',' ARRAY ',' expr ',' expr ',' expr ')'
                           { $$.pos = $7.pos; pushArgs(m, {$3.sym, $5.sym}); emitCall(m, $1.sym); }
        | VVPHASE '(' ARRAY ',' ARRAY ',' ARRAY ',' expr ')'
                           { $$.pos = $9.pos; pushArgs(m, {$3.sym, $5.sym, $7.sym}); emitCall(m, $1.sym); }
        | LINLS '(' ARRAY ',' ARRAY ',' ARRAY ',' expr ',' expr ')'
                           { $$.pos = $9.pos; pushArgs(m, {$3.sym, $5.sym, $7.sym}); emitCall(m, $1.sym); }
        | LINLSTP '(' ARRAY ',' ARRAY ',' ARRAY ',' expr ',' expr ')'
                           { $$.pos = $9.pos; pushArgs(m, {$3.sym, $5.sym, $7.sym}); emitCall(m, $1.sym); }
        | APOD '(' ARRAY ',' expr ',' expr ',' expr ',' expr ',' expr ',' expr ')'
                           { $$.pos = $5.pos; pushArgs(m, {$3.sym}); emitCall(m, $1.sym); }
        | ROTAMER '(' text ',' text ',' expr ',' expr ',' expr ')'
                           { $$.pos = $7.pos; pushArgs(m, {$3.sym, $5.sym}); emitCall(m, $1.sym); }
        | COPYOFF '(' ARRAY ',' ARRAY ',' expr ',' expr ',' expr ')'
                           { $$.pos = $7.pos; pushArgs(m, {$3.sym, $5.sym}); emitCall(m, $1.sym); }
        | VVPROD '(' ARRAY ',' ARRAY ',' ARRAY ',' expr ',' expr ')'
                           { $$.pos = $9.pos; pushArgs(m, {$3.sym, $5.sym, $7.sym}); emitCall(m, $1.sym); }
        | VVBASIS '(' ARRAY ',' ARRAY ',' ARRAY ',' expr ',' expr ')'
                           { $$.pos = $9.pos; pushArgs(m, {$3.sym, $5.sym, $7.sym}); emitCall(m, $1.sym); }
        | SIM1D '(' ARRAY ',' ARRAY ',' arglist ')'
                           { $$.pos = $7.pos; pushArgs(m, {$3.sym, $5.sym}); emitCall(m, $1.sym); m.codeN($7.n); }
        | GETPARM '(' ARRAY ',' expr ',' expr ')'
                           { $$.pos = $5.pos; pushArgs(m, {$3.sym}); emitCall(m, $1.sym); }
        | SETPARM '(' ARRAY ',' expr ',' expr ',' expr ')'
                           { $$.pos = $5.pos; pushArgs(m, {$3.sym}); emitCall(m, $1.sym); }
        | PNT2SPEC '(' ARRAY ',' expr ',' expr ',' text ')'
                           { $$.pos = $5.pos; pushArgs(m, {$3.sym, $9.sym}); emitCall(m, $1.sym); }
        | SPEC2PNT '(' ARRAY ',' expr ',' text ')'
                           { $$.pos = $5.pos; pushArgs(m, {$3.sym, $7.sym}); emitCall(m, $1.sym); }
        ;

voidexpr: '(' VOID ')' expr  { $$.pos = $4.pos; }
        ;

declist:  expr
        | declist ',' expr
        ;

prlist:   expr             { m.code(prexpr); }
        | text             { $$.pos = emitSym(m, varpush, $1.sym); m.code(prstr); }
        | prlist ',' expr  { m.code(prexpr); }
        | prlist ',' text  { emitSym(m, varpush, $3.sym); m.code(prstr); }
        ;

defn:     FUNC procname funcmark '(' ')' stmt
                           { m.code(procret); m.define($2.sym); m.inFnDef = 0; }
        | PROC procname procmark '(' ')' stmt
                           { m.code(procret); m.define($2.sym); m.inFnDef = 0; }
        ;

funcmark: %empty           { m.beginDefinition($0.sym, FUNCTION); }
        ;

procmark: %empty           { m.beginDefinition($0.sym, PROCEDURE); }
        ;

procname: VAR
        | FUNCTION
        | PROCEDURE
        ;

arglist:  %empty           { $$.n = 0; $$.pos = m.progp; }
        | expr             { $$.n = 1; $$.pos = $1.pos; }
        | arglist ',' expr { $$.n = $1.n + 1; $$.pos = $1.pos; }
        ;

%%

#define VL_MLANG_TOKEN_CHECK(name, number) static_assert(TOK_##name == number, "token number of " #name);
VL_MLANG_TOKENS(VL_MLANG_TOKEN_CHECK)

int mlang_yylex(MLANG_YYSTYPE *value, Machine &m) {
    const int token = m.yylex2(*value);
    m.traceToken(token);
    return token;
}

void mlang_yyerror(Machine &m, const char *message) { m.syntaxError(message); }
