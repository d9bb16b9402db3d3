/*
 * Checks the page store, whose records assign cues, groups, effects and other objects to the
 * masters and crossfaders and carry a text. PageBuffer builds a page image outside the arena,
 * StorePage or ReplacePage puts it into the table, and the view helpers read the stored record
 * back. The tests cover storing and recording, the mending of pages when cues, groups or effects
 * are removed, copying and moving, exhausted memory and the texts of entries. Where change marks
 * are checked, ForgetChanges runs first so that they come from the operation under test.
 */
#include "core/pages.h"

#include <cstring>
#include <string>
#include <vector>

#include "core/object_table.h"
#include "core/settings.h"
#include "core/show_memory.h"
#include "core/stores.h"
#include "engine/crossfaders.h"
#include "engine/engine_init.h"
#include "engine/masters.h"
#include "store_test_support.h"
#include "support/console_fixture.h"

namespace zn {
namespace {

using test::ConsoleFixture;

// The first three words of a page entry. For a master these are its kind and two values; for a
// crossfader the same places hold the out cue, the in cue and the first cue. The word at offset 6
// is not included and is read separately where it matters.
struct EntryView {
  u16 kind;
  u16 a;
  u16 b;
  bool operator==(const EntryView&) const = default;
};

EntryView MasterEntry(u16 page, u32 master) {
  const u32 entry = FindPageRecord(page) + PageMasterEntry(master);
  return {Load16(entry), Load16(entry + 2), Load16(entry + 4)};
}
EntryView CrossfaderEntry(u16 page, u32 x) {
  const u32 entry = FindPageRecord(page) + PageCrossfaderEntry(x);
  return {Load16(entry), Load16(entry + 2), Load16(entry + 4)};
}

// A page image in ordinary memory, built by chained calls. It starts as zeros, so an entry that is
// not set has kind 0 and counts as unassigned.
class PageBuffer {
 public:
  PageBuffer& Master(u32 m, u16 kind, u16 a, u16 b = 0) {
    StoreLE16(bytes + PageMasterEntry(m), kind);
    StoreLE16(bytes + PageMasterEntry(m) + 2, a);
    StoreLE16(bytes + PageMasterEntry(m) + 4, b);
    return *this;
  }
  // Writes the out and in cues first, then the first and last cues of the range, which is the
  // order of the words in the entry.
  PageBuffer& Crossfader(u32 x, u16 out, u16 in, u16 first = 0, u16 last = 0) {
    StoreLE16(bytes + PageCrossfaderEntry(x), out);
    StoreLE16(bytes + PageCrossfaderEntry(x) + 2, in);
    StoreLE16(bytes + PageCrossfaderEntry(x) + 4, first);
    StoreLE16(bytes + PageCrossfaderEntry(x) + 6, last);
    return *this;
  }
  PageBuffer& Text(const char* text) {
    // Copies no terminating zero and checks no length. The zeros already in the buffer end the
    // text, which must fit the text field.
    std::memcpy(bytes + kPageTextField, text, std::strlen(text));
    return *this;
  }
  u8 bytes[kPageSize] = {};
};

// The length is limited to the field because a text that fills it has no terminating zero.
std::string PageText(u16 page) {
  const char* text = reinterpret_cast<const char*>(ArenaPtr(FindPageRecord(page) + kPageTextField));
  return std::string(text, strnlen(text, kPageTextSize));
}

// Leaves out the first two bytes, which hold the page number, so pages with different numbers can
// be compared. The text is part of the result.
std::vector<u8> PageBody(u16 page) {
  const u32 record = FindPageRecord(page);
  return std::vector<u8>(ArenaPtr(record + 2), ArenaPtr(record + kPageSize));
}

class PageStoreTest : public ConsoleFixture {
 protected:
  void SetUp() override {
    ConsoleFixture::SetUp();
    InitCues(0);
    InitGroups(0);
    InitEffects();
    InitPages();
    // Setting up the stores is not a change a test should see.
    test::ForgetChanges();
  }
  // Takes the buffer by value, so a temporary can be passed and its bytes handed on as writable
  // memory.
  static void Store(u16 number, PageBuffer buffer) { ASSERT_TRUE(StorePage(number, buffer.bytes)); }
  // Inserts bare cue records; the pages only need to know which cue numbers exist.
  static void MakeCues(std::vector<u16> numbers) {
    for (u16 n : numbers) ASSERT_NE(InsertRecord(kCueTableOffset, n), 0u);
  }
};

TEST_F(PageStoreTest, StoreAndReplaceKeepTheStoredText) {
  PageBuffer buffer;
  buffer.Master(0, 3, 50).Crossfader(1, 10, 20, 10, 90).Text("ignored");
  ASSERT_TRUE(StorePage(10, buffer.bytes));
  EXPECT_TRUE(PageExists(10));
  // StorePage leaves the buffer's text out of a new page and does not alter the buffer.
  EXPECT_EQ(PageText(10), "");
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer.bytes + kPageTextField), 7), "ignored");
  EXPECT_EQ(MasterEntry(10, 0), (EntryView{3, 50, 0}));
  EXPECT_EQ(CrossfaderEntry(10, 1), (EntryView{10, 20, 10}));
  EXPECT_TRUE(test::UpdatePending(kPageUpdateEvent));
  EXPECT_EQ(ShowModified(), 1);
  EXPECT_FALSE(StorePage(0, buffer.bytes));

  // Written straight into the record, since storing a page does not take the text from the buffer.
  std::memcpy(ArenaPtr(FindPageRecord(10) + kPageTextField), "Act one", 7);
  // Cleared so that the later check shows ReplacePage setting the current page itself.
  SetTableCurrent(kPageTableOffset, 0);
  test::ForgetChanges();
  PageBuffer other;
  other.Master(1, 2, 70).Text("Act two");
  ReplacePage(10, other.bytes);
  EXPECT_EQ(PageText(10), "Act one");
  // ReplacePage also writes the stored text back into the caller's buffer, over the text that was
  // passed in.
  EXPECT_EQ(std::string(reinterpret_cast<char*>(other.bytes + kPageTextField), 7), "Act one");
  // The whole assignment is replaced, not merged: master 0 from the first store is gone.
  EXPECT_EQ(MasterEntry(10, 0), (EntryView{0, 0, 0}));
  EXPECT_EQ(MasterEntry(10, 1), (EntryView{2, 70, 0}));
  EXPECT_EQ(TableCurrent(kPageTableOffset), 10);
  EXPECT_TRUE(test::UpdatePending(kPageUpdateEvent));
  EXPECT_EQ(ShowModified(), 1);
}

