// Plane-file name lists, plane-name formatting and the in-memory transpose.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/memory.h"
#include "testutil.h"
#include "toolfiles.h"
#include "tools/shared/planename.h"
#include "tools/shared/tp2d.h"
#include "tools/shared/zlist.h"

using namespace vltest;

namespace {

// Holds its own copy of the name, so entries outlive the freed list. The defaulted `==` compares
// the name and both indexes.
struct Entry {
    std::string name;
    int z, a;
    bool operator==(const Entry &) const = default;
};

std::vector<Entry> planeList(const char *tmpl, int zSize, int aSize, int dims) {
    vl::ZListItem **list = nullptr;
    EXPECT_EQ(vl::getZListN(tmpl, zSize, aSize, dims, &list), 0);
    std::vector<Entry> entries;
    // The list ends at an item whose name is null. Freeing it takes the same sizes as the request.
    for (int i = 0; list[i]->name; i++) entries.push_back({list[i]->name, list[i]->zIndex, list[i]->aIndex});
    vl::freeZListN(zSize, aSize, dims, list);
    return entries;
}

long inUse() {
    long used = 0, reused = 0;
    vl::getMemUsed(&used, &reused);
    return used;
}

}  // namespace

// With two fields the first number is A and the second Z, counted from 1 while the stored indexes
// start at 0; Z runs fastest. A single field numbers Z in 3D but A in 4D, so "test%03d.ft4"
// repeats each name for three Z planes. Without a field the name is used unformatted, which is why
// "odd%%.dat" keeps both percent signs. Sizes of 0 and -3 count as 1.
TEST(PlaneList, EntriesByTemplateShape) {
    struct Case {
        const char *tmpl;
        int z, a, dims;
        std::vector<Entry> expected;
    };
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
    // The list is released with the sizes of the request even after a refusal.
    vl::freeZListN(2, 1, 3, list);
    EXPECT_EQ(vl::checkPlaneTemplate("a%n%d"), 1);
    EXPECT_EQ(vl::checkPlaneTemplate("p%-4dz%lx"), 0);
    // The conversion is acceptable here; the length of 1103 characters is what gets refused.
    EXPECT_EQ(vl::checkPlaneTemplate(("x%d" + std::string(1100, 'x')).c_str()), 1);
    // A name of three fields is no template: it is used as it stands.
    EXPECT_EQ(vl::checkPlaneTemplate("a%d%d%d"), 0);
}

TEST(PlaneList, NameArraysAndCounts) {
    TempDir dir;
    char **names = nullptr;
    ASSERT_EQ(vl::getZList(dir.file("p%02d%03d.ft4").c_str(), 1, 4, 2, 2, &names), 0);
    EXPECT_EQ(std::string(names[3]), dir.file("p02002.ft4"));
    EXPECT_EQ(names[4], nullptr);
    vl::freeZList(names, 1, 4);

    writeText(dir.file("list"), "a\nb\nc\nd\ne\n");
    // Asking for four names from a list file of five is refused rather than cut short.
    EXPECT_EQ(vl::getZList(dir.file("list").c_str(), 0, 4, 4, 1, &names), 1);
    ASSERT_EQ(vl::getZList(dir.file("list").c_str(), 0, 5, 5, 1, &names), 0);
    EXPECT_EQ(std::string(names[4]), "e");
    vl::freeZList(names, 0, 5);

    int planes = 0, z = 0, a = 0;
    EXPECT_EQ(vl::getZCount(dir.file("list").c_str(), 0, &planes, &z, &a, 0), 0);
    EXPECT_EQ(planes, 5);

    // The first plane file of the series is number 7: only the wide search finds it.
    writeVl(dir.file("s007.ft3"), makeHeader(3, {4, 2, 9}, {false, false, false}), ramp(8));
    const std::string tmpl = dir.file("s%03d.ft3");
    EXPECT_EQ(vl::getZCount(tmpl.c_str(), 1, &planes, &z, &a, 0), 1);
    ASSERT_EQ(vl::getZCount(tmpl.c_str(), 1, &planes, &z, &a, 1), 0);
    // One file of the series exists, so the 9 comes from the Z size in its header and not from
    // counting files.
    EXPECT_EQ(z, 9);
    EXPECT_EQ(a, 1);
    EXPECT_EQ(planes, 9);
}

TEST(Transpose, ComplexPlaneRowsBecomeColumns) {
    // Two rows of two components of three values. Output row 0 takes element 0 of each: 1 and 7
    // from the first component, then 4 and 10 from the second.
    std::vector<float> plane = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    ASSERT_EQ(vl::tp2DMMM(plane.data(), 3, 2, 2), 0);
    EXPECT_EQ(plane, (std::vector<float>{1, 7, 4, 10, 2, 8, 5, 11, 3, 9, 6, 12}));
}

TEST(Transpose, FourComponentsExchangeTheMiddlePairAndTwiceIsIdentity) {
    // 2 rows of 4 components of 2 values: value = 100 row + 10 component + i.
    std::vector<float> plane;
    for (int row = 0; row < 2; row++)
        for (int c = 0; c < 4; c++)
            for (int i = 0; i < 2; i++) plane.push_back(100.0f * row + 10 * c + i);
    const std::vector<float> start = plane;
    ASSERT_EQ(vl::tp2DMMM(plane.data(), 2, 2, 4), 0);
    // Output row i, component j, element k = input row k, component
    // (j with 1 and 2 exchanged), element i.
    const int swapMiddle[4] = {0, 2, 1, 3};
    std::vector<float> expected;
    // For i = 0, j = 1, k = 1 the value is 100 + 20 + 0 = 120; the first output row reads 0, 100,
    // 20, 120, 10, 110, 30, 130.
    for (int i = 0; i < 2; i++)
        for (int j = 0; j < 4; j++)
            for (int k = 0; k < 2; k++) expected.push_back(100.0f * k + 10 * swapMiddle[j] + i);
    EXPECT_EQ(plane, expected);
    // Both sizes are 2, so the transposed plane has the same shape and the call back takes the
    // same arguments.
    ASSERT_EQ(vl::tp2DMMM(plane.data(), 2, 2, 4), 0);
    EXPECT_EQ(plane, start);

    // With one component, a single row and a single column have the same order in memory, so
    // nothing moves.
    std::vector<float> column = {1, 2, 3};
    ASSERT_EQ(vl::tp2DMMM(column.data(), 1, 3, 1), 0);
    EXPECT_EQ(column, (std::vector<float>{1, 2, 3}));
}
