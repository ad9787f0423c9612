// Model fitting with a Tcl procedure as the model: a straight line against
// numpy.polyfit (values, and the result table's errors as t times the
// standard errors), residual models, bounds, Monte Carlo trials, the final
// report call, spectra as data, and failures that end the fit.
#include <gtest/gtest.h>

#include <sstream>

#include "format/fdatap.h"
#include "shellrun.h"

using namespace shelltest;
using vltest::TempDir;

namespace {

// Twelve points of a line with a little structure that is not a line.
const char *const kLineData = R"tcl(
set xs {}
set ys {}
for {set i 0} {$i < 12} {incr i} {
    lappend xs [expr {0.5 * $i}]
    lappend ys [expr {1.5 + 0.8 * 0.5 * $i + 0.2 * sin(2.3 * $i)}]
}
proc line {} {
    global xList pList yModel
    lassign $pList a b
    set yModel {}
    foreach x $xList { lappend yModel [expr {$a + $b * $x}] }
}
proc lineResidual {} {
    global xList qList pList yModel
    lassign $pList a b
    set yModel {}
    foreach x $xList y $qList { lappend yModel [expr {$y - $a - $b * $x}] }
}
)tcl";

TEST(Zenquil, StraightLineAgainstPolyfit) {
    TempDir dir;
    // The fitted values go to standard error under tags, which keeps them apart from the result
    // table on standard output. The first model returns the line itself; the second returns data
    // minus line and therefore needs -res. Both must reach the same parameters.
    const auto r = runScript(dir, std::string(kLineData) + R"tcl(
set fit [zenquil -x $xs -y $ys -p {1 1} -macro line -cf 0.9]
set res [zenquil -x $xs -y $ys -p {1 1} -proc lineResidual -res -noverb]
puts stderr "FIT $fit"
puts stderr "RES $res"
puts stderr "DATA $xs"
puts stderr "DATA $ys"
)tcl");
    EXPECT_RAN(r);
    std::vector<std::string> fit, res, xs, ys, table;
    for (const auto &line : lines(r.err)) {
        if (line.rfind("FIT ", 0) == 0) fit.push_back(line.substr(4));
        if (line.rfind("RES ", 0) == 0) res.push_back(line.substr(4));
        // Both data lines carry the same tag, so their order decides: the first is X, the second
        // Y.
        if (line.rfind("DATA ", 0) == 0) (xs.empty() ? xs : ys).push_back(line.substr(5));
    }
    // Only the table row of trial 1 starts with this prefix; the header and REMARK lines do not.
    for (const auto &line : lines(r.out))
        if (line.rfind("  1 ", 0) == 0) table.push_back(line);
    ASSERT_EQ(fit.size(), 1u) << r.err;
    ASSERT_EQ(res.size(), 1u) << r.err;
    // The second fit is quiet: one table line in all.
    ASSERT_EQ(table.size(), 1u) << r.out;
    EXPECT_TRUE(contains(r.out, "REMARK X/Y Least Squares Macro: line ID: 0\n")) << r.out;
    EXPECT_TRUE(contains(r.out, "VARS   TRIAL C1 C2 E1 E2 LSRES PCHI2\n")) << r.out;
    EXPECT_FALSE(contains(r.out, "lineResidual")) << r.out;
    // One list per line, in the order in which the Python script unpacks them: x, y, fit, res,
    // row.
    vltest::writeText(dir.file("fit.txt"),
                      xs[0] + "\n" + ys[0] + "\n" + fit[0] + "\n" + res[0] + "\n" + table[0] + "\n");
    // polyfit gives the slope first, so its errors are reversed to match the order a, b. Twelve
    // points less two parameters leave 10 degrees of freedom, and t belongs to the -cf 0.9 of the
    // first fit; change them together. In the row, column 0 is the trial, 1 and 2 the values, 3
    // and 4 the errors, and 5 the squared residual sum.
    const auto py = runPython(dir, R"py(
import numpy as np
x, y, fit, res, row = [np.array(l.split(), float) for l in open('fit.txt')]
(b, a), cov = np.polyfit(x, y, 1, cov=True)
t = 1.8124611  # two-sided 90% point of Student's t, 10 degrees of freedom
errors = t * np.sqrt(np.diag(cov))[::-1]
lsres = np.sum((y - a - b * x)**2)
print(np.allclose(fit, [a, b], rtol=1e-4), np.allclose(res, [a, b], rtol=1e-4),
      np.allclose(row[1:3], [a, b], rtol=1e-4), np.allclose(row[3:5], errors, rtol=2e-3), abs(row[5] - lsres) < 1e-4 * lsres)
)py");
    ASSERT_EQ(py.status, 0) << py.err;
    EXPECT_EQ(py.out, "True True True True True\n");
}

