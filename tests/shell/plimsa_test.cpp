// The plimsa command on assignment problems set up in Tcl arrays: a hidden
// order of identifiers is found from its join and placement values, the
// progress procedure sees node indices, and the refusals.
#include <gtest/gtest.h>

#include "shellrun.h"

using namespace shelltest;
using vltest::TempDir;

namespace {

// Five residues whose chain R3 R1 R4 R0 R2 gains 10 per join; R3 gains 4 at
// the first location. Best score: -(40 + 4).
const char *const kProblem = R"tcl(
set ids {R0 R1 R2 R3 R4}
set chain {R3 R1 R4 R0 R2}
for {set i 0} {$i < 4} {incr i} {
    set joinArray([lindex $chain $i],[lindex $chain [expr {$i + 1}]]) 10
}
set placeArray(R3,L0) 4
)tcl";

TEST(Plimsa, FindsTheHiddenOrder) {
    TempDir dir;
    const auto r = runScript(dir, std::string(kProblem) + R"tcl(
set shown {}
proc show {score} { global nodeList shown; lappend shown "$score: $nodeList" }
puts [plimsa -idList $ids -locList {L0 L1 L2 L3 L4} -min -44 -noverb -showProc show]
puts "last $nodeList"
)tcl");
    EXPECT_RAN(r);
    const auto out = lines(r.out);
    ASSERT_GE(out.size(), 2u) << r.out;
    EXPECT_EQ(out[out.size() - 2], "R3 R1 R4 R0 R2 -44.000000");
    // The node variable holds indices into the identifier list.
    EXPECT_EQ(out.back(), "last 3 1 4 0 2");
}

TEST(Plimsa, PlacementsInsideAProcedureAndValidCount) {
    // Placement values are read in the caller's scope: the procedure's own
    // array gives R3 6 at L0 (the global one 4) and R2 a strong 100 at L3.
    // With -validCount 1 only the first location counts, so the chain wins
    // with 40 + 6; with a valid count beyond the locations every location
    // counts, and R2 at L3 under the best joins around it wins with
    // 30 + 100.
    TempDir dir;
    const auto r = runScript(dir, std::string(kProblem) + R"tcl(
proc solve {count target} {
    global ids joinArray
    set placeArray(R3,L0) 6
    set placeArray(R2,L3) 100
    return [plimsa -idList $ids -locList {L0 L1 L2 L3 L4} -validCount $count -min $target -noverb]
}
puts [solve 1 -46]
puts [solve 9 -130]
)tcl");
    EXPECT_RAN(r);
    EXPECT_EQ(r.out, "R3 R1 R4 R0 R2 -46.000000\nR1 R4 R0 R2 R3 -130.000000\n");
}

TEST(Plimsa, EmptyArraysScoreZeroAtOnce) {
    TempDir dir;
    const auto r = runScript(dir, R"tcl(
set result [plimsa -nc 3 -noverb]
puts [lsort [lrange $result 0 2]]
puts [lindex $result 3]
)tcl");
    EXPECT_RAN(r);
    EXPECT_EQ(r.out, "0 1 2\n0.000000\n");
}

TEST(Plimsa, RefusalsHelpAndWarnings) {
    TempDir dir;
    const auto r = runScript(dir, R"tcl(
puts [catch {plimsa -idList {A B C} -locList {X Y} -noverb} msg]
puts [catch {plimsa -noverb} msg]
puts [catch {plimsa -nc 3 -pOX 0.5 -pPMX 0.5 -pGX 0.5 -noverb} msg]
puts "help [catch {plimsa -help -nc 4} msg] <$msg>"
plimsa -nc 2 -warn -noverb
plimsa -nc 2 -warn -nowarn -noverb
)tcl");
    EXPECT_RAN(r);
    EXPECT_EQ(r.out, "1\n1\n1\nhelp 0 <>\n");
    EXPECT_TRUE(contains(r.err, "PLIMSATcl Error: missing/mismatched IDs or Locations.\n")) << r.err;
    EXPECT_TRUE(contains(r.err,
                         "Error: total crossover rate > 1.0\nPLIMSA Error in conditions.\n"
                         "PLIMSATcl Error optimizing path."))
        << r.err;
    EXPECT_TRUE(contains(r.err, "Arguments and Defaults for 4 Nodes:\n  -iseed  randomSeed       [54321]\n")) << r.err;
    EXPECT_TRUE(contains(r.err, " -scoreOffset sVal    [0.0]        Score Offset\n")) << r.err;
    // Four join and four placement elements are missing, reported once:
    // -nowarn wins on the second call.
    size_t warnings = 0;
    for (size_t at = r.err.find("PLIMSATcl Warning: missing value"); at != std::string::npos;
         at = r.err.find("PLIMSATcl Warning: missing value", at + 1))
        warnings++;
    EXPECT_EQ(warnings, 8u) << r.err;
    EXPECT_TRUE(contains(r.err, "PLIMSATcl Warning: missing value joinArray(0,1).\n")) << r.err;
}

}  // namespace
