// The display's colour schemes on the servers they meet: writable cells on
// an 8-bit PseudoColor screen (in the default colormap, in a private one,
// with an overlay plane), and the fall back to shared colours where the
// screen has no writable cells (TrueColor).
#include <gtest/gtest.h>
#include <signal.h>

#include <string>
#include <vector>

#include "background.h"
#include "tkdriver.h"
#include "tkpeer.h"
#include "vlfile.h"
#include "xdisplay.h"

namespace {

using vltest::has;

TEST(LumsketColours, DynamicCellsPrivateColormapsAndTheStaticFallback) {
    struct Case {
        std::string screen, options;
        std::vector<std::string> said;
    };
    const Case cases[] = {
        {"640x480x8",
         "-nostatic",
         {"Allocating 32 dynamic colors. Overlay Planes: 0\n",
          "Succeeded with default dynamic colormap.\nUsing 32 Colors and 0 Plane(s);\n"}},
        {"640x480x8",
         "-nostatic -virt Always",
         {"Starting with virtual colormap.\n", "Succeeded with virtual dynamic colormap.\n"}},
        // An overlay plane doubles every cell; the program colours get cells
        // of their own.
        {"640x480x8",
         "-nostatic -XOR Never",
         {"Allocating 46 dynamic colors. Overlay Planes: 1\n", "Using 32 Colors and 1 Plane(s);\n"}},
        {"640x480x24",
         "-nostatic",
         {"Failed default color initialization;\n", "Starting in Static Color Mode.\n",
          "Succeeded with default static colormap.\n"}},
        {"640x480x24",
         "-nostatic -virt Always",
         {"Retrying in Static Color Mode.\n",
          "Succeeded with default static colormap.\n"
          "Using 32 Colors and 0 Plane(s);\n"}},
        {"640x480x24", "", {"Starting with default colormap.\n", "Succeeded with default static colormap.\n"}},
    };
    for (const auto &c : cases) {
        vltest::Xvfb x({"-screen", "0", c.screen});
        ASSERT_TRUE(x.running());
        Display *dpy = XOpenDisplay(x.display().c_str());
        ASSERT_NE(dpy, nullptr);
        {
            vltest::TempDir dir;
            vltest::Shape plane;
            plane.stream = false;
            vltest::writeVl(dir.file("two.ft2"), vltest::makeHeader(plane), vltest::ramp(32));
            tkdriver::NoticeAnswerer notices(x.display());
            vltest::Background display(dir, x.display(), "lumsket -verb -tk disp -in two.ft2 -read -draw " + c.options,
                                       "lum");
            ASSERT_TRUE(tkpeer::waitForName(dpy, "disp")) << display.errors();
            const std::string err = display.errors();
            for (const auto &line : c.said) EXPECT_TRUE(has(err, line)) << c.screen << " " << c.options << "\n" << line;
            kill(display.pid(), SIGTERM);
            display.ended(true);
        }
        XCloseDisplay(dpy);
    }
}

}  // namespace