TEST(Zenquil, BoundsAreExchangedAndHold) {
    TempDir dir;
    // The limits are given the wrong way round, upper 5 and lower 10, and must act as the range 5
    // to 10. A constant model fits the mean: 12 in the first call, which is held at 10, and 7 in
    // the second, which lies inside. The last two calls give three limits for two parameters.
    const auto r = runScript(dir, R"tcl(
proc flat {} {
    global xList pList yModel
    set yModel {}
    foreach x $xList { lappend yModel [lindex $pList 0] }
}
puts [zenquil -y {12 12.5 11.5 12} -p 7 -pHi 5 -pLo 10 -macro flat -noverb]
puts [zenquil -y {7 7.5 6.5 7} -p 6 -pHi 5 -pLo 10 -macro flat -noverb]
puts [catch {zenquil -y {7 7.5 6.5 7} -p {6 1} -pHi {5 6 7} -macro flat -noverb}]
puts [catch {zenquil -y {7 7.5 6.5 7} -p {6 1} -pLo {5 6 7} -macro flat -noverb}]
)tcl");
    EXPECT_RAN(r);
    const auto out = lines(r.out);
    ASSERT_EQ(out.size(), 4u) << r.out << r.err;
    const auto high = numbers(out[0]), inside = numbers(out[1]);
    ASSERT_EQ(high.size(), 1u);
    ASSERT_EQ(inside.size(), 1u);
    EXPECT_NEAR(high[0], 10.0, 1e-3);
    EXPECT_NEAR(inside[0], 7.0, 1e-3);
    EXPECT_EQ(out[2], "1");
    EXPECT_EQ(out[3], "1");
    EXPECT_TRUE(contains(r.err, "Zenquil Error: mismatched upper-limit list.")) << r.err;
    EXPECT_TRUE(contains(r.err, "Zenquil Error: mismatched lower-limit list.")) << r.err;
}

