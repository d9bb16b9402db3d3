/*
 * Runs the file helpers against real files in a temporary folder that each test creates for
 * itself. The atomic write tests check both sides of its promise: success replaces the whole file,
 * and failure keeps the old content, reports an error and leaves no temporary behind. The cleanup
 * test covers what an interrupted process could leave, telling writers apart by the process number
 * in the file name. The remaining tests cover capped reading and the creation of nested folders.
 */
#include "platform/files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "support/test_files.h"

namespace zn {
namespace {

namespace fs = std::filesystem;
using test::ListFolder;
using test::ReadText;
using test::TempFolder;
using test::WriteText;

bool WriteString(const std::string& path, const std::string& text, std::string* error = nullptr) {
  return WriteFileAtomic(path, reinterpret_cast<const u8*>(text.data()), text.size(), error);
}

TEST(WriteFileAtomicTest, WritesAndReplacesWholeFilesLeavingNothingElse) {
  TempFolder tmp;
  std::string path = tmp / "wQteKorvoZel.mem";
  ASSERT_TRUE(WriteString(path, "first"));
  EXPECT_EQ(ReadText(path), "first");

  // The snapshot's shape: a short header and a large body in separate buffers.
  const u8 header[6] = {'3', '.', '3', '4', 0, 0};
  std::vector<u8> body(4 << 20);
  // The product alone repeats every 256 bytes. Adding the number of the 4096-byte block makes
  // neighbouring blocks differ, so a swapped or repeated block shows up in the comparison.
  for (std::size_t i = 0; i < body.size(); ++i) body[i] = static_cast<u8>(i * 7 + (i >> 12));
  chmod(path.c_str(), 0640);
  // The empty chunk in the middle has a null pointer; it must add nothing and must not end the
  // write early.
  const ByteChunk chunks[] = {{header, sizeof header}, {nullptr, 0}, {body.data(), body.size()}};
  ASSERT_TRUE(WriteFileAtomic(path, chunks));

  std::vector<u8> back;
  ASSERT_TRUE(ReadWholeFile(path, back, 6 + body.size()));
  ASSERT_EQ(back.size(), 6 + body.size());
  EXPECT_TRUE(std::equal(header, header + 6, back.begin()));
  EXPECT_TRUE(std::equal(body.begin(), body.end(), back.begin() + 6));
  struct stat st {};
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);  // the old file's permissions carry over
  EXPECT_EQ(ListFolder(tmp.Path()), std::set<std::string>{"wQteKorvoZel.mem"});
}

TEST(WriteFileAtomicTest, FailedWriteKeepsTheOldFileAndRemovesTheTemporary) {
  TempFolder tmp;
  std::string path = tmp / "show.shw";
  WriteText(path, "old show");
  std::string big(8192, 'n');
  std::string error;
  {
    // The 8192 bytes cannot fit under a limit of 1024, so the failure comes while writing, not
    // while opening. The braces confine the limit to this one call.
    test::ScopedFileSizeLimit limit(1024);
    EXPECT_FALSE(WriteString(path, big, &error));
  }
  EXPECT_NE(error.find(path), std::string::npos) << error;
  EXPECT_EQ(ReadText(path), "old show");
  EXPECT_EQ(ListFolder(tmp.Path()), std::set<std::string>{"show.shw"});
}

TEST(WriteFileAtomicTest, FailedRenameKeepsTheTargetAndRemovesTheTemporary) {
  TempFolder tmp;
  // A target that rename cannot replace, whatever the user's rights.
  std::string path = tmp / "target";
  // A plain file cannot be renamed over a directory, and this one is not even empty. The failure
  // therefore comes at the last step, when a temporary already exists and has to be removed.
  fs::create_directories(path);
  WriteText(path + "/inside", "kept");
  std::string error;
  EXPECT_FALSE(WriteString(path, "new", &error));
  EXPECT_FALSE(error.empty());
  EXPECT_EQ(ReadText(path + "/inside"), "kept");
  EXPECT_EQ(ListFolder(tmp.Path()), std::set<std::string>{"target"});
}

TEST(WriteFileAtomicTest, MissingFolderFails) {
  TempFolder tmp;
  std::string error;
  EXPECT_FALSE(WriteString(tmp / "no/such/file", "x", &error));
  EXPECT_NE(error.find("no/such/file"), std::string::npos) << error;
  EXPECT_TRUE(ListFolder(tmp.Path()).empty());
}

// Interrupted saves leave their temporaries behind; a start clears those of processes
// that are gone and nothing else.
TEST(RemoveStaleTemporariesTest, OnlyPlainTemporariesOfEndedProcessesGo) {
  TempFolder tmp;
  const pid_t child = fork();
  // _exit skips the exit handlers and the flushing of buffers copied from the parent, which could
  // otherwise print test output twice.
  if (child == 0) _exit(0);
  // Until it is waited for, the ended child remains as a zombie that still occupies its process
  // number.
  waitpid(child, nullptr, 0);  // a pid that no process has now
  const std::string dead = std::to_string(child);
  const std::string live = std::to_string(getppid());
  const std::string own = std::to_string(getpid());
  // The pattern is a dot, the target's name, the process number, two more numbers and .tmp. The
  // target's name may itself contain dots, as in the next one, so the numbers have to be found
  // from the end.
  WriteText(tmp / (".wQteKorvoZel.mem." + dead + ".3.0.tmp"), "old");
  WriteText(tmp / (".MAC500M4.---." + dead + ".0.1.tmp"), "old");
  WriteText(tmp / (".wQteKorvoZel.mem." + live + ".1.0.tmp"), "being written");
  WriteText(tmp / (".wQteKorvoZel.mem." + own + ".1.0.tmp"), "being written");
  // Hidden, ending in .tmp and with a dead process number, but without the two further numbers.
  WriteText(tmp / (".notes." + dead + ".tmp"), "someone else's");
  WriteText(tmp / ("wQteKorvoZel.mem." + dead + ".3.0.tmp"), "not hidden");
  fs::create_directories(tmp / (".dir." + dead + ".1.0.tmp"));
  // No process has a number past the pid range, though it would wrap to the dead one.
  const std::string wrapped = std::to_string((1LL << 32) + child);
  WriteText(tmp / (".wQteKorvoZel.mem." + wrapped + ".3.0.tmp"), "not a writer's");
  EXPECT_EQ(RemoveStaleTemporaries(tmp.Path()), 2u);
  const std::set<std::string> kept = {
      ".wQteKorvoZel.mem." + wrapped + ".3.0.tmp",
      ".wQteKorvoZel.mem." + live + ".1.0.tmp", ".wQteKorvoZel.mem." + own + ".1.0.tmp",
      ".notes." + dead + ".tmp", "wQteKorvoZel.mem." + dead + ".3.0.tmp",
      ".dir." + dead + ".1.0.tmp"};
  std::set<std::string> left;
  for (const auto& e : fs::directory_iterator(tmp.Path())) left.insert(e.path().filename());
  EXPECT_EQ(left, kept);
}

TEST(ReadWholeFileTest, SizeCapAndSpecialFiles) {
  TempFolder tmp;
  struct Case {
    std::size_t size, cap;
    bool ok;
  };
  // The cap is inclusive: 10 bytes pass under a cap of 10, and 11 are refused rather than cut
  // short.
  const Case cases[] = {{0, 0, true},
                        {10, 10, true},
                        {11, 10, false},
                        {100000, 99999, false},
                        {100000, 1 << 20, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.size << " bytes, cap " << c.cap);
    std::string text(c.size, 'z');
    WriteText(tmp / "f", text);
    // Filled beforehand, so the size check shows that old content is dropped on success and on
    // failure alike.
    std::vector<u8> out = {1, 2, 3};
    EXPECT_EQ(ReadWholeFile(tmp / "f", out, c.cap), c.ok);
    EXPECT_EQ(out.size(), c.ok ? c.size : 0);
  }
  ASSERT_EQ(mkfifo((tmp / "fifo").c_str(), 0600), 0);
  fs::create_directory(tmp / "dir");
  // An ordinary open of a FIFO for reading waits for a writer, and none exists here, so a blocking
  // read would hang the test.
  for (const char* name : {"missing", "dir", "fifo"}) {
    std::vector<u8> out = {1};
    std::string error;
    EXPECT_FALSE(ReadWholeFile(tmp / name, out, 100, &error)) << name;  // a FIFO must not block
    EXPECT_TRUE(out.empty()) << name;
    EXPECT_FALSE(error.empty()) << name;
  }
  EXPECT_TRUE(FileExists(tmp / "f"));
  EXPECT_FALSE(FileExists(tmp / "dir"));
  EXPECT_FALSE(FileExists(tmp / "missing"));
  EXPECT_TRUE(FolderExists(tmp / "dir"));
}

TEST(MakeFoldersTest, CreatesParentsAndFailsOverAFile) {
  TempFolder tmp;
  EXPECT_TRUE(MakeFolders(tmp / "a/b/c"));
  EXPECT_TRUE(FolderExists(tmp / "a/b/c"));
  EXPECT_TRUE(MakeFolders(tmp / "a/b/c/"));
  WriteText(tmp / "file", "x");
  EXPECT_FALSE(MakeFolders(tmp / "file/sub"));
  // Something already exists under this name, but it is not a folder, so this does not count as
  // success.
  EXPECT_FALSE(MakeFolders(tmp / "file"));
}

}  // namespace
}  // namespace zn
