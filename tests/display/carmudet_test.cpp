// carmudet as scripts use it: messages and progress reports to a wish
// registered under a name, and waiting for one message with -recv.
#include "tkpeer.h"
// The rest:
#include <X11/Xlib.h>
#include <unistd.h>

#include <sstream>
#include <string>
#include <vector>

#include "display/carmudet.h"
#include "testutil.h"
#include "vlfile.h"
#include "xdisplay.h"

namespace {

using vltest::has;
using vltest::shellQuote;

// A wish registered as "tgt" that prints what its procedures receive and
// ends on "bye".
const char *const kTarget = R"tcl(
wm withdraw .
tk appname tgt
after 20000 exit
proc note {args} { puts "note=$args"; flush stdout }
proc velshorn {args} { puts "velshorn $args"; flush stdout }
proc bye {} { exit }
)tcl";

class CarmudetTest : public vltest::XServerTest {
protected:
    vltest::RunResult carmudet(const std::string &args) {
        return vltest::runIn(dir, "DISPLAY=" + x.display() + " carmudet " + args);
    }
    std::vector<std::string> liveNames() {
        std::vector<std::string> names;
        vl::getTkIPCList(dpy, &names, nullptr, 0);
        return names;
    }

    vltest::TempDir dir;
};

TEST_F(CarmudetTest, SendsMessagesWithTheSourceName) {
    tkpeer::Wish wish(dir, x.display(), kTarget);
    ASSERT_TRUE(tkpeer::waitForName(dpy, "tgt"));

    auto r = carmudet("-send tgt -from src -msg 'note %from and %from'");
    EXPECT_EQ(r.status, 0) << r.err;
    r = carmudet("-send tgt -from src -nofmt -msg 'note %from'");
    EXPECT_EQ(r.status, 0) << r.err;
    // The default source name is the program's name.
    r = carmudet("-send tgt -msg 'note %from'");
    EXPECT_EQ(r.status, 0) << r.err;
    // A target that is not registered: nothing sent, nothing said.
    r = carmudet("-send nobody -msg 'note lost'");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    r = carmudet("-send tgt -msg bye");
    EXPECT_EQ(r.status, 0) << r.err;

    ASSERT_TRUE(wish.ended(true));
    EXPECT_EQ(wish.output(), "note=src and %from\nnote=%from\nnote=carmudet\n");
    // Every sender left the registry when it ended.
    EXPECT_TRUE(liveNames().empty());
}

TEST_F(CarmudetTest, NoTargetAndNoDisplay) {
    // "None" connects to nothing: no display is needed.
    auto r = vltest::runIn(dir, "env -u DISPLAY carmudet -send None -msg hello");
    EXPECT_EQ(r.status, 0) << r.err;
    r = vltest::runIn(dir, "env -u DISPLAY carmudet -send tgt -msg hello");
    EXPECT_NE(r.status, 0);
    EXPECT_TRUE(has(r.err, "Carmudet Error Opening Display.\n")) << r.err;

    r = carmudet("-fn NULL -help");
    EXPECT_NE(r.status, 0);
    EXPECT_TRUE(has(r.err, " -fmt                 Substitute %from in Message (Default).\n")) << r.err;
}

TEST_F(CarmudetTest, ReceivesOneMessageAndAnswersIt) {
    vltest::Background receiver(dir, x.display(), "carmudet -recv -from rcv -reply 'all done'", "rcv");
    ASSERT_TRUE(tkpeer::waitForName(dpy, "rcv"));
    tkpeer::Wish wish(dir, x.display(), R"tcl(
wm withdraw .
after 20000 exit
puts "reply=[send rcv {hello world}]"
exit
)tcl");
    ASSERT_TRUE(wish.ended(true));
    ASSERT_TRUE(receiver.ended(true));
    EXPECT_EQ(receiver.status(), 0) << receiver.errors();
    EXPECT_EQ(receiver.output(), "hello world\n");
    EXPECT_EQ(wish.output(), "reply=all done\n");
    EXPECT_TRUE(liveNames().empty());

    // "None" as the reply answers with an empty text.
    vltest::Background quiet(dir, x.display(), "carmudet -recv -from rcv2 -reply none", "rcv2");
    ASSERT_TRUE(tkpeer::waitForName(dpy, "rcv2"));
    vltest::TempDir dir2;
    tkpeer::Wish wish2(dir2, x.display(), R"tcl(
wm withdraw .
after 20000 exit
puts "reply=<[send rcv2 {x}]>"
exit
)tcl");
    ASSERT_TRUE(wish2.ended(true));
    ASSERT_TRUE(quiet.ended(true));
    EXPECT_EQ(wish2.output(), "reply=<>\n");
}