// Trial 0 fits the data as given; the others add normal noise of the given
// deviation. The model sees each trial's data in qList and, in the final
// call, reportFlag 1 with the Monte Carlo errors in eList.
TEST(Zenquil, MonteCarloTrialsAndTheFinalReport) {
    TempDir dir;
    // The dictionary is keyed by the data list, so the many model calls of one trial count once,
    // and keys keep the order in which they were first seen. The final report call sees trial 0's
    // data again and adds no key. SPREAD is the root mean square of the noise over the other
    // trials.
    const auto r = runScript(dir, R"tcl(
set ys {}
for {set i 0} {$i < 40} {incr i} { lappend ys [expr {3.0 + 0.1 * cos($i)}] }
set seen [dict create]
proc flat {} {
    global xList qList pList yModel reportFlag eList lsRes confid dList seen id gain
    dict set seen $qList 1
    if {$reportFlag} { puts stderr "REPORT $id $gain $pList | $eList | $lsRes $confid [expr {$qList eq $dList}]" }
    set yModel [lrepeat [llength $xList] [lindex $pList 0]]
}
set p [zenquil -y $ys -p 1 -macro flat -noise 0.5 -gc 10 -id 4 -var gain 2.5 -cf 0.8]
puts "RESULT $p"
set trials [dict keys $seen]
puts "TRIALS [llength $trials] [expr {[lindex $trials 0] eq $dList}]"
set sum 0.0
set count 0
foreach q [lrange $trials 1 end] {
    foreach a $q b $ys { set sum [expr {$sum + ($a - $b) ** 2}]; incr count }
}
puts "SPREAD [expr {sqrt($sum / $count)}]"
)tcl");
    EXPECT_RAN(r);
    std::string report;
    // If the model were called with reportFlag set more than once, the last report would be kept.
    for (const auto &line : lines(r.err))
        if (line.rfind("REPORT ", 0) == 0) report = line;
    ASSERT_FALSE(report.empty()) << r.err;
    const auto out = lines(r.out);
    std::vector<std::string> ours, table;
    for (const auto &line : out) {
        if (line.rfind("RESULT ", 0) == 0 || line.rfind("TRIALS ", 0) == 0 || line.rfind("SPREAD ", 0) == 0)
            ours.push_back(line);
        if (line.rfind("DATA MONTE_CARLO_ERROR", 0) == 0) table.push_back(line);
    }
    ASSERT_EQ(ours.size(), 3u) << r.out;
    ASSERT_EQ(table.size(), 1u) << r.out;
    const double fitted = numbers(ours[0].substr(7))[0];
    // The cosines of 0 to 39 add up to less than 2.1 in size, so the mean of the data is within
    // 0.0053 of 3.
    EXPECT_NEAR(fitted, 3.0, 0.01);
    // Ten trials, not eleven, shows that the final call brought no new data; the 1 says that the
    // first list seen equals dList.
    EXPECT_EQ(ours[1], "TRIALS 10 1");
    // Nine noisy trials of 40 points give 360 differences, whose spread has a standard error of
    // about 0.019, so a tolerance of 0.1 leaves ample room for the random draw.
    EXPECT_NEAR(numbers(ours[2].substr(7))[0], 0.5, 0.1);
    // The report: id 4, the -var value, the optimal value, the Monte Carlo
    // error of the table, the confidence, and trial 0's data restored.
    std::istringstream words(report.substr(7));
    std::string id, gain, value, bar1, error, bar2, lsres, confid, restored;
    // The bars in the report are read as words of their own. This works because there is one
    // parameter, so pList and eList hold one number each; a second parameter would shift the
    // fields after it.
    words >> id >> gain >> value >> bar1 >> error >> bar2 >> lsres >> confid >> restored;
    EXPECT_EQ(id, "4");
    EXPECT_EQ(gain, "2.5");
    EXPECT_NEAR(std::stod(value), fitted, 1e-5);
    // 22 is the length of "DATA MONTE_CARLO_ERROR", so parsing starts right behind the label.
    const double tableError = numbers(table[0].substr(22))[0];
    // Without noise in the trials both errors could be zero and the comparison below would pass
    // for nothing.
    EXPECT_GT(tableError, 0.0);
    EXPECT_NEAR(std::stod(error), tableError, 1e-4 * tableError + 1e-9);
    EXPECT_NEAR(std::stod(confid), 0.8, 1e-6);
    EXPECT_EQ(restored, "1");
}