// A kind 10 entry names a first and a last cue. If an end is removed it moves inward to the
// nearest cue that remains: without 50, the list 50 to 90 becomes 60 to 90 when cue 60 exists.
// With no cue left between the ends the kind becomes 0, though the two numbers stay in place.
TEST_F(PageStoreTest, RemovingCuesMendsCueListEntries) {
  const struct {
    const char* what;
    std::vector<u16> cues;
    u16 first;
    u16 last;
    EntryView entry;  // master 0 after the removal; kind 0 when cleared
  } cases[] = {
      {"the first cue, 6 follows", {50, 60, 90}, 50, 50, {10, 60, 90}},
      {"the first cue, none follows", {50}, 50, 50, {0, 50, 90}},
      {"the last cue, 8 precedes", {50, 80, 90}, 90, 90, {10, 50, 80}},
      {"the last cue, none precedes", {90}, 90, 95, {0, 50, 90}},
      {"both ends", {50, 60, 90}, 50, 90, {0, 50, 90}},
      {"inside the range", {50, 70, 90}, 60, 80, {10, 50, 90}},
      {"every cue", {50, 90}, 0, 0, {0, 50, 90}},
  };
  for (const auto& c : cases) {
    DeletePages(0, 0);
    InitCues(1);
    MakeCues(c.cues);
    // The group on master 1 keeps the page from being deleted when the cue list is cleared, so the
    // entry can still be examined.
    Store(10, PageBuffer().Master(0, 10, 50, 90).Master(1, 2, 10));
    // The cues are still in the table during this call, so the mending has to skip the numbers in
    // the range itself. In the case of both ends, cue 60 exists but must not be chosen.
    RemoveCueFromPages(c.first, c.last);
    ASSERT_TRUE(PageExists(10)) << c.what;
    EXPECT_EQ(MasterEntry(10, 0), c.entry) << c.what;
    EXPECT_EQ(MasterEntry(10, 1), (EntryView{2, 10, 0})) << c.what;
  }
}