TEST_F(CarmudetTest, ReceiveTimeOutEndsQuietly) {
    auto r = carmudet("-recv -from waiter -recvTimeOut 1");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_TRUE(liveNames().empty());
}

// The progress messages of a pipeline of n vectors with a step, worked out
// by hand: the first, the last, and those that reach the next threshold.
TEST_F(CarmudetTest, ProgressReportsOfAPipeline) {
    vltest::Shape shape;
    shape.x = 8;
    shape.y = 5;
    std::vector<uint8_t> stream = vltest::makeStream(shape);
    vltest::writeBytes(dir.file("in.fid"), stream);

    tkpeer::Wish wish(dir, x.display(), kTarget);
    ASSERT_TRUE(tkpeer::waitForName(dpy, "tgt"));
    auto r = carmudet("-fn SEND -send tgt -msgInc 50 -fromID 3 -title My Run < in.fid > out.fid");
    EXPECT_EQ(r.status, 0) << r.err;
    // Over one vector a single message says 100 percent; a step of 0 sends
    // only the start and the end.
    shape.y = 1;
    vltest::writeBytes(dir.file("one.fid"), vltest::makeStream(shape));
    r = carmudet("-fn SEND -send tgt -fromID 4 < one.fid > one.out");
    EXPECT_EQ(r.status, 0) << r.err;
    r = carmudet("-fn SEND -send tgt -fromID 5 -msgInc 0 -title T < one.fid > one.out");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(carmudet("-send tgt -msg bye").status, 0);
    ASSERT_TRUE(wish.ended(true));

    // The data pass unchanged.
    EXPECT_EQ(vltest::afterHeader(vltest::readBytes(dir.file("out.fid"))), vltest::afterHeader(stream));

    // Process ids differ per run: compare without them.
    std::string lines;
    std::istringstream received(wish.output());
    for (std::string line; std::getline(received, line);) {
        size_t at = line.find("-pid ");
        size_t end = line.find(' ', at + 5);
        lines += (at == std::string::npos ? line : line.substr(0, at) + "-pid P" + line.substr(end)) + "\n";
    }
    EXPECT_EQ(lines,
              // The pipeline's own "-title" names the data set in the header.
              "velshorn -loc 0 -n 5 -fromID 3 -pid P -axis X -title My Run -expName My\n"
              "velshorn -loc 1 -n 5 -fromID 3 -pid P -pct 20.0\n"
              "velshorn -loc 3 -n 5 -fromID 3 -pid P -pct 60.0\n"
              "velshorn -loc 5 -n 5 -fromID 3 -pid P -pct 100.0\n"
              "velshorn -loc 0 -n 1 -fromID 4 -pid P -axis X -title Vorlund\n"
              "velshorn -loc 1 -n 1 -fromID 4 -pid P -pct 100.0\n"
              "velshorn -loc 0 -n 1 -fromID 5 -pid P -axis X -title T -expName T\n"
              "velshorn -loc -1 -n 1 -fromID 5 -pid P -title T\n");
    EXPECT_TRUE(liveNames().empty());
}

TEST_F(CarmudetTest, NegativeStepPassesThroughWithoutADisplay) {
    vltest::Shape shape;
    shape.y = 3;
    std::vector<uint8_t> stream = vltest::makeStream(shape);
    vltest::writeBytes(dir.file("in.fid"), stream);
    auto r = vltest::runIn(dir, "env -u DISPLAY carmudet -fn SEND -msgInc -1 < in.fid > out.fid");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(vltest::afterHeader(vltest::readBytes(dir.file("out.fid"))), vltest::afterHeader(stream));
}

TEST(CarmudetText, FromSubstitutionAndRunningLimits) {
    using vl::carmudet::substituteFrom;
    EXPECT_EQ(substituteFrom("a %from b %from", "me"), "a me b %from");
    EXPECT_EQ(substituteFrom("%from", "me #2"), "me #2");
    EXPECT_EQ(substituteFrom("%fro", "me"), "%fro");
    const float values[] = {3, -2, 7, 0};
    float lo = 1, hi = 2;
    vl::carmudet::minMax2(values, 4, &lo, &hi);
    EXPECT_EQ(lo, -2);
    EXPECT_EQ(hi, 7);
}

}  // namespace
