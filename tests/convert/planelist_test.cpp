// Plane-file name lists and plane-name formatting.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "convert/planename.h"
#include "convert/zlist.h"
#include "core/memory.h"
#include "tally.h"
#include "testutil.h"
#include "vlfile.h"

using namespace vltest;

namespace {

// The indices count from 0 although the numbers in the file names count from 1.
struct Entry {
    std::string name;
    int z, a;
    bool operator==(const Entry &) const = default;
};

std::vector<Entry> planeList(const char *tmpl, int zSize, int aSize, int dims) {
    vl::ZListItem **list = nullptr;
    EXPECT_EQ(vl::getZListN(tmpl, zSize, aSize, dims, &list), 0);
    std::vector<Entry> entries;
    // The list ends at an item with a null name. The names are copied here because the list is
    // freed before the entries are returned.
    for (int i = 0; list[i]->name; i++) entries.push_back({list[i]->name, list[i]->zIndex, list[i]->aIndex});
    vl::freeZListN(zSize, aSize, dims, list);
    return entries;
}

using vltest::inUse;

}  // namespace

TEST(PlaneList, EntriesByTemplateShape) {
    struct Case {
        const char *tmpl;
        int z, a, dims;
        std::vector<Entry> expected;
    };
    // Z runs fastest. With two fields the first is A and the second Z, so test02001 is a = 1, z =
    // 0. A single field numbers Z in three dimensions, where the A size is ignored, but A in four,
    // where all Z planes of one A share a file. Without a field every plane gets the same name,
    // and a doubled percent sign stays doubled. Sizes of zero or less count as one, as in the last
    // case.
    const Case cases[] = {
        {"test%03d.ft3", 3, 2, 3, {{"test001.ft3", 0, 0}, {"test002.ft3", 1, 0}, {"test003.ft3", 2, 0}}},
        {"test%02d%03d.ft4",
         2,
         2,
         4,
         {{"test01001.ft4", 0, 0}, {"test01002.ft4", 1, 0}, {"test02001.ft4", 0, 1}, {"test02002.ft4", 1, 1}}},
        {"test%03d.ft4",
         3,
         2,
         4,
         {{"test001.ft4", 0, 0},
          {"test001.ft4", 1, 0},
          {"test001.ft4", 2, 0},
          {"test002.ft4", 0, 1},
          {"test002.ft4", 1, 1},
          {"test002.ft4", 2, 1}}},
        {"test.dat", 4, 1, 3, {{"test.dat", 0, 0}, {"test.dat", 1, 0}, {"test.dat", 2, 0}, {"test.dat", 3, 0}}},
        {"odd%%.dat", 1, 1, 2, {{"odd%%.dat", 0, 0}}},
        {"t%d.ft3", 0, -3, 4, {{"t1.ft3", 0, 0}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.tmpl);
        long before = inUse();
        EXPECT_EQ(planeList(c.tmpl, c.z, c.a, c.dims), c.expected);
        EXPECT_EQ(inUse(), before);  // every item and name given back
    }
}

TEST(PlaneList, NonIntegerConversionsAreRefused) {
    vl::ZListItem **list = nullptr;
    EXPECT_EQ(vl::getZListN("plane%s.ft3", 2, 1, 3, &list), 1);
    // The list is handed back after the refusal too, with the same sizes as in the failed call.
    vl::freeZListN(2, 1, 3, list);
    // One bad conversion spoils the template even when a good one follows; flags, widths and
    // length modifiers on integer conversions are accepted.
    EXPECT_EQ(vl::checkPlaneTemplate("a%n%d"), 1);
    EXPECT_EQ(vl::checkPlaneTemplate("p%-4dz%lx"), 0);
    EXPECT_EQ(vl::checkPlaneTemplate(("x%d" + std::string(1100, 'x')).c_str()), 1);
    // A name of three fields is no template: it is used as it stands.
    EXPECT_EQ(vl::checkPlaneTemplate("a%d%d%d"), 0);
}

TEST(PlaneList, NameArraysAndCounts) {
    TempDir dir;
    char **names = nullptr;
    ASSERT_EQ(vl::getZList(dir.file("p%02d%03d.ft4").c_str(), 1, 4, 2, 2, &names), 0);
    // Two Z by two A planes make four names, so index 3 is the second Z of the second A. A null
    // pointer ends the array.
    EXPECT_EQ(std::string(names[3]), dir.file("p02002.ft4"));
    EXPECT_EQ(names[4], nullptr);
    vl::freeZList(names, 1, 4);

    writeText(dir.file("list"), "a\nb\nc\nd\ne\n");
    // With the template flag at 0 the names come from the lines of a text file. Asking for four
    // names from five lines is an error, not a shortened list.
    EXPECT_EQ(vl::getZList(dir.file("list").c_str(), 0, 4, 4, 1, &names), 1);
    ASSERT_EQ(vl::getZList(dir.file("list").c_str(), 0, 5, 5, 1, &names), 0);
    EXPECT_EQ(std::string(names[4]), "e");
    vl::freeZList(names, 0, 5);

    int planes = 0, z = 0, a = 0;
    EXPECT_EQ(vl::getZCount(dir.file("list").c_str(), 0, &planes, &z, &a, 0), 0);
    EXPECT_EQ(planes, 5);

    // The first plane file of the series is number 7: only the wide search finds it.
    writeVl(dir.file("s007.ft3"), makeHeader({.x = 4, .y = 2, .z = 9, .stream = false}), ramp(8));
    const std::string tmpl = dir.file("s%03d.ft3");
    EXPECT_EQ(vl::getZCount(tmpl.c_str(), 1, &planes, &z, &a, 0), 1);
    ASSERT_EQ(vl::getZCount(tmpl.c_str(), 1, &planes, &z, &a, 1), 0);
    // The nine planes come from the Z size in the header of the one file found, not from a count
    // of files: 9 Z times 1 A.
    EXPECT_EQ(z, 9);
    EXPECT_EQ(a, 1);
    EXPECT_EQ(planes, 9);
}
