/*
 * Checks how message texts travel from numbered language files to the message line.
 * MessageFileBuilder assembles file images in memory, which go either straight to ParseMessageFile
 * or through WriteFile into the data folder, where TryScanMessageFiles lists the languages and
 * loads one. The later tests put texts on the line with ShowMessage, AskMessage or ShowErrorLine
 * and read the outcome from g_Messages, RedrawQueue and the recorded tone calls. That state is
 * shared, so tests that look for redraw events drain the queue before the call under test. Tests
 * using the shipped messages need ZN_TEST_DATA to name their folder.
 */
#include "ui/messages.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "core/events.h"
#include "core/message_numbers.h"
#include "core/settings.h"
#include "platform/files.h"
#include "platform/window_link.h"
#include "support/console_fixture.h"
#include "ui/beeper.h"
#include "ui/text_screen.h"

namespace zn {
namespace {

// Builds the bytes of a message file: title, records, and an optional end record.
struct MessageFileBuilder {
  // The file image so far. It stays public so that tests can append raw bytes and build files that
  // break off early.
  std::vector<u8> bytes;

  explicit MessageFileBuilder(const std::string& title) { Text(title); }
  MessageFileBuilder& Record(u16 number, const std::string& text) {
    Header(number);
    return Text(text);
  }
  // Four bytes: the number with its low byte first, then two zeros. For example 1000 (0x03E8)
  // becomes E8 03 00 00. Used without Text it leaves a record that has no text.
  MessageFileBuilder& Header(u16 number) {
    bytes.push_back(static_cast<u8>(number));
    bytes.push_back(static_cast<u8>(number >> 8));
    bytes.push_back(0);
    bytes.push_back(0);
    return *this;
  }
  // The closing NUL is what separates a text from the next header, so an empty text still adds one
  // byte.
  MessageFileBuilder& Text(const std::string& text) {
    bytes.insert(bytes.end(), text.begin(), text.end());
    bytes.push_back(0);
    return *this;
  }
  MessageFileBuilder& End() { return Header(0xFFFF); }
};

std::string TestDataFolder() {
  const char* folder = std::getenv("ZN_TEST_DATA");
  return folder != nullptr ? folder : "";
}

// Takes the cells by count, not up to a NUL, so the trailing blanks take part in the comparison
// with Padded.
std::string LineText() { return std::string(g_Messages.line, kMessageLineSize); }

// What the message line holds for a text: the text, blank-filled to 80 cells.
std::string Padded(const std::string& text) {
  std::string line = text.substr(0, kMessageLineSize);
  line.resize(kMessageLineSize, ' ');
  return line;
}

// Error beeps heard until the beeper falls silent (bounded: a sequence never runs
// longer than four ticks a beep).
int CountBeeps(const RecordingTone& tone) {
  // Calls the beeper directly, so the clock stands still and no console step runs. At four ticks a
  // beep, 64 ticks are enough for 16 beeps. The count covers every start recorded in the tone so
  // far, including those made before this call.
  for (int i = 0; i < 64; ++i) BeeperTick();
  int starts = 0;
  for (const auto& call : tone.calls) starts += call.start ? 1 : 0;
  return starts;
}

class MessagesTest : public test::ConsoleFixture {
 protected:
  void SetUp() override {
    ConsoleFixture::SetUp();
    ResetTextScreens();
  }

  void WriteFile(const std::string& name, const std::vector<u8>& bytes) {
    ASSERT_TRUE(WriteFileAtomic(DataPath(name), bytes.data(), bytes.size()));
  }

  // The shipped English file in the working folder, loaded.
  void LoadShippedMessages() {
    ASSERT_FALSE(TestDataFolder().empty()) << "ZN_TEST_DATA is not set";
    ASSERT_TRUE(InstallMessageFiles(TestDataFolder()));
    ASSERT_EQ(TryScanMessageFiles(), MessageLoadResult::kLoaded);
  }

