// vintrebo on registries written by hand under a private X server: live
// and dead windows, removal by name and of dead entries, the info listing.
#include <gtest/gtest.h>
// Xlib after GoogleTest (its macros clash with GoogleTest's names):
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <optional>
#include <string>

#include "display/toolkit/tkipc.h"
#include "testutil.h"
#include "xdisplay.h"

namespace {

using namespace std::string_literals;
using vltest::has;

// Runs vintrebo against a registry property on the root window that the tests write byte by byte.
// SetUp provides two live windows and the id of a destroyed one; entry() turns a window and a name
// into a record, setRegistry() stores the records and registryValue() reads back what the program
// left. The fixture's connection must stay open during a run, because the live windows belong to
// it.
class VintreboTest : public vltest::XServerTest {
protected:
    void SetUp() override {
        vltest::XServerTest::SetUp();
        // A fatal failure in the base SetUp returns only from that function, so it has to be
        // checked here before dpy is used.
        if (HasFatalFailure()) return;
        root = DefaultRootWindow(dpy);
        registry = XInternAtom(dpy, "InterpRegistry", False);
        live = XCreateSimpleWindow(dpy, root, 0, 0, 10, 10, 0, 0, 0);
        live2 = XCreateSimpleWindow(dpy, root, 0, 0, 10, 10, 0, 0, 0);
        dead = XCreateSimpleWindow(dpy, root, 0, 0, 10, 10, 0, 0, 0);
        XDestroyWindow(dpy, dead);
        // Requests wait in Xlib's buffer; without this round trip vintrebo, a separate client,
        // could look before the windows exist or the dead one is gone.
        XSync(dpy, False);
    }
    // A record is the window id in hex without 0x, a blank, the name and a closing NUL: id
    // 0x200001 named other gives "200001 other" plus the NUL.
    std::string entry(Window w, const std::string &name) {
        char text[32];
        snprintf(text, sizeof text, "%lx ", w);
        return text + name + '\0';
    }
    void setRegistry(const std::string &bytes) {
        // The size is passed as a byte count, so the NULs between records are stored too.
        XChangeProperty(dpy, root, registry, XA_STRING, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char *>(bytes.data()), static_cast<int>(bytes.size()));
        XSync(dpy, False);
    }
    std::optional<std::string> registryValue() { return vl::readStringProperty(dpy, root, registry, 100000, false); }
    vltest::RunResult vintrebo(const std::string &args) {
        return vltest::run("vintrebo -display " + x.display() + " " + args);
    }

    Window root = 0, live = 0, live2 = 0, dead = 0;
    Atom registry = None;
};

TEST_F(VintreboTest, ListsAndRemovesDeadEntries) {
    const std::string both = entry(live, "lumsket") + entry(dead, "brannel");
    setRegistry(both);

    auto r = vintrebo("");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out + r.err, "");

    r = vintrebo("-info -verb");
    EXPECT_EQ(r.status, 0);
    // Standard output names only the live entry, while the verbose lines on standard error cover
    // both.
    EXPECT_EQ(r.out, "lumsket\n");
    char lines[200];
    snprintf(lines, sizeof lines,
             "Window: %9lx  Status: Active   Name: lumsket\nWindow: %9lx  Status: Defunct  Name: brannel\n", live,
             dead);
    EXPECT_EQ(r.err, lines);
    EXPECT_EQ(registryValue(), both);

    r = vintrebo("-all -dbg");
    EXPECT_EQ(r.status, 1);
    const std::string keep = entry(live, "lumsket");
    std::string shown = both;
    for (char &c : shown)
        if (!c) c = '@';
    // The live entry is already in front, so both dumps show the same bytes, with each NUL as @.
    // The row of dashes is as long as the part that is kept.
    EXPECT_EQ(r.err, "Vintrebo Initial Registry:\n " + shown + "\nVintrebo Final Registry:\n " + shown + "\n " +
                         std::string(keep.size(), '-') + "\nVintrebo updating registry, length " +
                         std::to_string(keep.size()) + ".\n");
    EXPECT_EQ(registryValue(), keep);
}

TEST_F(VintreboTest, RemovesByNameAndDeletesAnEmptiedRegistry) {
    // The dead entry "my" is the first word of "my interp" and must survive its removal: names are
    // compared whole, and -name does not sweep out dead entries.
    setRegistry(entry(live, "my interp") + entry(live2, "other") + entry(dead, "my"));
    auto r = vintrebo("-name my interp -verb");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "Vintrebo Removing Interpreter my interp\n");
    EXPECT_EQ(registryValue(), entry(live2, "other") + entry(dead, "my"));

    r = vintrebo("-info -n 2");
    EXPECT_EQ(r.out, "");  // one live entry left
    r = vintrebo("-info -n 1");
    EXPECT_EQ(r.out, "other\n");

    r = vintrebo("-name other -nograb");
    EXPECT_EQ(r.status, 1);
    // This takes the last entry, so the property itself goes.
    r = vintrebo("-name my");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(registryValue(), std::nullopt);  // deleted, not left empty
    r = vintrebo("-verb -info");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "Vintrebo Notice: no interpreters found.\n");
}

TEST_F(VintreboTest, NthNameAndBrokenRegistries) {
    setRegistry(entry(live, "a") + entry(dead, "b") + entry(live2, "c"));
    auto r = vintrebo("-info -n 2");
    EXPECT_EQ(r.out, "c\n");  // counted among the live entries
    r = vintrebo("-info");
    EXPECT_EQ(r.out, "a\nc\n");

    // Entries end at an empty one; a registry without entries is deleted.
    setRegistry(entry(live, "a") + "\0"s + entry(live2, "hidden"));
    // The window of "hidden" is alive, so only the empty entry before it can keep it off the list.
    r = vintrebo("-info");
    EXPECT_EQ(r.out, "a\n");
    // The s suffix keeps both NULs; a plain literal would give an empty string.
    setRegistry("\0\0"s);
    r = vintrebo("-all");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(registryValue(), std::nullopt);

    // A name longer than any registry name is refused.
    r = vintrebo("-name " + std::string(1100, 'n'));
    EXPECT_EQ(r.status, 255);
    EXPECT_TRUE(has(r.err, "Vintrebo Error")) << r.err;
}

TEST(Vintrebo, HelpAndNoDisplay) {
    auto r = vltest::run("vintrebo -help");
    EXPECT_EQ(r.status, 255);
    EXPECT_TRUE(has(r.err, "vintrebo: List or Remove Registered Tk Interpreters.\n")) << r.err;
    EXPECT_TRUE(has(r.err, " -n       nameLoc [0]        Nth Name to List, 0 for All.\n")) << r.err;
    // DISPLAY is removed so that a display of the surrounding session cannot be opened instead.
    r = vltest::run("env -u DISPLAY vintrebo -info");
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(r.err, "Vintrebo Error Opening Display \n");
}

}  // namespace
