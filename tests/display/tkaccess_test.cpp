// The display refuses scripts sent to it while any client may reach its X
// server: started on a server with access control off (-ac) and on one
// with it on, and sent the same scripts by a wish.
#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <string>
#include <vector>

#include "background.h"
#include "tkdriver.h"
#include "tkpeer.h"
#include "xdisplay.h"

namespace {

using vltest::has;

TEST(TkAccess, ScriptsRunOnlyWhileAccessControlIsOn) {
    struct Case {
        std::vector<std::string> options;
        std::string replies;
        bool refused;
    };
    const Case cases[] = {
        {{"-ac"},
         "ERROR: X server insecure (must use xauth-style authorization); command ignored\n"
         "ERROR: X server insecure (must use xauth-style authorization); command ignored\n",
         true},
        {{}, "10 10\nokay\n", false},
    };
    for (const auto &c : cases) {
        vltest::Xvfb x(c.options);
        ASSERT_TRUE(x.running());
        Display *dpy = XOpenDisplay(x.display().c_str());
        ASSERT_NE(dpy, nullptr);
        {
            vltest::TempDir dir;
            tkdriver::NoticeAnswerer notices(x.display());
            vltest::Background display(dir, x.display(), "lumsket -tk disp", "lum");
            // The display stands in the registry once, under its own name.
            ASSERT_TRUE(tkpeer::waitForName(dpy, "disp")) << display.errors();
            std::vector<std::string> interps;
            vl::getTkIPCList(dpy, &interps, nullptr, 0);
            EXPECT_EQ(interps, std::vector<std::string>{"disp"});

            vltest::TempDir wishDir;
            tkpeer::Wish wish(wishDir, x.display(),
                              "wm withdraw .\nafter 20000 exit\n"
                              "foreach s {getCont {shell touch " +
                                  dir.file("ran") +
                                  "}} {if {[catch {send disp $s} m]} {puts \"ERROR: $m\"} else {puts $m}}\nexit\n");
            ASSERT_TRUE(wish.ended(true));
            EXPECT_EQ(wish.output(), c.replies) << c.options.size();
            EXPECT_EQ(std::filesystem::exists(dir.file("ran")), !c.refused);
            EXPECT_EQ(has(display.errors(), "disp Error: X server access control is off; received script refused.\n"),
                      c.refused)
                << display.errors();
            kill(display.pid(), SIGTERM);
            display.ended(true);
        }
        XCloseDisplay(dpy);
    }
}

}  // namespace