TEST_F(PageStoreTest, RemovingCuesClearsCueEntriesAndCrossfaderCues) {
  MakeCues({50, 60, 70});
  // Kinds 3, 5 and 7 refer to cues and kind 2 to a group. Group 60 has the same number as a
  // removed cue and must survive.
  Store(10, PageBuffer().Master(0, 3, 50).Master(1, 5, 60).Master(2, 7, 70).Master(3, 2, 60));
  Store(20, PageBuffer().Crossfader(0, 50, 60, 50, 60).Crossfader(1, 70, 0));
  Store(30, PageBuffer().Master(0, 10, 50, 60));  // only a cue list: deleted
  Store(40, PageBuffer().Master(0, 7, 70));       // untouched
  test::ForgetChanges();
  RemoveCueFromPages(50, 60);
  EXPECT_EQ(MasterEntry(10, 0).kind, 0);
  EXPECT_EQ(MasterEntry(10, 1).kind, 0);
  EXPECT_EQ(MasterEntry(10, 2).kind, 7);
  EXPECT_EQ(MasterEntry(10, 3).kind, 2);  // a group 6 is no cue
  // Only the out and in cues are cleared; the first cue of the range stays at 50. The page
  // survives because crossfader 1 still has cue 70.
  EXPECT_EQ(CrossfaderEntry(20, 0), (EntryView{0, 0, 50}));
  EXPECT_EQ(CrossfaderEntry(20, 1), (EntryView{70, 0, 0}));
  // Both ends of the list lie in the removed range, which clears the page's only assignment, and a
  // page without assignments is deleted.
  EXPECT_FALSE(PageExists(30));
  EXPECT_EQ(MasterEntry(40, 0).kind, 7);
  EXPECT_TRUE(test::UpdatePending(kPageUpdateEvent));
  EXPECT_EQ(ShowModified(), 1);

  RemoveCueFromPages(0, 0);  // page 20 keeps only cue words that are 0: deleted
  EXPECT_FALSE(PageExists(20));
  EXPECT_FALSE(PageExists(40));
  EXPECT_TRUE(PageExists(10));  // its group
}

// Pages in a row that lose their last assignment are all deleted: the walk neither skips
// nor revisits one.
TEST_F(PageStoreTest, RemovingGroupsDeletesEveryPageLeftEmpty) {
  for (u16 n = 10; n <= 50; n = static_cast<u16>(n + 10)) {
    // The kinds run 4, 6, 2, 4, 6 over pages 10 to 50, so all three group kinds take part.
    Store(n, PageBuffer().Master(0, static_cast<u16>(2 + (n / 10 % 3) * 2), n));
  }
  // The effect on master 5 keeps this page when its group is removed.
  Store(55, PageBuffer().Master(4, 4, 20).Master(5, 8, 10));
  RemoveGroupFromPages(0, 0);
  for (u16 n = 10; n <= 50; n = static_cast<u16>(n + 10)) EXPECT_FALSE(PageExists(n)) << n;
  ASSERT_TRUE(PageExists(55));
  EXPECT_EQ(MasterEntry(55, 4).kind, 0);
  EXPECT_EQ(MasterEntry(55, 5).kind, 8);

  Store(60, PageBuffer().Master(0, 2, 10).Master(1, 4, 20).Master(2, 6, 30));
  // The ends of the range need not be groups in use: 15 to 25 catches group 20 and leaves 10 and
  // 30.
  RemoveGroupFromPages(15, 25);
  EXPECT_EQ(MasterEntry(60, 0).kind, 2);
  EXPECT_EQ(MasterEntry(60, 1).kind, 0);
  EXPECT_EQ(MasterEntry(60, 2).kind, 6);
  // Effect 10 was the last assignment of page 55, so the page goes with it.
  RemoveEffectFromPages(10, 10);
  EXPECT_FALSE(PageExists(55));
}

// Only the masters in use count: an entry behind the master count keeps no page alive.
TEST_F(PageStoreTest, EntriesBehindTheMasterCountDoNotCount) {
  // Entry 30 must lie behind the count for this test to mean anything, so the count is checked
  // first.
  ASSERT_EQ(MasterCount(), 24);
  Store(10, PageBuffer().Master(0, 2, 10).Master(30, 2, 10));
  RemoveGroupFromPages(10, 10);
  EXPECT_FALSE(PageExists(10));
}

