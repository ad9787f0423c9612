// The interpreter as hosts drive it in-process: names set and read from
// outside, storage lent by a host, the predefined vocabulary, and a compiled
// query run once per table row.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "macro/machine.h"

using namespace vl::mlang;

namespace {

// Output of the language, captured in memory.
class Captured {
public:
    Captured() : file_(open_memstream(&buffer_, &length_)) {}
    ~Captured() {
        std::fclose(file_);
        std::free(buffer_);
    }
    FILE *file() const { return file_; }
    std::string text() const {
        std::fflush(file_);
        return std::string(buffer_, length_);
    }

private:
    char *buffer_ = nullptr;
    size_t length_ = 0;
    FILE *file_;
};

// An interpreter started the way every host starts it.
struct Interpreter {
    Machine m;
    Interpreter() { m.startM(0, nullptr); }

    std::string run(const std::string &text) {
        Captured out;
        m.execMACBuff(text.data(), static_cast<int64_t>(text.size()), out.file());
        return out.text();
    }
};

// Calls a host function expecting the execution error it raises.
template <typename F>
MacroError raised(F f) {
    try {
        f();
    } catch (const MacroError &e) {
        return e;
    }
    return MacroError{"(nothing raised)", ""};
}

std::string text(const MSymbol *sym) { return std::string(static_cast<const char *>(sym->data)); }

TEST(Symbols, HostVariablesReadLeadingNumbers) {
    Interpreter in;
    in.m.setOrAddVar("a", "abc");
    in.m.setOrAddVar("b", "3.5e2x");
    EXPECT_EQ(in.m.lookup("a")->val, 0.0);
    EXPECT_EQ(in.m.lookup("b")->type, VAR);
    EXPECT_EQ(in.m.lookup("b")->val, 350.0);

    // An existing variable is set in place.
    const MSymbol *b = in.m.lookup("b");
    const int32_t count = in.m.symCnt;
    in.m.setOrAddVar2("b", 2.5);
    EXPECT_EQ(in.m.lookup("b"), b);
    EXPECT_EQ(b->val, 2.5);
    EXPECT_EQ(in.m.symCnt, count);
    EXPECT_EQ(in.run("b * 2;\n"), "\t5\n");
}

TEST(Symbols, HostCannotChangeTheTypeOfAName) {
    Interpreter in;
    in.m.install("_$quoted", STRING, 0.0);
    in.m.install("unset", UNDEF, 0.0);
    for (const char *name : {"rdata", "while", "_$quoted", "unset", "sin"}) {
        const int16_t type = in.m.lookup(name)->type;
        const MacroError e = raised([&] { in.m.setOrAddVar(name, "1"); });
        EXPECT_EQ(e.message, "Bad Type for User Variable:") << name;
        EXPECT_EQ(e.detail, name);
        EXPECT_EQ(in.m.lookup(name)->type, type) << name;
    }
    EXPECT_EQ(raised([&] { in.m.setOrAddStr("PI", "x"); }).detail, "PI");
    EXPECT_EQ(in.m.lookup("PI")->type, VAR);
}

TEST(Symbols, HostTextsAreCharacterArrays) {
    Interpreter in;
    in.m.setOrAddStr("t", "");
    const MSymbol *t = in.m.lookup("t");
    EXPECT_EQ(t->type, ARRAY);
    EXPECT_EQ(t->elemType, CHAR);
    EXPECT_EQ(t->size, 1);
    EXPECT_EQ(text(t), "");

    in.m.setOrAddStr("t", "hello");
    EXPECT_EQ(t->size, 6);
    EXPECT_EQ(text(t), "hello");
    EXPECT_EQ(in.run("print t;\n"), "hello");
}

// Storage a host lends stays the host's: replacing, freeing or declaring the
// array again never releases it (releasing a stack buffer would abort).
TEST(Symbols, BorrowedStorageIsNeverReleased) {
    Interpreter in;
    char host[16] = "host text";
    in.m.setOrAddStr264("h", host, sizeof host);
    MSymbol *h = in.m.lookup("h");
    EXPECT_EQ(h->data, host);
    EXPECT_EQ(h->size, 16);
    EXPECT_EQ(in.run("print h;\n"), "host text");

    in.m.setOrAddStr("h", "own");
    EXPECT_NE(h->data, host);
    EXPECT_EQ(text(h), "own");

    in.m.setOrAddStr264("h", host, sizeof host);
    EXPECT_EQ(in.m.freeAdr(h), 0);
    EXPECT_EQ(h->data, nullptr);
    EXPECT_EQ(h->size, 0);

    in.m.setOrAddStr264("h", host, sizeof host);
    EXPECT_EQ(in.run("float h[2];\nh[1] = 3;\nprint h[1];\n"), "3 ");
    EXPECT_STREQ(host, "host text");
}

TEST(Symbols, FreeAdrReleasesOnlyArrays) {
    Interpreter in;
    EXPECT_EQ(in.m.freeAdr(nullptr), 1);
    MSymbol *pi = in.m.lookup("PI");
    EXPECT_EQ(in.m.freeAdr(pi), 1);
    EXPECT_EQ(pi->type, VAR);
    EXPECT_DOUBLE_EQ(pi->val, 3.141592653589793);
    // A string constant's text lives in its name.
    EXPECT_EQ(in.m.freeAdr(in.m.install("_$text", STRING, 0.0)), 1);
    EXPECT_EQ(in.m.freeAdr(in.m.lookup("rdata")), 0);

    in.run("float a[4];\n");
    MSymbol *a = in.m.lookup("a");
    EXPECT_EQ(in.m.freeAdr(a), 0);
    EXPECT_EQ(a->data, nullptr);
    EXPECT_EQ(in.run("a[0];\n"), "M Error: Attempt to dereference null pointer: a \n  Near line 1 of buffer\n");
}

TEST(Symbols, NewStorageTakesBuflenForZero) {
    Interpreter in;
    MSymbol *arr = in.m.install("arr", ARRAY, 0.0);
    ASSERT_EQ(in.m.newAdr64(arr, 0, FLOAT), 0);
    EXPECT_EQ(arr->size, 1024);
    EXPECT_EQ(arr->elemType, FLOAT);
    const auto *f = static_cast<const float *>(arr->data);
    for (int i = 0; i < 1024; ++i) ASSERT_EQ(f[i], 0.0f) << i;

    ASSERT_EQ(in.m.newAdr64(arr, 5, 7), 0);
    EXPECT_EQ(arr->elemType, CHAR);
    EXPECT_EQ(arr->size, 5);

    in.m.lookup("BUFLEN")->val = 0;
    EXPECT_EQ(in.m.newAdr64(arr, 0, FLOAT), 1);
}

TEST(Symbols, NewestEntryOfANameWins) {
    Interpreter in;
    const int32_t count = in.m.symCnt;
    in.m.install("twice", VAR, 1);
    in.m.install("twice", VAR, 2);
    EXPECT_EQ(in.m.lookup("twice")->val, 2.0);
    EXPECT_EQ(in.m.symCnt, count + 2);
    EXPECT_EQ(in.m.lookup("absent"), nullptr);
}

TEST(SetUp, StartInstallsTheVocabularyOnce) {
    Machine m;
    char prog[] = "prog", flag[] = "-x", value[] = "1";
    char *argv[] = {prog, flag, value};
    const MSymbol *argcSym = m.startM(3, argv);
    ASSERT_NE(argcSym, nullptr);
    EXPECT_EQ(m.lookup("argc"), argcSym);
    EXPECT_EQ(argcSym->val, 3.0);

    const struct {
        const char *name;
        double value;
    } values[] = {{"BUFLEN", 1024}, {"NDSIZE", 1001},  {"FDSIZE", 99},  {"FDATASIZE", 512},
                  {"inUnit", -1},   {"CODE_DONE", -4}, {"CUR_ADIM", 4}, {"_result", 0}};
    for (const auto &v : values) {
        ASSERT_NE(m.lookup(v.name), nullptr) << v.name;
        EXPECT_EQ(m.lookup(v.name)->type, VAR) << v.name;
        EXPECT_EQ(m.lookup(v.name)->val, v.value) << v.name;
    }
    const struct {
        const char *name;
        int type;
    } types[] = {{"while", WHILE}, {"NULL", NULLWORD}, {"sin", BLTIN}, {"vvAdd", CALL_AAE}, {"angleNear", NEAR},
                 {"fCond", FCOND}, {"vSim1DG", SIM1D}, {"bft", 328},   {"rdata", ARRAY}};
    for (const auto &t : types) EXPECT_EQ(m.lookup(t.name)->type, t.type) << t.name;
    EXPECT_EQ(m.lookup("fdata")->data, nullptr);

    // Starting again only adds the newer "argc".
    const int32_t count = m.symCnt;
    m.startM(1, argv);
    EXPECT_EQ(m.symCnt, count + 1);
    EXPECT_EQ(m.lookup("argc")->val, 1.0);
}

TEST(SetUp, FitVariablesAndArrays) {
    Interpreter in;
    in.m.initFit64(3, 2, 1, 0);
    const struct {
        const char *name;
        int64_t size;
    } arrays[] = {{"xList", 3}, {"yList", 3}, {"qList", 3}, {"dList", 3},   {"nList", 3},
                  {"pList", 2}, {"eList", 2}, {"aList", 1}, {"aData", 1024}};
    for (const auto &a : arrays) {
        const MSymbol *sym = in.m.lookup(a.name);
        ASSERT_NE(sym, nullptr) << a.name;
        EXPECT_EQ(sym->elemType, FLOAT) << a.name;
        EXPECT_EQ(sym->size, a.size) << a.name;
    }
    EXPECT_EQ(in.m.lookup("xyCount")->val, 3.0);
    EXPECT_EQ(in.m.lookup("aDataCount")->val, 0.0);
    in.m.initFit64(9, 9, 9, 9);
    EXPECT_EQ(in.m.lookup("xList")->size, 3);
}

TEST(SetUp, DebugReportsWhetherTracingWasOn) {
    Interpreter in;
    EXPECT_EQ(in.m.ydbug(0), 0.0);
    EXPECT_EQ(in.m.ydbug(3), 0.0);
    EXPECT_EQ(in.m.ydbug(0), 1.0);
}

// A table query: the columns are variables before the expression is
// compiled once, with its terminating NUL; it runs once per row with the
// row's values bound, and `_result` selects.
TEST(Hosts, QueryCompiledOnceRunPerRow) {
    Interpreter in;
    Captured out;
    in.m.setOrAddVar2("x", 0);
    in.m.setOrAddVar2("y", 0);
    const std::string query = "x > 2 && y != 0;";
    ASSERT_EQ(in.m.compileMACBuff(query.c_str(), static_cast<int64_t>(query.size()) + 1, out.file()), 0);
    const struct { double x, y, selected; } rows[] = {{1, 1, 0}, {3, 1, 1}, {3, 0, 0}, {5, -2, 1}};
    for (const auto &row : rows) {
        in.m.setOrAddVar2("x", row.x);
        in.m.setOrAddVar2("y", row.y);
        ASSERT_EQ(in.m.execMACProg(), 0);
        EXPECT_EQ(in.m.lookup("_result")->val, row.selected) << row.x << " " << row.y;
    }
    EXPECT_EQ(out.text(), "\t0\n\t1\n\t0\n\t1\n");
}

TEST(Hosts, NothingToRun) {
    Interpreter in;
    EXPECT_EQ(in.m.execMAC(nullptr, stderr), 1);
    EXPECT_EQ(in.m.execMACBuff(nullptr, 4, stderr), 1);
    EXPECT_EQ(in.m.compileMACBuff(nullptr, 4, stderr), 1);
    EXPECT_EQ(in.m.compileMACBuff("", 0, stderr), 0);
    EXPECT_EQ(in.m.parseCount, 0);
    EXPECT_EQ(in.m.execMACProg(), 0);
}

TEST(Hosts, BufferIsReadToItsLengthOnly) {
    Interpreter in;
    const char text[] = "x = 1; print x;1 / 0;";
    EXPECT_EQ(in.run(std::string(text, 15)), "1 ");
}

// Starting the interpreter again resets the code base; bodies defined before
// stay intact under the items that follow.
TEST(Hosts, StartingAgainKeepsDefinitions) {
    Interpreter in;
    in.run("func f() return(7);\nproc g() print $1 + 1;\n");
    in.m.startM(0, nullptr);
    std::string wide = "print 1";
    for (int i = 0; i < 900; ++i) wide += ", 2";
    EXPECT_EQ(in.run(wide + ";\n").size(), 2u + 900u * 2u);
    EXPECT_EQ(in.run("print f();\ng(2);\n"), "7 3 ");
}

// A fuzzing harness (in the fuzz build, the only one that has the bound)
// bounds the opcodes of a run; an interpreter without that bound (every
// program's) runs a long loop through, and a host's stop check ends even an
// endless loop, silently, in interpreted and compiled runs.
TEST(Host, InstructionBoundAndStopCheck) {
    const std::string longLoop = "i = 0;\nwhile (i < 200000) i += 1;\nprint i;\n";
    Interpreter plain;
    EXPECT_EQ(plain.run(longLoop), "200000 ");

#ifdef VL_MLANG_FUZZ_LIMITS
    Interpreter bounded;
    bounded.m.setLimits(1000, 0);
    EXPECT_NE(bounded.run(longLoop).find("M Error: Instruction budget exhausted."), std::string::npos);
#endif

    static int polls;
    polls = 0;
    Interpreter stoppable;
    stoppable.m.setStopCheck([] { return ++polls > 3; });
    const std::string endless = "x = 1;\nwhile (x < 10) x *= 0;\nprint 5;\n";
    Captured out;
    EXPECT_EQ(stoppable.m.execMACBuff(endless.data(), static_cast<int64_t>(endless.size()), out.file()), 1);
    EXPECT_TRUE(stoppable.m.stopRequested());
    EXPECT_EQ(out.text(), "");
    EXPECT_EQ(polls, 4);

    polls = 0;
    ASSERT_EQ(stoppable.m.compileMACBuff(endless.data(), static_cast<int64_t>(endless.size()), out.file()), 0);
    EXPECT_EQ(stoppable.m.execMACProg(), 1);
    EXPECT_TRUE(stoppable.m.stopRequested());
    EXPECT_EQ(out.text(), "");

    // A run that ends by itself clears the stop.
    EXPECT_EQ(stoppable.run("print 2;\n"), "2 ");
    EXPECT_FALSE(stoppable.m.stopRequested());
}

}  // namespace
