// The solver's message stack: placeholders, where and when messages print,
// and the codes that reach the caller.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "numeric/lsfmsg.h"
#include "numeric/lsfopt.h"
#include "numeric/nlsopt.h"

namespace {

// Runs f between a push of "B2LSF " (as the solver's entry does) and its pop,
// and returns what was printed on standard error.
template <typename F>
std::string underEntry(F f) {
    // Capture begins before the push and ends after the pop, because a stored message may print
    // only when the entry routine is popped.
    testing::internal::CaptureStderr();
    vl::e1psh_("B2LSF ");
    f();
    vl::e1pop_("B2LSF ");
    return testing::internal::GetCapturedStderr();
}

// The warning is raised two levels below the entry. Each pop hands it to the caller's level, so it
// prints once, under the name B2LSF, and not under U6LSF where it arose.
TEST(MessageStack, WarningTravelsUpAndPrintsOnceAtTheEntry) {
    int levelBefore = vl::e1level();
    std::string err = underEntry([] {
        vl::e1psh_("B3LSF ");
        vl::e1psh_("U6LSF ");
        // Only the first integer parameter is set. %(I1) becomes 42, while %(I2) has no value and
        // stays in the text as written.
        vl::e1sti_(1, 42);
        vl::e1mes_(vl::LsfWarning, 3, "Limit %(I1) reached, %(I2) unset.");
        vl::e1pop_("U6LSF ");
        vl::e1pop_("B3LSF ");
    });
    EXPECT_EQ(err, "\n *** WARNING  ERROR 3 from B2LSF.  Limit 42 reached, %(I2) unset.\n");
    // The code remains readable after the entry has been popped, through both the fit status and
    // n1rcd_.
    EXPECT_EQ(vl::getFitStatus(), 3);
    EXPECT_EQ(vl::n1rcd_(0), 3);
    EXPECT_EQ(vl::e1level(), levelBefore);
}

TEST(MessageStack, UnusedParametersAreDroppedAndNotesStayQuiet) {
    std::string err = underEntry([] {
        vl::e1sti_(1, 7);
        vl::e1mes_(vl::LsfNote, 9, "Note %(I1).");
        vl::e1mes_(vl::LsfAlert, 8, "Alert %(I1).");
    });
    EXPECT_EQ(err, "");
    err = underEntry([] {
        vl::e1str_(1, -2500.0f);
        vl::e1mes_(vl::LsfWarning, 1, "X = %(R1), Y = %(R2)");
        // This value comes after e1mes_, which has already filled in the text, so %(R2) stays
        // unreplaced in the printed warning.
        vl::e1str_(2, 0.0f);
    });
    EXPECT_EQ(err, "\n *** WARNING  ERROR 1 from B2LSF.  X = -2.500000E+03, Y = %(R2)\n");
}

TEST(MessageStack, LongMessagesWrapAndImmediateTypesCarryATraceback) {
    std::string err = underEntry([] {
        vl::e1psh_("B3LSF ");
        vl::e1psh_("U5LSF ");
        vl::e1sti_(1, -4);
        // The message from u13sf_ prints under U5LSF, the level that raised it, instead of waiting
        // for the entry. The parameter -4 set just before appears as MXITER, and the argument 5
        // appears as the error code in the traceback.
        vl::u13sf_(5);
        vl::e1pop_("U5LSF ");
        vl::e1pop_("B3LSF ");
    });
    const std::string expected =
        "\n *** WARNING  ERROR from U5LSF.  The maximum number of iterations must be\n"
        " ***          positive while MXITER = -4 is given.  The algorithm will use\n"
        " ***          MXITER = 100.\n"
        "              Here is a traceback of subprogram calls in reverse order:\n"
        "                    Routine    Error type    Error code\n"
        "                    -------    ----------    ----------\n"
        "                    U5LSF           6             5    (Called internally)\n"
        "                    B3LSF           0             0    (Called internally)\n"
        "                    B2LSF           0             0\n"
        "                    USER  ";  // level 1 keeps whatever reached it last
    // Only the beginning is compared, since the USER row shows whatever earlier tests left at
    // level 1.
    EXPECT_EQ(err.substr(0, expected.size()), expected);
    EXPECT_EQ(vl::getFitStatus(), 5);
}

TEST(MessageStackDeathTest, TerminalMessagesEndTheProcessWithFailure) {
    // EXPECT_EXIT runs its statement in a child process, so the push and the exit leave this
    // process's message stack untouched.
    EXPECT_EXIT(
        {
            vl::e1psh_("B2LSF ");
            vl::e1sti_(1, 0);
            vl::e1mes_(vl::LsfTerminal, 1, "The number of functions must be positive while M = %(I1) is given.");
            vl::e1pop_("B2LSF ");
        },
        testing::ExitedWithCode(1), "TERMINAL ERROR from B2LSF.  The number of functions");
    // Popping a name that was not pushed last is fatal, so each pop must match its push.
    EXPECT_EXIT(vl::e1pop_("NOPUSH"), testing::ExitedWithCode(1), "Cannot pop from");
    EXPECT_EXIT(vl::imach_(13), testing::ExitedWithCode(1), "N =     13\\.");
}

TEST(SolverOptions, DefaultsAndMachineConstants) {
    int64_t ip[vl::kLsfIntParams];
    float rp[vl::kLsfRealParams];
    vl::u4lsf_(ip, rp);
    const int64_t intDefaults[] = {1, 24, 100, 400, 100, 1};
    for (int k = 0; k < vl::kLsfIntParams; ++k) EXPECT_EQ(ip[k], intDefaults[k]) << k;
    const float eps = 1.1920929e-7f;
    // The power is taken in double and then rounded to float, giving the reference for both
    // tolerances below.
    const float eps23 = static_cast<float>(std::pow(static_cast<double>(eps), 2.0 / 3.0));
    EXPECT_FLOAT_EQ(rp[0], std::sqrt(eps));
    EXPECT_FLOAT_EQ(rp[1], eps23);
    EXPECT_FLOAT_EQ(rp[2], eps23);
    EXPECT_FLOAT_EQ(rp[3], eps * eps);
    EXPECT_FLOAT_EQ(rp[4], 100 * eps);
    EXPECT_EQ(rp[5], -999.0f);
    EXPECT_EQ(rp[6], -999.0f);
    // This is an exact comparison in double: the result is the decimal constant itself, not the
    // float epsilon widened to double.
    EXPECT_EQ(vl::amach_(4), 1.1920929e-7);
    EXPECT_EQ(vl::imach_(5), 2147483647);
    int64_t unit = 0;
    vl::umach_(2, &unit);
    EXPECT_EQ(unit, 6);

    // STEPMX -999 is computed silently: 1000 max(|D x|, |D|).
    const int64_t m = 2, n = 2;
    const float x[2] = {3.0f, 4.0f};
    float xs[2] = {1.0f, 1.0f}, fs[2] = {1.0f, 1.0f};
    // With unit scales |D x| is 5 for x = (3, 4) and |D| is about 1.41, so the larger gives 1000 *
    // 5 = 5000.
    std::string err = underEntry([&] { vl::u5lsf_(&m, &n, x, xs, fs, 0, ip, rp); });
    EXPECT_EQ(err, "");
    EXPECT_FLOAT_EQ(rp[5], 5000.0f);
    // Zero is treated as a bad value given by the caller, unlike -999. The same 5000 is computed,
    // but messages report both the rejected value and its replacement.
    rp[5] = 0.0f;
    err = underEntry([&] { vl::u5lsf_(&m, &n, x, xs, fs, 0, ip, rp); });
    EXPECT_NE(err.find("STEPMX = 0.000000E+00 is given."), std::string::npos) << err;
    EXPECT_NE(err.find("STEPMX = 5.000000E+03."), std::string::npos) << err;
}

}  // namespace