TEST_F(PageStoreTest, CopyMoveAndDelete) {
  Store(10, PageBuffer().Master(0, 3, 10));
  Store(20, PageBuffer().Master(0, 8, 20));
  std::memcpy(ArenaPtr(FindPageRecord(10) + kPageTextField), "Ten", 3);

  test::ForgetChanges();
  // Copying onto an existing page replaces its assignments and its text and makes it the current
  // page.
  ASSERT_TRUE(CopyPage(10, 20));
  EXPECT_EQ(PageBody(20), PageBody(10));
  EXPECT_EQ(PageText(20), "Ten");
  EXPECT_EQ(TableCurrent(kPageTableOffset), 20);
  EXPECT_TRUE(test::UpdatePending(kPageUpdateEvent));
  EXPECT_EQ(ShowModified(), 1);
  ASSERT_TRUE(CopyPage(10, 35));
  EXPECT_EQ(PageBody(35), PageBody(10));
  EXPECT_FALSE(CopyPage(11, 40));

  Store(50, PageBuffer().Master(0, 9, 50));
  const std::vector<u8> was35 = PageBody(35);
  const std::vector<u8> was50 = PageBody(50);
  // Page 50 exists, so the two pages trade contents. Number 65 is free, so the next move only
  // renumbers, and the old content of 35 ends up there.
  MovePages(35, 35, 50);  // swap
  EXPECT_EQ(PageBody(50), was35);
  EXPECT_EQ(PageBody(35), was50);
  MovePages(50, 50, 65);  // renumber
  EXPECT_FALSE(PageExists(50));
  EXPECT_EQ(PageBody(65), was35);

  // The copies keep their distance from page 10: 20 becomes 110, and no page is made for the gap
  // at 105.
  ASSERT_TRUE(CopyPageRange(10, 20, 100));
  EXPECT_EQ(PageBody(100), PageBody(10));
  EXPECT_EQ(PageBody(110), PageBody(20));
  EXPECT_FALSE(PageExists(105));

  test::ForgetChanges();
  // The ends are included: 35, 65 and 100 go, while 10, 20 and 110 remain.
  DeletePages(35, 100);
  EXPECT_TRUE(PageExists(10));
  EXPECT_TRUE(PageExists(20));
  EXPECT_FALSE(PageExists(35));
  EXPECT_FALSE(PageExists(65));
  EXPECT_FALSE(PageExists(100));
  EXPECT_TRUE(PageExists(110));
  EXPECT_TRUE(test::UpdatePending(kPageUpdateEvent));
  EXPECT_EQ(ShowModified(), 1);
  DeletePages(0, 0);
  EXPECT_EQ(TableCount(kPageTableOffset), 0);
}

TEST_F(PageStoreTest, ExhaustedMemoryLeavesThePagesAsTheyWere) {
  auto content = [] { return test::StoreContent(kPageTableOffset, {}); };
  for (u16 n = 10; n <= 50; n = static_cast<u16>(n + 10)) Store(n, PageBuffer().Master(0, 2, n));
  test::ExpectFailuresAtTheEdgeChangeNothing(
      [] { return StorePage(60, PageBuffer().Master(0, 3, 1).bytes); }, content, "StorePage");
  // A table block can hold spare room from earlier growth. Pages are added until one more record
  // and the end mark no longer fit, so the copy below has to grow the block and meets the
  // shortage.
  for (u16 n = 61; BlockSize(TableHandle(kPageTableOffset)) >=
                   (TableCount(kPageTableOffset) + 1u) * kPageRecordSize + 2;
       ++n) {
    Store(n, PageBuffer().Master(0, 2, n));
  }
  test::ExpectFailuresAtTheEdgeChangeNothing([] { return CopyPage(10, 900); }, content,
                                             "CopyPage");
  EXPECT_EQ(PageBody(900), PageBody(10));
  // A move that cannot grow the table keeps the page under its old number.
  for (u16 n = 901; BlockSize(TableHandle(kPageTableOffset)) >=
                    (TableCount(kPageTableOffset) + 1u) * kPageRecordSize + 2;
       ++n) {
    Store(n, PageBuffer().Master(0, 2, n));
  }
  test::ExpectFailuresAtTheEdgeChangeNothing(
      [] {
        // The success of the move is judged by whether the target page exists afterwards.
        MovePages(20, 20, 2000);
        return PageExists(2000);
      },
      content, "MovePages");
  EXPECT_FALSE(PageExists(20));
}

