// The object model through the library: IDs and handles, the cells that
// tables weave, destruction and its tally, notes, the integrity check that
// finds broken links, and which columns reach a condition.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "macro/mlang.h"
#include "tables/gdb.h"
#include "tables/gdbfile.h"
#include "tables/gdbselect.h"

using namespace vl;

namespace {

// A fresh database system for each test.
class Model : public ::testing::Test {
protected:
    // The library keeps its objects in global state, so whatever an earlier test left is cleared
    // first. The root then takes ID 1 and "base" ID 2, numbers the tests count from.
    void SetUp() override {
        gdbDestroyAll(0);
        gdbInit();
        gdbCreateDBase("base", &db);
    }
    void TearDown() override { gdbDestroyAll(0); }

    // Columns are made before entries, so each new entry gets all its cells at once. A new column
    // goes to the head of t->var: after {"A", "B", "C"} the list, and the cells of a row, read C,
    // B, A.
    GdbTableNode *table(const char *name, std::vector<const char *> vars, int entries) {
        GdbTableNode *t = nullptr;
        gdbCreateTable(name, &t, db);
        GdbVarNode *v = nullptr;
        for (const char *n : vars) gdbCreateVariable(n, GDB_VAR_INT, "%d", &v, t);
        GdbEntryNode *e = nullptr;
        for (int i = 0; i < entries; i++) gdbCreateEntry(&e, t);
        return t;
    }

    static int cells(const GdbTableNode *t) {
        int n = 0;
        for (const GdbEntryNode *e = t->entry; e; e = e->next)
            for (const GdbCellNode *c = e->cell; c; c = c->east) n++;
        return n;
    }