  // Empties the queue as it reads, so a call whose result is ignored serves to discard events from
  // the setup.
  static std::vector<Event> DrainRedraws() {
    std::vector<Event> events;
    Event e;
    while (TakeEvent(RedrawQueue, e)) events.push_back(e);
    return events;
  }
};

// ---- The message file parser ----

TEST_F(MessagesTest, RecordsUpToTheEndRecordDefineTheirNumbersOnly) {
  // The record numbered 1000 with an empty text ends the list here, without End(): 200 comes after
  // it and must stay undefined, and so must 1000 itself. The other numbers checked are neighbours
  // of defined ones, gaps and the largest u16.
  const auto file = MessageFileBuilder("Test")
                        .Record(7, "seven")
                        .Record(100, "hundred")
                        .Header(1000)
                        .Text("")
                        .Record(200, "after the end")
                        .bytes;
  ParseMessageFile(file.data(), file.size());
  EXPECT_STREQ(MessageText(7), "seven");
  EXPECT_STREQ(MessageText(100), "hundred");
  for (u16 n : {0, 8, 101, 200, 999, 1000, 65535}) {
    EXPECT_STREQ(MessageText(n), kMessageNotDefined) << n;
  }
}

TEST_F(MessagesTest, ALaterRecordOfTheSameNumberReplacesTheEarlierOne) {
  const auto file =
      MessageFileBuilder("T").Record(300, "old").Record(5, "x").Record(300, "new").End().bytes;
  ParseMessageFile(file.data(), file.size());
  EXPECT_STREQ(MessageText(300), "new");
  EXPECT_STREQ(MessageText(5), "x");
}

// Files that end early: the parser stops at the bytes it has. The copies are exactly as
// long as the file, so a read past the end is caught by the address sanitizer.
TEST_F(MessagesTest, TruncatedFilesAreReadUpToTheirLastByte) {
  struct Case {
    const char* what;
    std::vector<u8> bytes;
    u16 number;
    const char* expected;
  };
  // Header(4) is followed by bare characters instead of Text, so the last text lacks its NUL.
  auto unterminated = MessageFileBuilder("T").Record(3, "three").Header(4).bytes;
  for (char c : std::string("no end")) unterminated.push_back(static_cast<u8>(c));
  auto halfHeader = MessageFileBuilder("T").Record(3, "three").bytes;
  // Only two of the four header bytes: number 9 can be read, but no complete record exists.
  halfHeader.push_back(9);
  halfHeader.push_back(0);
  std::vector<u8> titleOnly = {'E', 'n', 'g'};
  const Case cases[] = {
      {"text without its NUL", unterminated, 4, "no end"},
      {"text before it still there", unterminated, 3, "three"},
      {"half a record header", halfHeader, 9, kMessageNotDefined},
      {"title without its NUL", titleOnly, 0, kMessageNotDefined},
      {"no end record", MessageFileBuilder("T").Record(12, "twelve").bytes, 12, "twelve"},
      {"empty file", {}, 1, kMessageNotDefined},
  };
  for (const auto& c : cases) {
    const std::vector<u8> exact(c.bytes);
    // The empty case passes size 0, and data() of an empty vector may be null.
    ParseMessageFile(exact.data(), exact.size());
    EXPECT_STREQ(MessageText(c.number), c.expected) << c.what;
  }
}

TEST_F(MessagesTest, OnlyTheFirst98304BytesAreUsed) {
  MessageFileBuilder builder("T");
  // The title takes 2 bytes and this record 4 + (limit - 40) + 1, which leaves 33 bytes before the
  // limit. Record 2 takes 17 of them (4 + 12 + 1), so 16 remain: the header of record 3 uses 4,
  // and 12 of its 100 letters still fit.
  builder.Record(1, std::string(kMessageFileLimit - 40, 'a'));
  builder.Record(2, "still inside");
  const std::size_t inside = builder.bytes.size();
  builder.Record(3, std::string(100, 'b'));
  ASSERT_GT(builder.bytes.size(), kMessageFileLimit);
  ASSERT_LE(inside, kMessageFileLimit);
  ParseMessageFile(builder.bytes.data(), builder.bytes.size());
  EXPECT_STREQ(MessageText(2), "still inside");
  // Record 3 starts inside the limit but its text is cut at the limit.
  EXPECT_EQ(std::string(MessageText(3)), std::string(kMessageFileLimit - inside - 4, 'b'));
}

// ---- Finding the language files ----

TEST_F(MessagesTest, TheLanguageListEndsAtTheFirstMissingFile) {
  // The title is longer than its field. Its first 16 characters fill kLanguageTitleSize
  // completely, so the check below reads them by length and not as a C string.
  WriteFile("66666666.000", MessageFileBuilder("English title..!extra").Record(1, "en").bytes);
  WriteFile("66666666.001", MessageFileBuilder("Deutsch").Record(1, "de").bytes);
  WriteFile("66666666.003", MessageFileBuilder("Francais").Record(1, "fr").bytes);
  // The gap at 002 leaves two languages, numbered 0 and 1, so setting 2 is out of range and
  // language 0 is used instead.
  Store8(kSettingLanguage, 2);

  ASSERT_EQ(TryScanMessageFiles(), MessageLoadResult::kLoaded);
  EXPECT_EQ(LanguageList.count, 2);
  EXPECT_EQ(std::string(LanguageList.titles[0], kLanguageTitleSize), "English title..!");
  EXPECT_STREQ(LanguageList.titles[1], "Deutsch");
  EXPECT_EQ(Language(), 0);
  EXPECT_STREQ(MessageText(1), "en");

  // Loading again reads the setting anew and needs no second scan.
  Store8(kSettingLanguage, 1);
  ASSERT_EQ(TryLoadMessageFile(), MessageLoadResult::kLoaded);
  EXPECT_STREQ(MessageText(1), "de");
}

TEST_F(MessagesTest, NoMessageFileIsReportedAsMissing) {
  EXPECT_EQ(TryScanMessageFiles(), MessageLoadResult::kMissing);
  EXPECT_EQ(LanguageList.count, 0);
  EXPECT_STREQ(MessageText(100), kMessageNotDefined);
}

TEST_F(MessagesTest, AFileThatVanishesBeforeTheLoadIsReportedAsMissing) {
  WriteFile("66666666.000", MessageFileBuilder("A").bytes);
  WriteFile("66666666.001", MessageFileBuilder("B").bytes);
  ASSERT_EQ(TryScanMessageFiles(), MessageLoadResult::kLoaded);
  Store8(kSettingLanguage, 1);
  // Removed after the scan, so language 1 is still in the list and passes as a valid choice. The
  // load must then report the missing file and not fall back to language 0.
  std::remove(DataPath("66666666.001").c_str());
  EXPECT_EQ(TryLoadMessageFile(), MessageLoadResult::kMissing);
}

TEST_F(MessagesTest, InstallCopiesOnlyTheMissingFiles) {
  WriteFile("66666666.000", MessageFileBuilder("Mine").Record(100, "my own").bytes);
  ASSERT_TRUE(InstallMessageFiles(TestDataFolder()));
  ASSERT_EQ(TryScanMessageFiles(), MessageLoadResult::kLoaded);
  EXPECT_STREQ(MessageText(100), "my own");

  // With the file gone, the same install call now copies the shipped one, which shows that the
  // first call skipped it only because it existed.
  std::remove(DataPath("66666666.000").c_str());
  ASSERT_TRUE(InstallMessageFiles(TestDataFolder()));
  ASSERT_EQ(TryScanMessageFiles(), MessageLoadResult::kLoaded);
  EXPECT_STREQ(LanguageList.titles[0], "English");
}

TEST_F(MessagesTest, TheShippedFileGivesTheCoreMessagesAndTheyFitTheLine) {
  LoadShippedMessages();
  for (u16 n : {kMsgEventQueueFull, kMsgOutOfShowMemory, kMsgPopupHint, kMsgRemoteHoldsControl,
                kMsgRemoteNotInControl, kMsgHelpText}) {
    EXPECT_STRNE(MessageText(n), kMessageNotDefined) << n;
  }
  for (u16 n = 0; n < kMsgHelpText; ++n) {
    EXPECT_LE(std::string(MessageText(n)).size(), kMessageLineSize) << n;
  }
}

TEST_F(MessagesTest, TheStartUpLoadsTheMessagesOfTheWorkingFolder) {
  ASSERT_TRUE(InstallMessageFiles(TestDataFolder()));
  StartConsole();
  EXPECT_TRUE(MessageTable.loaded);
  EXPECT_EQ(LanguageList.count, 1);
}

// ---- The message line ----

TEST_F(MessagesTest, ShowMessageWritesTheTextWithThreeBeepsAndAsksForTheLine) {
  LoadShippedMessages();
  // Discards earlier events, so that the single one expected below can only come from ShowMessage.
  DrainRedraws();
  ShowMessage(102);
  EXPECT_EQ(LineText(), Padded(MessageText(102)));
  EXPECT_TRUE(MessageLineBusy());
  const auto redraws = DrainRedraws();
  ASSERT_EQ(redraws.size(), 1u);
  EXPECT_EQ(redraws[0].code, kRedrawEvent);
  // Only the two low bits are required; others may be set as well.
  EXPECT_EQ(redraws[0].value & 3, 3);
  EXPECT_EQ(CountBeeps(tone_), 3);
}

TEST_F(MessagesTest, AMutedShowMessageChangesNothing) {
  LoadShippedMessages();
  DrainRedraws();
  g_Messages.muted = 1;
  ShowMessage(102);
  EXPECT_FALSE(MessageLineBusy());
  EXPECT_EQ(g_Messages.shownCount, 0u);
  EXPECT_TRUE(DrainRedraws().empty());
  EXPECT_EQ(CountBeeps(tone_), 0);
}

// Does nothing, because the test only compares its address with the stored handler.
void AskingKey(u8) {}

TEST_F(MessagesTest, AskMessageBeepsTwiceAndLeavesItsHandlerPending) {
  LoadShippedMessages();
  AskMessage(310, AskingKey);
  EXPECT_EQ(LineText(), Padded(MessageText(310)));
  EXPECT_EQ(g_Messages.confirmHandler, &AskingKey);
  EXPECT_EQ(CountBeeps(tone_), 2);

  // Clearing the line must also drop the pending handler, or a later key could still answer a
  // question that is no longer shown.
  ClearMessageLine();
  EXPECT_FALSE(MessageLineBusy());
  EXPECT_EQ(g_Messages.confirmHandler, nullptr);
}

TEST_F(MessagesTest, TextsAreShownAsTheyAreAndCutAtTheLineEnd) {
  // The percent signs would be taken as conversions if the text were used as a printf format. They
  // fill 7 cells with the blank, so 73 of the 100 letters fit on the line.
  const std::string longText = "%s%d%n " + std::string(100, 'x');
  const auto file = MessageFileBuilder("T").Record(42, longText).End().bytes;
  ParseMessageFile(file.data(), file.size());
  ShowMessage(42);
  EXPECT_EQ(LineText(), longText.substr(0, kMessageLineSize));
  // Number 43 is undefined, and its shorter text has to blank out the rest of the 80 cells filled
  // before.
  ShowMessage(43);
  EXPECT_EQ(LineText(), Padded(kMessageNotDefined));
}

TEST_F(MessagesTest, EveryDroppedEventShowsMessage100) {
  LoadShippedMessages();
  // The queue takes 255 events and nothing removes them here, so exactly the three posts that
  // follow are dropped, each showing the message once.
  for (int i = 0; i < 255; ++i) PostEvent(InputQueue, 0x0105, 1);
  for (int i = 0; i < 3; ++i) PostEvent(InputQueue, 0x0106, 1);
  EXPECT_EQ(g_Messages.shownCount, 3u);
  EXPECT_EQ(g_Messages.current, kMsgEventQueueFull);
  EXPECT_EQ(LineText(), Padded(MessageText(kMsgEventQueueFull)));
}

TEST_F(MessagesTest, ShowErrorLineDrawsRow35AtOnceWithoutBeepsOrEvents) {
  DrainRedraws();
  // Taking a request also clears it, so the one found after ShowErrorLine must be new.
  TakeRepaintRequest(0);
  ShowErrorLine("Saving the show");
  EXPECT_EQ(TextRowChars(kMainTextScreen, kMessageRow), Padded("Saving the show"));
  EXPECT_EQ(TextRowAttrs(kMainTextScreen, kMessageRow),
            std::string(kTextColumns, static_cast<char>(kAttrHighlight)));
  EXPECT_TRUE(TakeRepaintRequest(0));
  EXPECT_TRUE(DrainRedraws().empty());
  EXPECT_EQ(CountBeeps(tone_), 0);
  EXPECT_FALSE(MessageLineBusy());
}

TEST_F(MessagesTest, FillMessageTextPutsValuesOnlyIntoThePlaceholders) {
  const auto file = MessageFileBuilder("T")
                        .Record(704, "free %u %% of %s, %x stays, %u")
                        .Record(5, "100%")
                        .End()
                        .bytes;
  ParseMessageFile(file.data(), file.size());
  const char* values[] = {"42", "memory"};
  char out[80];
  // Values are used in order for %u and %s alike: "42", then "memory". %% becomes a single percent
  // sign and uses no value, %x is unknown and stays, and the last %u finds no value left and
  // becomes empty.
  FillMessageText(out, sizeof out, 704, values, 2);
  EXPECT_STREQ(out, "free 42 % of memory, %x stays, ");
  // A lone percent sign at the end of the text is kept, and without placeholders no value array is
  // needed.
  FillMessageText(out, sizeof out, 5, nullptr, 0);
  EXPECT_STREQ(out, "100%");
  char small[8];
  // Eight bytes hold seven characters and the NUL. The result is the length actually written, not
  // the length of the full text.
  EXPECT_EQ(FillMessageText(small, sizeof small, 704, values, 2), 7u);
  EXPECT_STREQ(small, "free 42");
}

}  // namespace
}  // namespace zn