// Every change of the store posts the page update and marks the show modified.
TEST_F(PageStoreTest, EveryChangePostsTheUpdateAndMarksTheShow) {
  const struct {
    const char* what;
    // Plain function pointers, so the changes capture nothing and work on the two pages that the
    // loop stores anew for every case.
    void (*change)();
  } cases[] = {
      {"store", [] { Store(30, PageBuffer().Master(0, 2, 1)); }},
      {"record", [] { RecordPage(30); }},
      {"replace", [] { ReplacePage(10, PageBuffer().bytes); }},
      {"update", [] { UpdatePage(10); }},
      {"copy over", [] { CopyPage(10, 20); }},
      {"copy new", [] { CopyPage(10, 30); }},
      {"copy range", [] { CopyPageRange(10, 20, 40); }},
      {"swap", [] { MovePages(10, 10, 20); }},
      {"renumber", [] { MovePages(10, 10, 50); }},
      {"delete", [] { DeletePages(10, 10); }},
      {"delete all", [] { DeletePages(0, 0); }},
      {"remove a cue", [] { RemoveCueFromPages(50, 50); }},
      {"remove a group", [] { RemoveGroupFromPages(20, 20); }},
      {"remove an effect", [] { RemoveEffectFromPages(70, 70); }},
  };
  for (const auto& c : cases) {
    DeletePages(0, 0);
    // Page 10 carries a cue, a group and an effect, so each of the three remove cases finds
    // something to clear. Page 20 is the existing target for the copy and the swap, while 30 and
    // 50 are free.
    Store(10, PageBuffer().Master(0, 3, 50).Master(1, 2, 20).Master(2, 8, 70));
    Store(20, PageBuffer().Master(0, 2, 20));
    // Storing the two pages leaves marks as well; they are dropped here, or every case would pass
    // without its change.
    test::ForgetChanges();
    c.change();
    EXPECT_TRUE(test::UpdatePending(kPageUpdateEvent)) << c.what;
    EXPECT_EQ(ShowModified(), 1) << c.what;
  }
}

// A recorded page holds each master's kind with the words of its kind, the crossfaders'
// cues without their mark bit, and nothing behind the master and crossfader counts.
TEST_F(PageStoreTest, RecordAndUpdateCaptureTheAssignments) {
  ASSERT_EQ(MasterCount(), 24);
  // Each row is a master, numbered by its position: its kind, the field that holds the value for
  // that kind, the value, and the entry expected in the page.
  const struct {
    u8 kind;
    u32 field;
    u16 value;
    EntryView entry;
  } masters[] = {
      {1, kMasterNumberField, 120, {1, 120, 0}},
      {3, kMasterNumberField, 50, {3, 50, 0}},
      {6, kMasterNumberField, 20, {6, 20, 0}},
      {8, kMasterEffectNumberField, 70, {8, 70, 0}},
      {9, kMasterEffectNumberField, 80, {9, 80, 0}},
      {10, kMasterPlayerField + kPlayerFirstCueField, 10, {10, 10, 90}},
      {11, kMasterAssignBytesField, 0x0301, {11, 1, 3}},
      {12, kMasterAssignBytesField, 0x0702, {12, 2, 7}},
      {0, kMasterNumberField, 99, {0, 0, 0}},
  };
  for (u32 m = 0; m < std::size(masters); ++m) {
    Store8(MasterOffset(m) + kMasterKindField, masters[m].kind);
    Store16(MasterOffset(m) + masters[m].field, masters[m].value);
  }
  // Completes master 5, the kind 10 row, whose entry holds a first and a last cue: 10 and 90.
  Store16(MasterOffset(5) + kMasterPlayerField + kPlayerLastCueField, 90);
  // Kinds 11 and 12 store bytes that become separate words. For master 6, 0x0301 gives 1 and 3,
  // and this third byte, 9, goes to the word at offset 6.
  Store8(MasterOffset(6) + kMasterAssignBytesField + 2, 9);
  Store8(MasterOffset(30) + kMasterKindField, 3);  // behind the master count
  // The high bit is the mark on the cue number; the recorded page must hold 40.
  Store16(CrossfaderOffset(0) + kPlayerOutCueField, 0x8000 | 40);
  Store16(CrossfaderOffset(0) + kPlayerInCueField, 50);
  Store16(CrossfaderOffset(0) + kPlayerFirstCueField, 10);
  Store16(CrossfaderOffset(0) + kPlayerLastCueField, 200);
  Store16(CrossfaderOffset(1) + kPlayerOutCueField, 60);
  // Crossfader 1 has cue 60 but lies behind this count, so it is recorded as zeros. It is captured
  // later, once the count is 2.
  g_CrossfaderCount = 1;

  ASSERT_TRUE(RecordPage(10));
  for (u32 m = 0; m < std::size(masters); ++m) {
    EXPECT_EQ(MasterEntry(10, m), masters[m].entry) << m;
  }
  const u32 record = FindPageRecord(10);
  EXPECT_EQ(Load16(record + PageMasterEntry(6) + 6), 9);
  EXPECT_EQ(Load16(record + PageMasterEntry(7) + 6), 0);
  EXPECT_EQ(MasterEntry(10, 30), (EntryView{0, 0, 0}));
  EXPECT_EQ(CrossfaderEntry(10, 0), (EntryView{40, 50, 10}));
  EXPECT_EQ(Load16(record + PageCrossfaderEntry(0) + 6), 200);
  EXPECT_EQ(CrossfaderEntry(10, 1), (EntryView{0, 0, 0}));
  EXPECT_EQ(PageText(10), "");
  EXPECT_FALSE(RecordPage(0));
  // Updating needs an existing page and does not create one.
  EXPECT_FALSE(UpdatePage(20));
  EXPECT_FALSE(PageExists(20));

  // An update captures the assignments afresh but must keep the text, so a text is placed in the
  // record first.
  std::memcpy(ArenaPtr(FindPageRecord(10) + kPageTextField), "Kept", 4);
  g_CrossfaderCount = 2;
  Store8(MasterOffset(0) + kMasterKindField, 0);
  test::ForgetChanges();
  EXPECT_TRUE(UpdatePage(10));
  EXPECT_EQ(PageText(10), "Kept");
  EXPECT_EQ(MasterEntry(10, 0), (EntryView{0, 0, 0}));
  EXPECT_EQ(CrossfaderEntry(10, 1), (EntryView{60, 0, 0}));
  EXPECT_TRUE(test::UpdatePending(kPageUpdateEvent));
  EXPECT_EQ(ShowModified(), 1);
}