    // Belongs to the library. After a gdbDestroyAll inside a test it points at a destroyed object,
    // so such a test has to make a database of its own.
    GdbDBaseNode *db = nullptr;
};

TEST_F(Model, IdsRestartButHandlesNeverComeBack) {
    EXPECT_EQ(db->obj->id, 2);
    GdbTableNode *t = table("T", {"A"}, 1);
    const uint64_t oldTable = t->obj->handle, oldEntry = t->entry->obj->handle;
    gdbDestroyAll(0);
    EXPECT_EQ(gdbObjectCount(), 0);
    EXPECT_EQ(gdbBytesUsed(), 0);
    GdbDBaseNode *d = nullptr;
    EXPECT_EQ(gdbCreateDBase("again", &d), 2);
    GdbTableNode *u = nullptr;
    gdbCreateTable("U", &u, d);
    EXPECT_EQ(u->obj->id, 3);
    // The old entry was made after the old table, so its handle is the larger of the two. A
    // counter that restarted along with the IDs would give the new table a smaller number.
    EXPECT_GT(u->obj->handle, oldEntry);
    EXPECT_EQ(gdbGetObjectByHandle(oldTable), nullptr);
    EXPECT_EQ(gdbGetObjectByHandle(oldEntry), nullptr);
    EXPECT_EQ(gdbGetObjectByHandle(u->obj->handle), u->obj);
}

TEST_F(Model, CellsFollowVariablesAndEntries) {
    GdbTableNode *t = table("T", {"A", "B", "C"}, 2);
    EXPECT_EQ(cells(t), 6);
    // Three columns by two entries make 6 cells, and 2 by 2 remain without B. B stood between C
    // and A, so in each row C's east link must now lead to A.
    gdbDestroyVariable(gdbGetVariableByName(t->var, "B"));
    EXPECT_EQ(cells(t), 4);
    for (const GdbEntryNode *e = t->entry; e; e = e->next) {
        ASSERT_NE(e->cell, nullptr);
        EXPECT_EQ(e->cell->var->name, std::string("C"));
        EXPECT_EQ(e->cell->east->var->name, std::string("A"));
        EXPECT_EQ(e->cell->east->east, nullptr);
    }
    EXPECT_EQ(gdbCheckAll(0), 0);

    GdbTableNode *empty = table("E", {}, 0);
    testing::internal::CaptureStderr();
    // Debug output is on for this one call, so the captured text holds just its message. An entry
    // in a table without columns has a null cell list.
    gdbSetDebug(1);
    GdbEntryNode *e = nullptr;
    gdbCreateEntry(&e, empty);
    gdbSetDebug(0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "GDB Created entry 1, ID " + std::to_string(e->obj->id) + ", with 0 new cells in table E.\n");
    EXPECT_EQ(e->cell, nullptr);
}

TEST_F(Model, DestroyingTheMiddleDatabaseKeepsTheOthersInOrder) {
    GdbDBaseNode *b = nullptr, *c = nullptr;
    gdbCreateDBase("second", &b);
    gdbCreateDBase("third", &c);
    gdbDestroyDBase(b);
    std::vector<std::string> names;
    // New databases go to the head of the list, so gdbGetLastDBase finds the oldest and prev leads
    // to newer ones. Walking this way tests the prev link of "base", which pointed at the
    // destroyed database and must now reach "third".
    for (GdbDBaseNode *d = gdbGetLastDBase(static_cast<GdbDBaseNode *>(gdbGetRootObject()->contents)); d; d = d->prev)
        names.emplace_back(d->name);
    EXPECT_EQ(names, (std::vector<std::string>{"base", "third"}));
    EXPECT_EQ(gdbCheckAll(0), 0);
}

TEST_F(Model, TextValuesAreCopiedAndReleased) {
    GdbTableNode *t = table("T", {"A"}, 3);
    // Taken before column S exists, so the column, its cells and their texts must all have left
    // the tally once gdbDestroyVariable returns at the end.
    const long before = gdbBytesUsed();
    const int objects = gdbObjectCount();
    GdbVarNode *v = nullptr;
    gdbCreateVariable("S", GDB_VAR_TEXT, "%s", &v, t);
    char text[] = "first value";
    GdbValue value;
    const int64_t size = gdbStr2Val(text, &value, GDB_VAR_TEXT);
    gdbSetCellValueL(v->cell, &value, size);
    text[0] = 'X';
    EXPECT_STREQ(v->cell->data->value.text, "first value");
    char other[] = "a much longer second value";
    // All arguments are evaluated before the call starts, so gdbStr2Val has filled value by the
    // time gdbSetCellValueL receives its address.
    gdbSetCellValueL(v->cell, &value, gdbStr2Val(other, &value, GDB_VAR_TEXT));
    EXPECT_STREQ(v->cell->data->value.text, other);
    // Texts longer than the small blocks of the object memory, and a text
    // replaced by a shorter one in the same cell.
    const std::string longText(700, 'w');
    std::vector<char> longWord(longText.begin(), longText.end());
    longWord.push_back('\0');
    for (GdbCellNode *c = v->cell; c; c = c->south)
        gdbSetCellValueL(c, &value, gdbStr2Val(longWord.data(), &value, GDB_VAR_TEXT));
    EXPECT_EQ(v->cell->data->value.text, longText);
    EXPECT_EQ(v->cell->data->owner, v->cell);
    gdbSetCellValueL(v->cell->south, &value, gdbStr2Val(text, &value, GDB_VAR_TEXT));
    EXPECT_STREQ(v->cell->south->data->value.text, "Xirst value");
    EXPECT_EQ(v->cell->south->south->data->value.text, longText);
    EXPECT_EQ(gdbCheckAll(0), 0);
    // Destroying a value also clears the pointer in its owner cell. The other two cells keep their
    // texts, which the destruction of the column must release.
    gdbDestroyData(v->cell->data);
    EXPECT_EQ(v->cell->data, nullptr);
    EXPECT_EQ(gdbCheckAll(0), 0);
    gdbDestroyVariable(v);
    EXPECT_EQ(gdbBytesUsed(), before);
    EXPECT_EQ(gdbObjectCount(), objects);
}

// Every value is an object with its own ID and handle number, whether it is
// kept in a record of its own (a text) or in its cell's block (a number):
// the objects made after the values have the IDs and handles that count
// them; the count and the integrity check agree while values are set,
// replaced by other kinds and removed, and nothing is left behind.
TEST_F(Model, ValuesTakeIdsAndHandlesWhereverTheyAreKept) {
    GdbTableNode *t = table("T", {"A"}, 2);
    GdbVarNode *s = nullptr;
    gdbCreateVariable("S", GDB_VAR_TEXT, "%s", &s, t);
    GdbVarNode *a = gdbGetVariableByName(t->var, "A");
    const long bytes = gdbBytesUsed();
    const int objects = gdbObjectCount();
    GdbEntryNode *e = nullptr;
    // IDs are counted from here: the entry's cells are +1 and +2, the number +3, the text +4, the
    // next entry +5 and its cells +6 and +7. These are 8 objects, which is also what the count
    // must grow by.
    const int entryID = gdbCreateEntry(&e, t);
    const uint64_t entryHandle = e->obj->handle;
    // The entry, its two cells, then one value each.
    GdbValue number{.i = 7};
    char word[] = "seven";
    GdbValue text{.text = word};
    EXPECT_EQ(gdbSetEntryValue(e, a, &number, 0), entryID + 3);
    // The size of a text includes its terminating null: "seven" takes 6.
    EXPECT_EQ(gdbSetEntryValue(e, s, &text, 6), entryID + 4);
    GdbEntryNode *next = nullptr;
    EXPECT_EQ(gdbCreateEntry(&next, t), entryID + 5);
    EXPECT_EQ(next->obj->handle, entryHandle + 5);
    EXPECT_EQ(gdbObjectCount(), objects + 8);
    EXPECT_EQ(gdbCheckAll(0), 0);

    // A number replaced by a number, and a cell's value given back by its
    // cell: the count follows.
    GdbCellNode *cell = gdbGetCellByVar(e, a);
    ASSERT_NE(cell->data, nullptr);
    EXPECT_EQ(cell->data->value.i, 7);
    EXPECT_EQ(cell->data->owner, cell);
    number.i = -3;
    // A replacement is a new object with a new ID, but the value it replaces goes, so the count
    // stays at +8.
    EXPECT_EQ(gdbSetCellValueL(cell, &number, 0), entryID + 8);  // after the next entry and its cells
    EXPECT_EQ(cell->data->value.i, -3);
    EXPECT_EQ(gdbObjectCount(), objects + 8);
    gdbDestroyData(cell->data);
    EXPECT_EQ(cell->data, nullptr);
    EXPECT_EQ(gdbObjectCount(), objects + 7);
    EXPECT_EQ(gdbCheckAll(0), 0);

    // A column copied into another type and back keeps the values.
    GdbVarNode *copy = nullptr;
    gdbCreateVariable("C", GDB_VAR_TEXT, "%s", &copy, t);
    gdbSetEntryValue(next, a, &number, 0);
    // The first argument is the target. The A cell of row e has no value at this point, so the
    // copy also meets an empty cell.
    EXPECT_NE(gdbCopyVariable(copy, a), 0);
    EXPECT_STREQ(gdbGetCellByVar(next, copy)->data->value.text, "-3");
    EXPECT_NE(gdbCopyVariable(a, copy), 0);
    EXPECT_EQ(gdbGetCellByVar(next, a)->data->value.i, -3);
    EXPECT_EQ(gdbCheckAll(0), 0);

    gdbDestroyVariable(copy);
    gdbDestroyEntry(next);
    gdbDestroyEntry(e);
    EXPECT_EQ(gdbBytesUsed(), bytes);
    EXPECT_EQ(gdbObjectCount(), objects);
    EXPECT_EQ(gdbCheckAll(0), 0);
}

TEST_F(Model, SortAndFormatFunctionsOnlyOnPtrColumns) {
    GdbTableNode *t = table("T", {"A"}, 0);
    GdbVarNode *p = nullptr;
    gdbCreateVariable("P", GDB_VAR_PTR, nullptr, &p, t);
    testing::internal::CaptureStderr();
    // P was made last and heads the list, so t->var->next is A, an INT column. A refusal returns
    // 0, where success returns the column's ID.
    EXPECT_EQ(gdbSetVariableSortFn(t->var->next, gdbPtrSortFn), 0);
    EXPECT_EQ(gdbSetVariableFmtFn(t->var->next, gdbPtrFmtFn), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "GDB Error (set sortFn) var must be of type ptr.\nGDB Error (set fmtFn) var must be of type ptr.\n");
    EXPECT_EQ(t->var->next->sortFn, nullptr);
    EXPECT_EQ(gdbSetVariableSortFn(p, gdbPtrSortFn), p->obj->id);
    EXPECT_STREQ(p->format, "%lu");
}

TEST_F(Model, NotesListedOldestFirstAndReleased) {
    GdbTableNode *t = table("T", {"A"}, 0);
    const int objects = gdbObjectCount();
    for (const char *text : {"a", "b", "c"}) gdbAnnotateTable(text, t, -1);
    char **notes = nullptr;
    int count = 0;
    ASSERT_NE(gdbGetTableNotes(t, &notes, &count), 0);
    ASSERT_EQ(count, 3);
    EXPECT_STREQ(notes[0], "a");
    EXPECT_STREQ(notes[1], "b");
    EXPECT_STREQ(notes[2], "c");
    EXPECT_EQ(notes[3], nullptr);
    gdbDestroyNotes(notes, count);
    // gdbDestroyNotes releases the list it was given; the three notes stay in the table.
    EXPECT_EQ(gdbObjectCount(), objects + 3);

    // A DATA note holds a name and a value. The lookup ignores case but wants the whole name, so
    // "TAB" finds nothing; blanks before the value are dropped, those inside it are kept.
    gdbAnnotateTable("DATA  TAB_NAME   xyz  w", t, -1);
    EXPECT_STREQ(gdbGetTableData(t, "tab_name"), "xyz  w");
    EXPECT_EQ(gdbGetTableData(t, "TAB"), nullptr);
}

TEST_F(Model, CheckFindsBrokenLinksAndCounts) {
    GdbTableNode *t = table("T", {"A", "B"}, 3);
    EXPECT_EQ(gdbCheckAll(0), 0);
    // A cell in the second of three rows has a neighbour above and below. Cutting its north link
    // and raising the entry count are two changes, yet 4 faults are expected, so one change can be
    // reported more than once.
    GdbCellNode *c = t->entry->next->cell;
    GdbCellNode *north = c->north;
    c->north = nullptr;
    t->entryCount++;
    testing::internal::CaptureStderr();
    const int faults = gdbCheckTable(t, 0);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(faults, 4) << err;
    EXPECT_NE(err.find("GDB Check: bad entry count.\n"), std::string::npos) << err;
    EXPECT_NE(err.find("GDB Check: bad variable cells.\n"), std::string::npos) << err;
    EXPECT_NE(err.find("REMARK  4 Errors in Table T, ID "), std::string::npos) << err;
    c->north = north;
    t->entryCount--;
    EXPECT_EQ(gdbCheckAll(0), 0);
}

// A column named as a function or keyword of the M-language is not handed
// over: the language's own symbols keep what they are.
TEST_F(Model, ColumnsNeverTakeOverTheLanguagesOwnNames) {
    GdbTableNode *t = table("T", {"X", "sqrt", "while"}, 3);
    GdbValue value{};
    // The first row alone gets values, in cell order: while 1, sqrt 2, X 3. X > 0 then holds for
    // that row, and count is 1.
    for (GdbCellNode *c = t->entry->cell; c; c = c->east) {
        value.i++;
        gdbSetCellValueL(c, &value, 0);
    }
    const int before[] = {mlang::lookup("sqrt")->type, mlang::lookup("while")->type};
    int count = 0;
    GdbEntryNode **list = nullptr;
    // The list "`*`" takes in every column, so sqrt and while are candidates too, although the
    // condition names just X.
    ASSERT_NE(gdbSelectEntries(db, t, nullptr, &list, &count, nullptr, nullptr, "`*`", "(void)X > 0;", GDB_QUERY_M), 0);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(mlang::lookup("sqrt")->type, before[0]);
    EXPECT_EQ(mlang::lookup("while")->type, before[1]);
    EXPECT_NE(before[0], mlang::VAR);
}

TEST(Conditions, WhichColumnsReachTheCondition) {
    struct Case {
        const char *column, *condition, *useList;
        int loaded;
    };
    // Without a list, a column is loaded when its name occurs anywhere in the condition, even
    // inside another word: x is found in "max". With a list, the list decides: C is left out by "A
    // B" although the condition uses it, and y gets in through "`*`" with an empty condition.
    const Case cases[] = {
        {"max", "max > 1", nullptr, 1},
        {"x", "max > 1", nullptr, 1},
        {"y", "max > 1", nullptr, 0},
        {"", "1", "`*`", 0},
        {"y", "", "`*`", 1},
        {"y", "", nullptr, 0},
        {"HN_2", "1", "A `^HN_[0-9]$`", 1},
        {"HN_22", "1", "A `^HN_[0-9]$`", 0},
        {"A", "1", "A B", 1},
        {"C", "C > 1", "A B", 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(gdbLoadTest(c.column, c.condition, c.useList), c.loaded)
            << c.column << " / " << c.condition << " / " << (c.useList ? c.useList : "none");
    // A bare * matches a whole word, text between backquotes is a regular expression, and a plain
    // word must match in full, so A does not match AB.
    EXPECT_EQ(gdbMatchStr("*", "anything"), 1);
    EXPECT_EQ(gdbMatchStr("`^A`", "AB"), 1);
    EXPECT_EQ(gdbMatchStr("`^A", "BA"), 0);
    EXPECT_EQ(gdbMatchStr("A", "AB"), 0);
}

}  // namespace
