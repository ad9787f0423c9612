// Runs as hosts make them: several macros on one interpreter, compiled
// programs run again and again, standard input, host variables, and the
// ways a run ends.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mhostrun.h"

using mtest::error;
using mtest::Mode;
using mtest::repeat;

namespace {

// The host's process goes on after "quit": it notes the quit and runs no
// further macro, and its status is its own.
TEST(Runner, QuitEndsTheRunNotTheHost) {
    for (Mode mode : {Mode::Interpreted, Mode::Compiled}) {
        const mtest::Output top = mtest::runFiles({"print 1;\nquit;\nprint 2;\n", "print 3;\n"}, mode);
        EXPECT_EQ(top.out, "1 ") << mtest::modeName(mode);
        EXPECT_EQ(top.err, "mhost: macro quit\n") << mtest::modeName(mode);
        EXPECT_EQ(top.status, 0) << mtest::modeName(mode);

        const mtest::Output inCall =
            mtest::runFiles({"proc stop() { quit; print 9; }\n{ print 1; stop(); print 2; }\nprint 4;\n"}, mode);
        EXPECT_EQ(inCall.out, "1 ") << mtest::modeName(mode);
        EXPECT_EQ(inCall.err, "mhost: macro quit\n") << mtest::modeName(mode);
    }
}

TEST(Runner, ExitEndsOnlyTheCurrentRun) {
    const std::string text = "print 1;\nexit(0);\nprint 2;\n";
    for (Mode mode : {Mode::Interpreted, Mode::Compiled})
        EXPECT_EQ(mtest::runFiles({text, text}, mode).out, "1 1 ") << mtest::modeName(mode);
    EXPECT_EQ(mtest::runMacro(text, Mode::Compiled, "-n 3").out, "1 1 1 ");
}

TEST(Runner, CompiledProgramRunsEveryTimeInOrder) {
    EXPECT_EQ(mtest::runMacro("print 1;\nprint 2;\nprint 3;\n", Mode::Compiled, "-n 3").out, "1 2 3 1 2 3 1 2 3 ");
    // Variables keep their values from run to run.
    EXPECT_EQ(mtest::runMacro("n += 1;\nprint n;\n", Mode::Compiled, "-n 3").out, "1 2 3 ");
    const mtest::Output empty = mtest::runMacro("", Mode::Compiled, "-n 2");
    EXPECT_EQ(empty.out, "");
    EXPECT_EQ(empty.status, 0);
}

TEST(Runner, FailuresOfCompiledProgramsReachTheHost) {
    const mtest::Output run = mtest::runMacro("print 1;\n1 / 0;\nprint 2;\n", Mode::Compiled, "-n 2");
    EXPECT_EQ(run.out, "1 " + error("Division by zero.", 2));
    EXPECT_EQ(run.err, "mhost: run failed\n");
    EXPECT_EQ(run.status, 1);

    const mtest::Output compile = mtest::runMacro("$1;\nprint 2;\n", Mode::Compiled);
    EXPECT_EQ(compile.out, error("Item used outside of definition: $", 1));
    EXPECT_EQ(compile.err, "mhost: compile failed\n");
    EXPECT_EQ(compile.status, 1);
}

TEST(Runner, InterpretedRunsGoOnAfterAnError) {
    const mtest::Output o = mtest::runFiles({"print 1;\n1 / 0;\nprint 2;\n", "print 3;\n"}, Mode::Interpreted);
    EXPECT_EQ(o.out.substr(0, 2), "1 ");
    EXPECT_NE(o.out.find("Division by zero."), std::string::npos);
    EXPECT_EQ(o.out.substr(o.out.size() - 2), "3 ");
    EXPECT_EQ(o.status, 0);
}

TEST(Runner, CompiledProgramHolds512Items) {
    const mtest::Output fits = mtest::runMacro(repeat("x += 1;\n", 511) + "print x;\n", Mode::Compiled);
    EXPECT_EQ(fits.out, "511 ");
    EXPECT_EQ(fits.status, 0);

    const std::string text513 = repeat("x += 1;\n", 512) + "print x;\n";
    const mtest::Output over = mtest::runMacro(text513, Mode::Compiled);
    EXPECT_EQ(over.out, error("Compile overflow.", 513));
    EXPECT_EQ(over.status, 1);
    EXPECT_EQ(mtest::runMacro(text513, Mode::Interpreted).out, "512 ");
}

// A macro that defines a function is run once per vector of a stream: the
// definitions made again on every run must not use up the code space.
TEST(Runner, DefinitionsMadeOnEveryRunNeverFillTheCode) {
    vltest::TempDir dir;
    const std::string define = dir.file("define.M"), show = dir.file("show.M");
    vltest::writeText(define, "func sq() return($1 * $1);\nproc add() n += $1;\nadd(sq(2));\n");
    vltest::writeText(show, "print n;\n");
    for (const char *option : {"", "-c"}) {
        std::string command = mtest::host();
        command.append(" ").append(option);
        for (int i = 0; i < 1000; ++i) command.append(" ").append(vltest::shellQuote(define));
        command.append(" ").append(vltest::shellQuote(show));
        const vltest::RunResult r = vltest::run(command);
        EXPECT_EQ(r.out, "4000 ") << option;
        EXPECT_EQ(r.status, 0) << option;
    }
}

TEST(Runner, HostSetsVariablesAndTexts) {
    EXPECT_EQ(mtest::runMacro("x;\ny;\n", Mode::Interpreted, "-var x 3.5e2x -var y abc").out, "\t350\n\t0\n");
    EXPECT_EQ(mtest::runMacro("print s;\n", Mode::Compiled, "-str s hello").out, "hello");

    const mtest::Output bad = mtest::runMacro("print 1;\n", Mode::Interpreted, "-var rdata 1 -str i text");
    // Before any run the host has chosen no output stream: messages go to
    // standard error.
    EXPECT_NE(bad.err.find("M Error: Bad Type for User Variable: rdata \n"), std::string::npos);
    EXPECT_NE(bad.err.find("M Error: Bad Type for User Variable: i \n"), std::string::npos);
    EXPECT_EQ(bad.out, "1 ");
    EXPECT_EQ(bad.status, 1);
}

TEST(Runner, MacroFileThatCannotBeOpened) {
    vltest::TempDir dir;
    const std::string missing = dir.file("missing.M");
    const vltest::RunResult r = vltest::run(mtest::host() + " " + vltest::shellQuote(missing));
    EXPECT_EQ(r.out, "M File error opening " + missing + "\n");
    EXPECT_EQ(r.status, 1);

    // A name longer than the name field is refused the same way.
    const std::string longName = dir.file(std::string(1100, 'n') + ".M");
    const vltest::RunResult tooLong = vltest::run(mtest::host() + " " + vltest::shellQuote(longName));
    EXPECT_EQ(tooLong.out, "M File error opening " + longName + "\n");
    EXPECT_EQ(tooLong.status, 1);

    // A directory opens for reading but is no macro.
    const vltest::RunResult directory = vltest::run(mtest::host() + " " + vltest::shellQuote(dir.path().string()));
    EXPECT_EQ(directory.out, "M File error opening " + dir.path().string() + "\n");
    EXPECT_EQ(directory.status, 1);
}

// Standard input prompts at every line end, counts the line end pushed back
// at the start, and goes on after an error.
TEST(Runner, StandardInput) {
    const vltest::RunResult r = vltest::run("printf 'x = 2;\\nx;\\n1 / 0;\\n3;\\n' | " + mtest::host() + " -");
    EXPECT_EQ(r.out, "|-> |-> \t2\n|-> M Error: Division by zero. \n  Near line 4 of stdin\n|-> \t3\n|-> ");
}

// A definition that breaks off leaves neither its name as a function without
// a body nor the parser inside a definition.
TEST(Runner, BrokenDefinitionLeavesNoState) {
    for (Mode mode : {Mode::Interpreted, Mode::Compiled}) {
        const char *name = mtest::modeName(mode);
        EXPECT_EQ(mtest::runMacro("func f() { x = ; }\n$1;\n", mode).out,
                  error("syntax error", 1) + error("syntax error", 1) + error("Item used outside of definition: $", 2))
            << name;
        EXPECT_EQ(mtest::runMacro("proc f() { return; x = ; }\nf();\n", mode).out,
                  error("syntax error", 1) + error("syntax error", 1) + error("syntax error", 2))
            << name;
        // A name defined before keeps its body.
        const mtest::Output kept = mtest::runMacro("func f() return(1);\nfunc f() { x = ; }\nprint f();\n", mode);
        EXPECT_NE(kept.out.find("1 "), std::string::npos) << name;
    }
    // The input ends inside a definition; the next macro is outside any.
    const mtest::Output next = mtest::runFiles({"func f() { x = 1;\n", "print 1;\nreturn;\n"}, Mode::Compiled);
    EXPECT_EQ(next.out.find("1 "), std::string::npos);
    EXPECT_NE(next.out.find("Item used outside of definition: return"), std::string::npos);
}

// A byte 0xFF in a buffer reads as the end of the text.
TEST(Runner, BufferEndsAtByteFF) { EXPECT_EQ(mtest::runMacro("print 1;\n\xffprint 2;\n", Mode::Compiled).out, "1 "); }

TEST(Runner, DebugTracesTokensAndStack) {
    const mtest::Output o = mtest::runMacro("debug(0);\ndebug(3);\nx = 1;\ndebug(0);\n", Mode::Interpreted);
    EXPECT_EQ(o.out, "\t0\n\t0\n\t1\n");
    EXPECT_NE(o.err.find("Stack Location:"), std::string::npos);
    EXPECT_NE(o.err.find("Symbol Count:"), std::string::npos);
    EXPECT_NE(o.err.find("Token =\n"), std::string::npos);
    EXPECT_NE(o.err.find("Token 261\n"), std::string::npos);
    EXPECT_NE(o.err.find("PUSH 2\n"), std::string::npos);
    EXPECT_NE(o.err.find("POP  1\n"), std::string::npos);
    // Each run starts without tracing.
    EXPECT_EQ(mtest::runFiles({"debug(3);\n", "debug(0);\n"}, Mode::Interpreted).out, "\t0\n\t0\n");
}

}  // namespace
