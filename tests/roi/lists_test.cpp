// The ROI and cell lists through the library: free slots are reused before
// records are appended, the head ROI is never unlinked, stamps and key data.
#include <gtest/gtest.h>

#include "roi/roi.h"

namespace {

using namespace vl;

// Each test starts from empty lists and start-up counters.
class RoiLists : public ::testing::Test {
protected:
    // The lists and counters are reached through roiSystem(), whose state outlives a single test,
    // so assigning a fresh RoiSystem before and after keeps records from leaking between tests.
    void SetUp() override { roiSystem() = RoiSystem{}; }
    void TearDown() override { roiSystem() = RoiSystem{}; }

    // Ids in list order. A free slot shows up as -1, so the result tells an unlinked record from
    // one kept for reuse.
    static std::vector<int> roiIds() {
        std::vector<int> ids;
        for (const ROIRecord &roi : roiSystem().roiList) ids.push_back(roi.id);
        return ids;
    }
};

TEST_F(RoiLists, FindFreeRoiGivesSmallestUnusedPositiveId) {
    struct Case {
        std::vector<int> ids;
        int expected;
    };
    // The search starts at 1: {2, 3} gives 1, and {1, 2, 4} gives the gap at 3. Id 0 may be in the
    // list but is never the answer, so {0, 1, 2} gives 3, as {1, 2} would.
    const Case cases[] = {{{1, 2, 4}, 3}, {{2, 3}, 1}, {{}, 1}, {{0, 1, 2}, 3}};
    for (const Case &c : cases) {
        roiSystem().roiList.clear();
        // Records are appended directly, without findOrAddROI, so the list holds exactly the ids
        // of the case.
        for (int id : c.ids) roiSystem().roiList.emplace_back().id = id;
        EXPECT_EQ(findFreeROI(), c.expected) << ::testing::PrintToString(c.ids);
    }
}

TEST_F(RoiLists, FindOrAddReusesFreeSlotBeforeAppending) {
    // Initialization leaves one record with id 1 at the head, which is where the 1 in the lists
    // below comes from.
    ASSERT_EQ(initROIList(), 0);
    findOrAddROI(2);
    findOrAddROI(3);
    char msg[1024] = "";
    const char *argv[] = {"freeROI", "-roi", "2"};
    ASSERT_EQ(removeROI(3, argv, msg), 0);
    EXPECT_EQ(roiIds(), (std::vector<int>{1, 3}));

    // The head record stays as a free slot and takes the next new id.
    const char *head[] = {"freeROI", "-roi", "1"};
    ASSERT_EQ(removeROI(3, head, msg), 0);
    EXPECT_EQ(roiIds(), (std::vector<int>{-1, 3}));
    ROIRecord *reused = findOrAddROI(5);
    // Comparing addresses proves that the head record itself was reused; the id alone would also
    // match a new record put in its place.
    EXPECT_EQ(reused, &roiSystem().roiList.front());
    EXPECT_EQ(roiIds(), (std::vector<int>{5, 3}));
    findOrAddROI(6);
    EXPECT_EQ(roiIds(), (std::vector<int>{5, 3, 6}));

    const char *missing[] = {"freeROI", "-roi", "9"};
    EXPECT_EQ(removeROI(3, missing, msg), 1);
    EXPECT_STREQ(msg, "Error Finding ROI 9.");
    const char *negative[] = {"freeROI", "-roi", "-2"};
    EXPECT_EQ(removeROI(3, negative, msg), 1);
    EXPECT_STREQ(msg, "ROI ID must be non-negative.");
}

TEST_F(RoiLists, FreeRoiDataCountsDownExceptForIdZero) {
    RoiSystem &sys = roiSystem();
    ROIRecord zero, three;
    zero.id = 0;
    three.id = 3;
    // The records here are local and never entered the list, so the count is set by hand. Id 0
    // leaves it at 1, id 3 takes it to 0, and a second call for id 3 must stop at 0 instead of
    // reaching -1.
    sys.roiCurrentCount = 1;
    freeROIData(&zero);
    EXPECT_EQ(sys.roiCurrentCount, 1);
    freeROIData(&three);
    EXPECT_EQ(sys.roiCurrentCount, 0);
    freeROIData(&three);
    EXPECT_EQ(sys.roiCurrentCount, 0);
}

TEST_F(RoiLists, AuxCopiesAreReplacedByTheNextRequest) {
    ROIRecord roi;
    roi.id = 1;
    roi.length = 1000;
    ASSERT_TRUE(roi.data.allocate("roiM", 1000));
    for (int i = 0; i < 1000; ++i) roi.data[i] = static_cast<float>(i);
    const char *three[] = {"readROI", "-naux", "3"};
    ASSERT_EQ(allocROIAux(3, three, &roi), 0);
    ASSERT_EQ(roi.auxCount(), 3);
    for (const auto &copy : roi.aux) {
        ASSERT_EQ(copy.size(), 1000);
        EXPECT_EQ(copy[999], 999.0f);
    }
    const char *two[] = {"readROI", "-naux", "2"};
    // A new request replaces the old copies instead of adding to them: 3 followed by 2 leaves 2,
    // not 5.
    ASSERT_EQ(allocROIAux(3, two, &roi), 0);
    EXPECT_EQ(roi.auxCount(), 2);
    const char *none[] = {"readROI"};
    // Without -naux the call succeeds and leaves the existing copies alone.
    ASSERT_EQ(allocROIAux(1, none, &roi), 0);
    EXPECT_EQ(roi.auxCount(), 2);
}

TEST_F(RoiLists, CellListStartsWithRootAndDefaultCell) {
    ASSERT_EQ(initCellList(), 0);
    EXPECT_EQ(getCellCount(), 2);
    ASSERT_NE(findCell(0), nullptr);
    ASSERT_NE(findCell(1), nullptr);
    EXPECT_EQ(&roiSystem().cellList.front(), findCell(0));
}

TEST_F(RoiLists, FreeCellFreesTheIdAndEveryHigherOne) {
    ASSERT_EQ(initCellList(), 0);
    for (int id : {2, 3, 4, 5}) findOrAddCell(id);
    char msg[1024] = "";
    const char *argv[] = {"freeCell", "-cell", "3", "-above"};
    ASSERT_EQ(removeCell(4, argv, msg), 0);
    std::vector<int> ids;
    for (const CellRecord &cell : roiSystem().cellList) ids.push_back(cell.id);
    // Unlike a ROI behind the head, a freed cell stays in the list with id -1, so 3, 4 and 5 leave
    // three slots behind.
    EXPECT_EQ(ids, (std::vector<int>{0, 1, 2, -1, -1, -1}));

    // Freeing cell 0 frees the whole list, even without -above.
    const char *all[] = {"freeCell", "-cell", "0"};
    ASSERT_EQ(removeCell(3, all, msg), 0);
    for (const CellRecord &cell : roiSystem().cellList) EXPECT_EQ(cell.id, -1);
    // The count includes free slots: cells 0 to 5 still make 6 after all of them are freed.
    EXPECT_EQ(getCellCount(), 6);
    // Freed records are slots: the ids can be defined again without growth.
    findOrAddCell(7);
    EXPECT_EQ(roiSystem().cellList.front().id, 7);
    EXPECT_EQ(getCellCount(), 6);
}

TEST_F(RoiLists, CellStampsAreUniqueAndGrowByEight) {
    ASSERT_EQ(initCellList(), 0);
    CellRecord *cell = findCell(1);
    // Eight stamps exactly fill the first block. Repeating stamp 4 reports success but stores
    // nothing, so only the ninth distinct stamp raises the capacity to 16.
    for (int stamp = 1; stamp <= 8; ++stamp) ASSERT_EQ(addCellROI(cell, stamp), 0);
    EXPECT_EQ(cell->roiCapacity(), 8);
    EXPECT_EQ(addCellROI(cell, 4), 0);
    EXPECT_EQ(cell->roiCount, 8);
    EXPECT_EQ(addCellROI(cell, 9), 0);
    EXPECT_EQ(cell->roiCount, 9);
    EXPECT_EQ(cell->roiCapacity(), 16);

    clearCellInfo();
    // The cell pointer stays usable here because clearing empties the stamps without removing the
    // cell record.
    EXPECT_EQ(cell->roiCount, 0);
    EXPECT_EQ(cell->roiStamps[0], -1);

    // A default-constructed record counts as a free slot, and adding a stamp to it is refused with
    // status 1.
    CellRecord freeSlot;
    EXPECT_EQ(addCellROI(&freeSlot, 1), 1);
}

TEST_F(RoiLists, KeyDataPairsUpToTheNextOption) {
    struct Case {
        std::vector<const char *> argv;
        int status;
        std::vector<std::pair<std::string, std::string>> pairs;
        const char *message;
    };
    // An odd number of words after -key is an error, while none at all is accepted. A value such
    // as -2.5 is taken as data despite its dash, whereas -verb ends the pairs. Labels match
    // without regard to case, so X 2 replaces x 1 and leaves one pair.
    const Case cases[] = {
        {{"setROIKey", "-key", "a", "b", "c"}, 1, {}, "Key Data Error: bad argument count.\n"},
        {{"setROIKey", "-key", "Peak", "-2.5", "-verb"}, 0, {{"Peak", "-2.5"}}, ""},
        {{"setROIKey", "-key", "w", ".5", "-verb"}, 0, {{"w", ".5"}}, ""},
        {{"setROIKey", "-key", "-verb"}, 0, {}, ""},
        {{"setROIKey", "-roi", "1"}, 0, {}, ""},
        {{"setROIKey", "-key", "x", "1", "X", "2"}, 0, {{"X", "2"}}, ""},
    };
    for (const Case &c : cases) {
        KeyList keys;
        char msg[1024] = "";
        EXPECT_EQ(getParmKeyData(static_cast<int>(c.argv.size()), c.argv.data(), "-key", keys, msg), c.status);
        EXPECT_STREQ(msg, c.message);
        std::vector<std::pair<std::string, std::string>> got;
        for (const KeyData &key : keys) got.emplace_back(key.label, key.value);
        // After an error only the status and message are checked, not what the list holds. The
        // failure text reads argv[2], so a new case needs at least three words.
        if (c.status == 0) {
            EXPECT_EQ(got, c.pairs) << c.argv[2];
        }
    }
}

TEST_F(RoiLists, KeyLookupByLabelAndPosition) {
    KeyList keys;
    addKeyData(keys, "Name", "HN");
    addKeyData(keys, "shift", "8.2");
    // The label matches Name apart from case, so the entry is overwritten where it stands: it
    // takes the new spelling and value but keeps position 1, with shift still second.
    addKeyData(keys, "NAME", "CA");
    EXPECT_EQ(getKeyDataCount(keys), 2);
    ASSERT_NE(findKeyData(keys, "name"), nullptr);
    EXPECT_EQ(findKeyData(keys, "name")->label, "NAME");
    EXPECT_EQ(findKeyData(keys, "name")->value, "CA");
    // Positions count from 1, so 0 and 3 both fall outside a list of two and give null.
    EXPECT_EQ(findKeyDataN(keys, 0), nullptr);
    EXPECT_EQ(findKeyDataN(keys, 1), &keys.front());
    EXPECT_EQ(findKeyDataN(keys, 2)->label, "shift");
    EXPECT_EQ(findKeyDataN(keys, 3), nullptr);
    freeKeyList(keys);
    EXPECT_EQ(getKeyDataCount(keys), 0);
}

}  // namespace