TEST_F(PageStoreTest, EntryTextsNameTheAssignedObjects) {
  // Creates an object with a name; the name starts right after the two bytes of the number.
  auto named = [](u32 table, u16 number, const char* text) {
    const u32 record = InsertRecord(table, number);
    ASSERT_NE(record, 0u);
    std::memcpy(ArenaPtr(record + 2), text, std::strlen(text));
  };
  // This name is 20 characters long. A page entry shows the first five, while CueListEntryText
  // returns all 20.
  named(kCueTableOffset, 10, "Opening cue of the s");
  named(kCueTableOffset, 20, "");
  named(kGroupTableOffset, 30, "Front wash");
  named(kEffectTableOffset, 40, "Chase");
  // The kind selects the table to look in: 3, 5, 7 and 10 cues, 2, 4 and 6 groups, 8 and 9
  // effects. Kind 2 with number 10 gives nothing although cue 10 exists, because there is no group
  // 10.
  const struct {
    u16 kind;
    u16 number;
    std::string target;  // PageEntryTargetText; empty for 0
  } cases[] = {
      {3, 10, "Openi"}, {5, 10, "Openi"}, {7, 10, "Openi"}, {10, 10, "Openi"},
      {2, 30, "Front"}, {4, 30, "Front"}, {6, 30, "Front"}, {8, 40, "Chase"},
      {9, 40, "Chase"}, {3, 20, ""},      {3, 15, ""},      {1, 10, ""},
      {11, 10, ""},     {2, 10, ""},      {0, 10, ""},      {3, 0, ""},
  };
  for (const auto& c : cases) {
    u8 entry[kPageEntrySize] = {};
    StoreLE16(entry, c.kind);
    StoreLE16(entry + 2, c.number);
    char text[32] = {};
    const u32 length = PageEntryTargetText(entry, text);
    // The string is built from the returned length, so nothing here depends on a terminating zero.
    EXPECT_EQ(std::string(text, length), c.target) << c.kind << " " << c.number;
  }
  u8 entry[kPageEntrySize] = {};
  char text[32] = {};
  // The kind is left at 0: CueListEntryText finds the cue by the number alone.
  StoreLE16(entry + 2, 10);
  ASSERT_EQ(CueListEntryText(entry, text), 20u);
  EXPECT_EQ(std::string(text, 20), "Opening cue of the s");
  // No number, a cue with an empty name, and a number without a cue all give length 0.
  for (u16 number : {0, 20, 15}) {
    StoreLE16(entry + 2, number);
    EXPECT_EQ(CueListEntryText(entry, text), 0u) << number;
  }
}

}  // namespace
}  // namespace zn
