// Functions served by plug-in programs: the stage becomes the program with
// its own words, or reports why it cannot.
#include <gtest/gtest.h>

#include "testutil.h"
#include "vlfile.h"

using namespace vltest;

namespace {

std::string pluginEnv(const std::string &fnList, const std::string &exeList) {
    return "NMR_PLUGIN_FN=" + vltest::shellQuote(fnList) + " NMR_PLUGIN_EXE=" + vltest::shellQuote(exeList) + " ";
}

TEST(Plugins, ProgramGetsTheCommandLine) {
    vltest::TempDir dir;
    const std::string echo = VL_ARGV_ECHO;
    // The plug-in's name wins over the built-in function of the same name.
    for (const char *fn : {"Foo", "null"}) {
        auto r = runIn(dir, "VL_ARGV_ECHO_OUT=words " +
                                pluginEnv(std::string("ABC:foo:NULL"), "/opt/x/abc:" + echo + ":" + echo) +
                                "vorlund -fn " + fn + " -x 'two words' -dbg 0 < /dev/null");
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(vltest::readText(dir.file("words")),
                  "vl_argv_echo\n-fn\n" + std::string(fn) + "\n-x\ntwo words\n-dbg\n0\n");
    }
}

TEST(Plugins, ErrorsEndTheStageBeforeAnythingElse) {
    vltest::TempDir dir;
    struct Case {
        std::string env, message;
    } cases[] = {
        {"NMR_PLUGIN_FN=foo ", "Vorlund Plugin Error: EXE Environment is Missing.\n"},
        {pluginEnv("abc:foo:bar", "/bin/true:/bin/true"), "Vorlund Plugin Error: FN/EXE Environment Mismatch.\n"},
        {pluginEnv("foo", dir.file("missing")), "Vorlund Plugin Error Executing " + dir.file("missing") + " -fn foo\n"},
    };
    for (const Case &c : cases) {
        auto r = runIn(dir, c.env + "vorlund -fn foo");
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, c.message);
        EXPECT_EQ(r.out, "");
    }
}

TEST(Plugins, OtherFunctionsRunAsBuiltIn) {
    vltest::TempDir dir;
    vltest::writeBytes(dir.file("in.fid"), makeStream(Shape{}));
    // A mismatched list matters only when one of its names is asked for.
    auto r = runIn(dir, pluginEnv("abc:foo:bar", "/bin/true") + "vorlund -fn NULL < in.fid > out.fid");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(afterHeader(vltest::readBytes(dir.file("out.fid"))), dataOf(Shape{}));
}

}  // namespace
