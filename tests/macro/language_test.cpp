// The language as a macro writer meets it: every case runs through the test
// host interpreted and compiled, and both must print what was worked out by
// hand from the language's rules.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mhostrun.h"

using mtest::error;
using mtest::Mode;
using mtest::repeat;

namespace {

struct Case {
    const char *name;
    std::string text;
    std::string expected;
};

void expectInBothModes(const std::vector<Case> &cases) {
    for (const Case &c : cases)
        for (Mode mode : {Mode::Interpreted, Mode::Compiled}) {
            const mtest::Output o = mtest::runMacro(c.text, mode);
            EXPECT_EQ(o.out, c.expected) << c.name << " (" << mtest::modeName(mode) << ")";
        }
}

TEST(Language, PrecedenceAndAssociativity) {
    expectInBothModes({
        // 3 ^ 2 = 9 first, 2 ^ 9 = 512, times 3, plus 2; unary minus binds
        // weaker than "^"; "-" groups to the left.
        {"spec line", "2 + 3 * 2 ^ 3 ^ 2;\n-2 ^ 2;\n1 - 2 - 3;\n", "\t1538\n\t-4\n\t-4\n"},
        {"left and right", "8 / 4 / 2;\n2 ^ -1;\n2 * 3 % 4;\n(-2) ^ 2;\n(2 ^ 3) ^ 2;\n",
         "\t1\n\t0.5\n\t2\n\t4\n\t64\n"},
        // (3 == 3) == 1; (!2) == 1; (0 && 0) || 1; (2 + 1) == 1; (5 > 4) > 0.
        {"comparison and logic", "3 == 3 == 1;\nx = 2;\n!x == 1;\n0 && 0 || 1;\n2 + 1 == 1;\n5 > 4 > 0;\n",
         "\t1\n\t0\n\t1\n\t0\n\t1\n"},
        {"assignment", "x = y = 4;\nx + y;\n(x = 5);\nx;\nx += 1 + 2;\nx;\n", "\t8\n\t5\n\t5\n\t8\n"},
    });
}

TEST(Language, NumbersAreDoublesAndElementsAreFloats) {
    expectInBothModes({
        {"no integer division", "7 / 2;\n1e3 + .5;\n1 / 3;\n0.1 + 0.2;\n2 ^ 0.5;\n1e308 * 10;\n-1e308 * 10;\n",
         "\t3.5\n\t1000.5\n\t0.33333333\n\t0.3\n\t1.4142136\n\tinf\n\t-inf\n"},
        // 16777217 is the first integer a float cannot hold; the value of an
        // element assignment is the double assigned; an int array stores
        // floats too.
        {"float storage",
         "float f[1];\nf[0] = 16777217;\nf[0];\n(f[0] = 16777217) + 0;\nint k[2];\nk[0] = 3.7;\nk[0];\n",
         "\t16777216\n\t16777217\n\t3.7\n"},
        // NaN compares unequal to everything, counts as true, and fMin and
        // fMax keep their first argument unless the second wins.
        {"not a number",
         "n = 1e308 * 10 - 1e308 * 10;\nn == n;\nn != n;\n!n;\nn && 1;\nfMax(1, n);\nfMin(1, n);\n"
         "fMin(n, 1) != fMin(n, 1);\nif (n) print 7;\n;\n",
         "\t0\n\t1\n\t0\n\t1\n\t1\n\t1\n\t1\n7 "},
        // Truncated operands, sign of the left one.
        {"remainder", "7 % 3;\n-7 % 3;\n7.9 % 3.9;\n7 % -3;\n-7.5 % 2;\n", "\t1\n\t-1\n\t1\n\t1\n\t-1\n"},
        {"numeric calls",
         "div(1, 0);\ndiv1(5, 0);\ndiv(6, 4);\nfCond(0, 2, 3);\nfCond(1, 2, 3);\nfMin(2, 1);\nfMax(2, 1);\n",
         "\t0\n\t5\n\t1.5\n\t3\n\t2\n\t1\n\t2\n"},
        {"tolerance tests",
         "near(1, 1.05, 0.1);\nnear(1, 1.2, -0.1);\nangleNear(-179, 179, 3);\nangleNear(359, 1, 5);\n"
         "near(359, 1, 5);\nangleNear(1e300, 0, 1);\nangleNear(1e308 * 10, 0, 1);\n",
         "\t1\n\t0\n\t1\n\t1\n\t0\n\t1\n\t0\n"},
    });
}

TEST(Language, VariableAndElementUpdates) {
    expectInBothModes({
        // A compound assignment is worth its right operand; an undefined
        // name starts from 0.
        {"compound", "x = 5;\n(x += 2) + 0;\nx;\n(u += 2) + 0;\nu;\nx -= 1; x;\nx *= 3; x;\nx /= 2; x;\n",
         "\t2\n\t7\n\t2\n\t2\n\t6\n\t18\n\t9\n"},
        {"increments", "v = 1;\nv++;\n++v;\nv--;\n--v;\nv;\n", "\t1\n\t3\n\t3\n\t1\n\t1\n"},
        {"element updates",
         "float g[2];\ng[0]++;\n++g[0];\ng[0]--;\ng[0];\n(g[1] += 1.5) + 0;\ng[1] *= 4; g[1];\n"
         "g[1] -= 1; g[1];\ng[1] /= 2; g[1];\n",
         "\t0\n\t2\n\t2\n\t1\n\t1.5\n\t6\n\t5\n\t2.5\n"},
    });
}

TEST(Language, Statements) {
    expectInBothModes({
        // The loop body starts with the index expression, so i++ runs on
        // every pass: a[0] = 1, a[1] = 2, a[2] = 3.
        {"while", "i = 0;\nfloat a[3];\nwhile (i < 3) a[i++] = i;\na[0]; a[1]; a[2];\n", "\t1\n\t2\n\t3\n"},
        {"for", "s = 0;\nfor (k = 1; k <= 10; k++) s += k;\ns;\n", "\t55\n"},
        {"if else", "x = 3;\nif (x > 2) y = 1; else y = 2;\ny;\nif (x < 2) y = 1; else y = 2;\ny;\n", "\t1\n\t2\n"},
        {"braces end statements", "{ x = 1 y = 2 }\nx + y;\n", "\t3\n"},
        {"brace supplies the then-part's ;", "{ if (0) { print 1 } else print 2 }\n", "2 "},
        {"two statements need ;", "x = 1 y = 2;\nx;\n", error("syntax error", 1) + error("Undefined variable: x", 2)},
        {"comment separates", "x = 4 /* set x */ x;\n", "\t4\n"},
        {"print list", "print \"a\", 1, 2.5, \"\\n\";\nprint 'b', `c`, \"\\t|\\q\";\n", "a1 2.5 \nbc\t|q"},
        {"cast stores without printing", "(void) 5;\n_result;\n7;\n_result;\n", "\t5\n\t7\n\t7\n"},
        {"declarations", "float d[3], e[2];\nd[2] = 1; e[1] = 2;\nd[2] + e[1];\ne[2];\n",
         "\t3\n" + error("Array index out of bounds: e", 4)},
        {"exit ends the macro", "print 1;\nexit(0);\nprint 2;\n", "1 "},
        {"exit inside a loop", "i = 0;\nwhile (1) { i++; print i; if (i == 3) exit(0); }\nprint 99;\n", "1 2 3 "},
        // The body stops at exit; the calling statement goes on, and no
        // later statement runs.
        {"exit inside a procedure", "proc p() { exit(0); print 5; }\n{ p(); print 6; }\nprint 7;\n", "6 "},
        {"exit value stands for the call", "func f() { exit(2); return(1); }\n{ x = f() + 1; print x; }\nprint 7;\n",
         "3 "},
    });
}

TEST(Language, FunctionsAndProcedures) {
    expectInBothModes({
        {"function", "func sq() return($1 * $1);\nsq(3);\nsq(4) + 1;\n", "\t9\n\t17\n"},
        {"recursion", "func fact() { if ($1 <= 1) return(1); else return($1 * fact($1 - 1)); }\nfact(10);\n",
         "\t3628800\n"},
        {"procedure", "proc show() { print $1, $2, \"\\n\"; }\nshow(1, 2);\n", "1 2 \n"},
        {"argument assignment", "func f() { $1 = $1 * 2; return($1 + 1); }\nf(5);\n", "\t11\n"},
        // The return leaves the loop and the call's argument is gone from
        // the caller's stack: 100 + 3, 100 - 1.
        {"return from a loop",
         "func f() { for (k = 0; k < 10; k++) if (k == $1) return(k); ; return(-1); }\n100 + f(3);\n100 + f(20);\n",
         "\t103\n\t99\n"},
        {"later items run", "func one() return(1);\none();\nx = 5;\nx + one();\n", "\t1\n\t6\n"},
        {"missing argument", "func two() return($1 + $2);\ntwo(1, 2, 3);\ntwo(1);\n",
         "\t3\n" + error("two Not enough arguments.", 3)},
        {"function without a value", "func f() { x = 1; }\nf();\n", error("f FUNC returns no value.", 2)},
        {"procedure with a value", "proc p() return(1);\np();\n", error("p PROC should not return a value.", 2)},
        // 99 nested calls fit; the 100th does not.
        {"depth limit", "func d() { if ($1 > 0) return(d($1 - 1)); return($1); }\nd(98);\nd(99);\n",
         "\t0\n" + error("Call nested too deeply: d", 3)},
        {"return outside a definition", "return;\n", error("Item used outside of definition: return", 1)},
        {"argument outside a definition", "x = 1;\n$1 + x;\n", error("Item used outside of definition: $", 2)},
        {"argument assignment outside", "$2 = 1;\n", error("Item used outside of definition: $", 1)},
    });
}

TEST(Language, Arrays) {
    expectInBothModes({
        // A new name written with a bracket is a float array of BUFLEN
        // elements at once.
        {"implicit array", "a[3];\na[1023];\na[1024];\n", "\t0\n\t0\n" + error("Array index out of bounds: a", 3)},
        {"blank before the bracket", "b [3] = 2;\n", error("syntax error", 1)},
        {"index truncation", "float c[4];\nc[2.9] = 7;\nc[2];\nc[-0.5];\nc[-1];\n",
         "\t7\n\t0\n" + error("Array index out of bounds: c", 5)},
        // Ten bytes hold two whole 4-byte elements.
        {"character array", "char s[10];\ns[1] = 5;\ns[1];\ns[2];\n",
         "\t5\n" + error("Array index out of bounds: s", 4)},
        {"zero size means BUFLEN", "float z[0];\nz[1023] = 1;\nz[1023];\nz[1024];\n",
         "\t1\n" + error("Array index out of bounds: z", 4)},
        {"negative size", "float v[-1];\n", error("Re-allocating array: v", 1)},
        {"declaring again clears", "float r[2];\nr[1] = 5;\nfloat r[3];\nr[1];\nr[2];\n", "\t0\n\t0\n"},
        {"unbound slice array", "rdata[0];\n", error("Attempt to dereference null pointer: rdata", 1)},
        {"unbound slice assignment", "fdata[0] = 1;\n", error("Attempt to dereference null pointer: fdata", 1)},
        {"element division by zero", "float e[2];\ne[1] /= 0;\n", error("Division by zero.", 2)},
    });
}

TEST(Language, LimitsOfStackAndCode) {
    // A declaration list leaves its plain values on the stack: 255 fit.
    const std::string values255 = "float " + repeat("1, ", 254) + "1;\nprint 7;\n";
    const std::string values256 = "float " + repeat("1, ", 255) + "1;\nprint 7;\n";
    // Each printed constant takes three words; 999 and the STOP fit in the
    // 3000 words of code, 1000 do not.
    const std::string print999 = "print " + repeat("1, ", 998) + "1;\n";
    const std::string print1000 = "print " + repeat("1, ", 999) + "1;\n";
    expectInBothModes({
        {"255 values", values255, "7 "},
        {"256 values", values256, error("Stack overflow.", 1)},
        {"999 printed", print999, repeat("1 ", 999)},
        {"1000 printed", print1000, error("Program too big.", 1)},
        {"deep parentheses", repeat("(", 5000) + "1" + repeat(")", 5000) + ";\n", "\t1\n"},
        {"parser stack exhausted", repeat("(", 10001) + "1" + repeat(")", 10001) + ";\n", error("memory exhausted", 1)},
    });
}

TEST(Language, ExecutionErrors) {
    expectInBothModes({
        {"undefined", "z;\n", error("Undefined variable: z", 1)},
        {"undefined increment", "z++;\n", error("Undefined variable: z", 1)},
        {"division", "y = 1;\ny /= 0;\n", error("Division by zero.", 2)},
        {"quotient", "print 1;\n1 / 0;\nprint 2;\n", "1 " + error("Division by zero.", 2)},
        {"modulus by zero", "7 % 0;\n", error("Modulus Division by zero.", 1)},
        {"modulus by a fraction", "7 % 0.5;\n", error("Floating point exception.", 1)},
        {"modulus overflow", "-9223372036854775808 % -1;\n", error("Floating point exception.", 1)},
        {"power domain", "2 ^ 0.5;\n(-8) ^ (1 / 3);\n",
         "\t1.4142136\n" + error("power Argument out of function domain.", 2)},
        {"power range", "10 ^ 400;\n", error("power Result out of range.", 1)},
        {"power pole", "0 ^ -1;\n", error("power Result out of range.", 1)},
        {"error line after comment lines", "x = 1;\n/* one\ntwo */\n\nx / 0;\n", error("Division by zero.", 5)},
    });
}

TEST(Language, LexerRules) {
    const std::string s253(253, 's');
    const std::string n255(255, 'n');
    expectInBothModes({
        {"escapes", "print \"a\\tb\\n\", 'it\\'s', \"\\\\\";\n", "a\tb\nit's\\"},
        {"missing quote", "print \"abc\n;\n", error("Missing quote.", 1)},
        {"253 characters", "print \"" + s253 + "\";\n", s253},
        {"254 characters", "print \"" + s253 + "t\";\n", error("String too long: " + s253, 1)},
        {"255-character name", n255 + " = 2;\n" + n255 + ";\n", "\t2\n"},
        {"256-character name", n255 + "m = 2;\n", error("Name too long: " + n255, 1)},
        {"300-digit number", std::string(300, '9') + ";\n", error("Name too long: " + std::string(255, '9'), 1)},
        {"unterminated comment", "x = 1;\n/* a\n b\n", error("Missing Comment Terminator.", 4)},
        {"argument zero", "$0;\n", error("Bad $...", 1)},
        {"argument letter", "$a;\n", error("Bad $...", 1)},
        // 1.2.3 is the number 1.2 followed by the number .3.
        {"two numbers", "1.2.3;\n", error("syntax error", 1)},
        {"reserved call name", "bft;\nwindow(x);\n", error("syntax error", 1) + error("syntax error", 2)},
        {"keyword without a rule", "endif;\n", error("syntax error", 1)},
        {"stray character", "x = 1 @ 2;\nprint 3;\n", error("syntax error", 1) + "3 "},
        {"recovery at the next ;", "x = ;\ny = 2;\ny;\n", error("syntax error", 1) + "\t2\n"},
    });
}

TEST(Language, TopLevelItems) {
    expectInBothModes({
        // A top-level assignment is not printed; anything else is.
        {"assignment not printed", "x = 3;\n(x = 4);\nx;\nx++;\n", "\t4\n\t4\n\t4\n"},
        {"definition not printed", "func f() return(2);\nf();\n", "\t2\n"},
        {"empty items", ";;\n;\nprint 1;\n", "1 "},
    });
}

// Where the two modes part: compiling reads the whole text before anything
// runs, so an error found while compiling leaves nothing to run.
TEST(Language, ModesDifferWhereCompilingComesFirst) {
    struct Split {
        const char *name;
        std::string text;
        std::string interpreted;
        std::string compiled;
    };
    const std::vector<Split> cases = {
        {"error while compiling", "print 1;\n$1;\nprint 2;\n", "1 " + error("Item used outside of definition: $", 2),
         error("Item used outside of definition: $", 2)},
        // At the top level an if without else needs one more ";".
        {"if without else", "if (1) print 5;\n;\nif (1) print 6;\n7;\n8;\n", "5 " + error("syntax error", 4) + "\t8\n",
         error("syntax error", 4) + "5 \t8\n"},
        {"broken last item", "print 1;\nprint 2", "1 " + error("syntax error", 2), error("syntax error", 2) + "1 "},
        // Definitions are made when compiled: the earlier items meet the
        // name as a function.
        {"assignment to a later function", "x = 1;\nfunc x() return(2);\n", "",
         error("Assignment to non-variable: x", 1)},
        {"reading a later function", "print y;\nfunc y() return(2);\n", error("Undefined variable: y", 1),
         error("Attempt to reference non-variable: y", 1)},
        // Names written as arrays are made while reading, which compiling
        // does before the new BUFLEN is set.
        {"BUFLEN sizes new arrays", "BUFLEN = 8;\nq[7] = 1;\nq[7];\nq[8];\n",
         "\t1\n" + error("Array index out of bounds: q", 4), "\t1\n\t0\n"},
        {"BUFLEN of 0", "BUFLEN = 0;\nw[1] = 1;\nw[1];\n", error("Allocating memory: w", 2), "\t1\n"},
    };
    for (const Split &c : cases) {
        EXPECT_EQ(mtest::runMacro(c.text, Mode::Interpreted).out, c.interpreted) << c.name;
        EXPECT_EQ(mtest::runMacro(c.text, Mode::Compiled).out, c.compiled) << c.name;
    }
}

}  // namespace