// A spectrum file as the data: X is the point index, the sizes and the
// header are variables of the model.
TEST(Zenquil, SpectrumAsData) {
    TempDir dir;
    // The file is the header floats followed directly by the 16 data floats. The values 2 - 0.25 *
    // i are exact in single precision, so the fit should return 2 and -0.25 with X counted from 0.
    std::vector<float> h = baseHeader(1);
    h[vl::FDSIZE] = 16;
    h[vl::FDSPECNUM] = 1;
    std::vector<float> data(16);
    for (int i = 0; i < 16; i++) data[i] = 2.0f - 0.25f * float(i);
    auto bytes = vltest::floatBytes(h);
    const auto body = vltest::floatBytes(data);
    bytes.insert(bytes.end(), body.begin(), body.end());
    vltest::writeBytes(dir.file("line.fid"), bytes);
    const auto r = runScript(dir, R"tcl(
proc line {} {
    global xList pList yModel xSize fdata quadSize dimCount
    set ::seen "$xSize $quadSize $dimCount [getParm $fdata NDSIZE X] [lindex $xList end]"
    lassign $pList a b
    set yModel [lmap x $xList {expr {$a + $b * $x}}]
}
puts [zenquil -data line.fid -p {1 1} -macro line]
puts $seen
)tcl");
    EXPECT_RAN(r);
    const auto out = lines(r.out);
    ASSERT_GE(out.size(), 2u) << r.out;
    // The fit is not quiet, so its report shares standard output; the two puts come last, the
    // parameters and then the sizes. The size check above keeps this index in range.
    const auto p = numbers(out[out.size() - 2]);
    ASSERT_EQ(p.size(), 2u) << r.out;
    EXPECT_NEAR(p[0], 2.0, 1e-4);
    EXPECT_NEAR(p[1], -0.25, 1e-5);
    // In order: xSize, quadSize, dimCount, the X size read from the header through fdata, and the
    // last X value, which is 15 for 16 points counted from 0.
    EXPECT_EQ(out.back(), "16 1 1 16.000000 1.500000e+01");
    EXPECT_TRUE(contains(r.out, "REMARK X/Y Spectral Data Input: line.fid\nREMARK Spectral Data X-Size: 16x1\n"))
        << r.out;
}

// A model that fails or leaves no yModel cannot be fitted: the command
// fails and no result table is written.
TEST(Zenquil, FailuresEndTheFit) {
    TempDir dir;
    // The silent model unsets yModel with a plain unset, which raises an error in Tcl if the
    // variable does not exist, so the "no yModel result" message relies on it being set before the
    // call. The other five commands fail on their arguments: no macro, no parameters, unequal X
    // and Y, two noise values for one data list, and a file that is not there.
    const auto r = runScript(dir, R"tcl(
proc broken {} { error "model exploded" }
proc silent {} { global yModel; unset yModel }
proc flat {} { set ::yModel [lrepeat 3 [lindex $::pList 0]] }
foreach command {
    {zenquil -y {1 2 3} -p 1 -macro broken} {zenquil -y {1 2 3} -p 1 -macro silent}
    {zenquil -y {1 2 3} -p 1} {zenquil -y {1 2 3} -macro flat} {zenquil -x {1 2} -y {1 2 3} -p 1 -macro flat}
    {zenquil -y {1 2 3} -p 1 -noise {1 2} -macro flat} {zenquil -data nothing.fid -p 1 -macro flat}
} {
    puts "[catch $command] [lindex $command 0]"
}
puts "<[zenquil -help]>"
)tcl");
    EXPECT_RAN(r);
    std::vector<std::string> out;
    // Blank and REMARK lines are dropped, since an attempt may print its heading before it fails.
    // What remains is one line per command and the one for -help.
    for (const auto &line : lines(r.out))
        if (!line.empty() && line.rfind("REMARK", 0) != 0) out.push_back(line);
    ASSERT_EQ(out.size(), 8u) << r.out << r.err;
    for (size_t i = 0; i < 7; i++) EXPECT_EQ(out[i], "1 zenquil") << i;
    EXPECT_EQ(out[7], "<>");
    // The closing word of a result table must not appear, which shows that no failed attempt got
    // as far as writing one.
    EXPECT_FALSE(contains(r.out, "END")) << r.out;
    for (const char *message :
         {"Zenquil Error: model exploded", "Zenquil Error: no yModel result.",
          "zenquil Error: the model could not be evaluated; no fit.", "Zenquil Error: missing -macro argument.",
          "Zenquil Error: missing parameter value arguments.", "Zenquil Error: missing or mismatched X/Y arguments.",
          "Zenquil Error: mismatched noise list.", "Zenquil I/O Error Opening File nothing.fid",
          "Zenquil Error reading spectral data nothing.fid", "X/Y and Model Specification (Use -x/-y or -data)\n",
          " aList[aCount]     (Input)  Auxiliary values, if any.\n"})
        EXPECT_TRUE(contains(r.err, message)) << message << "\n" << r.err;
}

}  // namespace
