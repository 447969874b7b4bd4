// Positional reads of one open file from many threads at once, offsets past
// 4 GiB, the end of the file, and the system's error codes on open; views
// of parts of the file in place.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <random>
#include <thread>
#include <vector>

#include "platform/FileView.h"
#include "platform/PositionalFile.h"
#include "support/TestPaths.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <errno.h>
#include <fcntl.h>
#include <unistd.h>
#endif

using NPlatform::PositionalFile;

namespace {

namespace fs = std::filesystem;

// Each byte names its offset, so a read from the wrong place cannot match.
uint8_t PatternByte(uint64_t o) { return (uint8_t)((o * 2654435761u) >> 13 ^ (o >> 32) * 71); }

// Each test gets a folder of its own, removed afterwards with errors ignored, so that a failed
// clean-up does not fail the test.
class PositionalFileTest : public ::testing::Test {
 protected:
  void SetUp() override { dir = MakeTempDir("positional"); }
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(fs::u8path(dir), ignored);
  }
  std::string WritePattern(const std::string &name, size_t size) {
    // u8path makes the name count as UTF-8 on Windows too, where a plain narrow string would be
    // read in the ANSI code page.
    const fs::path path = fs::u8path(dir) / fs::u8path(name);
    std::vector<char> bytes(size);
    for (size_t i = 0; i < size; i++)
      bytes[i] = (char)PatternByte(i);
    // The stream is a temporary, closed at the end of this statement, so the file is complete
    // before a caller opens it.
    std::ofstream(path, std::ios::binary).write(bytes.data(), (std::streamsize)size);
    return dir + "/" + name;
  }
  std::string dir;
};

TEST_F(PositionalFileTest, ThreadsReadOneFileAtRandomOffsets) {
  const size_t size = 3 * 1024 * 1024 + 517;
  PositionalFile file;
  ASSERT_EQ(0, file.Open(WritePattern("pattern.bin", size).c_str()));
  ASSERT_EQ(size, file.Size());

  std::atomic<int> wrong{0};
  std::vector<std::thread> threads;
  for (unsigned t = 0; t < 8; t++)
    threads.emplace_back([&, t] {
      // Each thread has its own generator with a fixed seed, so the offsets are the same on every
      // run and the threads share nothing but the file and the counter.
      std::mt19937_64 random(t + 1);
      std::vector<uint8_t> buffer(70000);
      for (int i = 0; i < 1500; i++) {
        // Some reads start near or past the end and must come back short.
        const uint64_t offset = random() % (size + 1000);
        const size_t count = (size_t)(random() % buffer.size());
        const int64_t got = file.ReadAt(offset, buffer.data(), count);
        // The comparison with size comes first because size - offset would wrap past the end. At
        // 100 bytes before the end, a count of 500 must give 100.
        const size_t expected = offset >= size ? 0 : std::min<uint64_t>(count, size - offset);
        if (got != (int64_t)expected) {
          // Threads only count mismatches, at most one for each read; the check is made once after
          // the join.
          wrong++;
          continue;
        }
        for (size_t k = 0; k < expected; k++)
          if (buffer[k] != PatternByte(offset + k)) {
            wrong++;
            break;
          }
      }
    });
  for (std::thread &t : threads)
    t.join();
  EXPECT_EQ(0, wrong.load());
}

TEST_F(PositionalFileTest, OffsetsBeyond4GiBAndTheEnd) {
  // Needs more than 32 bits: an offset cut to 32 bits would land at 1 GiB + 123, in the unwritten
  // gap, and not find the text.
  const uint64_t distant = (5ull << 30) + 123;
  const std::string path = dir + "/sparse";
  {
    std::ofstream out(fs::u8path(path), std::ios::binary);
    // Seeking past the end and writing leaves a gap that reads as zeros, and file systems with
    // sparse files need not store it.
    out.seekp((std::streamoff)distant);
    out.write("FAR!", 4);
  }
  PositionalFile file;
  ASSERT_EQ(0, file.Open(path.c_str()));
  EXPECT_EQ(distant + 4, file.Size());
  char buffer[16] = {};
  // Sixteen bytes are asked for and four remain, so a short count is the normal answer near the
  // end.
  EXPECT_EQ(4, file.ReadAt(distant, buffer, sizeof buffer));
  EXPECT_EQ(std::string("FAR!"), std::string(buffer, 4));
  EXPECT_EQ(2, file.ReadAt(distant + 2, buffer, 2));
  EXPECT_EQ(std::string("R!"), std::string(buffer, 2));
  EXPECT_EQ(0, file.ReadAt(distant + 4, buffer, sizeof buffer));
  // At the largest offset, adding the count would overflow; the answer must still be end of file,
  // not an error.
  EXPECT_EQ(0, file.ReadAt(~0ull, buffer, sizeof buffer));
  EXPECT_EQ(0, file.ReadAt(0, buffer, 0));
  NPlatform::FileView view;
  ASSERT_TRUE(view.Map(file, distant + 1, 3));
  EXPECT_EQ(std::string("AR!"), std::string((const char *)view.Data(), 3));
}

// The system's own copy gives the bytes of the range, stops at the end,
// and leaves outputs it cannot write to for the caller's own writes.
TEST_F(PositionalFileTest, SendsARangeToADescriptor) {
  const size_t size = (3 << 20) + 77;
  const std::string path = WritePattern("send", size);
  PositionalFile file;
  ASSERT_EQ(0, file.Open(path.c_str()));
#ifdef _WIN32
  EXPECT_EQ(PositionalFile::kCannotSend, file.SendTo(0, 10, 1));
#else
  const std::string target = dir + "/sent";
  const int out = open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  ASSERT_GE(out, 0);
  // Two MiB from offset 1000, so the source range starts off any page boundary.
  EXPECT_EQ(2 << 20, file.SendTo(1000, 2 << 20, out));
  EXPECT_EQ(10, file.SendTo(size - 10, 100, out));
  EXPECT_EQ(0, file.SendTo(size, 5, out));
  // Offset plus count wraps around to 3 here, so a check of the sum alone would take the range for
  // one at the start of the file.
  EXPECT_EQ(0, file.SendTo(~0ull - 1, 5, out));
  close(out);
  std::ifstream in(fs::u8path(target), std::ios::binary);
  std::vector<char> sent((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_EQ((size_t)(2 << 20) + 10, sent.size());
  for (size_t i = 0; i < sent.size(); i++) {
    // The target holds two ranges back to back. Byte 0 came from offset 1000, and byte 2097152,
    // the first of the second range, from size - 10.
    const uint64_t from = i < (2u << 20) ? 1000 + i : size - 10 + (i - (2u << 20));
    ASSERT_EQ((char)PatternByte(from), sent[i]) << "byte " << i;
  }
  const int appending = open(target.c_str(), O_WRONLY | O_APPEND);
  ASSERT_GE(appending, 0);
  // kCannotSend is kept apart from -1: it tells the caller to write the bytes itself, while -1 is
  // a real failure with its code in the last argument.
  EXPECT_EQ(PositionalFile::kCannotSend, file.SendTo(0, 10, appending));
  close(appending);
  int error = 0;
  EXPECT_EQ(-1, file.SendTo(0, 10, -1, &error));
  EXPECT_EQ(EBADF, error);
#endif
}

TEST_F(PositionalFileTest, OpensUtf8PathsAndSharesWithReaders) {
  // Mixes UTF-8 sequences of two, three and four bytes with a space.
  const std::string name = "d\xC3\xA9j\xC3\xA0 \xE6\x97\xA5\xF0\x9F\x98\x80.iso";
  const std::string path = WritePattern(name, 5000);
  PositionalFile first, second;
  ASSERT_EQ(0, first.Open(path.c_str()));
  // The second open must succeed while the first is still held, and closing it below must not
  // disturb the first.
  ASSERT_EQ(0, second.Open(path.c_str()));
  uint8_t byte = 0;
  EXPECT_EQ(1, second.ReadAt(4999, &byte, 1));
  EXPECT_EQ(PatternByte(4999), byte);
  second.Close();
  EXPECT_FALSE(second.IsOpen());
  EXPECT_EQ(0u, second.Size());
  EXPECT_TRUE(first.IsOpen());
}

// Views at offsets the system cannot map at, up to the last byte, and
// ranges that do not lie in the file.
TEST_F(PositionalFileTest, ViewsShowTheBytesOfTheirRange) {
  const size_t size = 300000;
  PositionalFile file;
  ASSERT_EQ(0, file.Open(WritePattern("view.bin", size).c_str()));
  // Windows maps only at multiples of 65536 and POSIX at multiples of the page size. So {65535, 2}
  // straddles such a boundary, {65536, 70000} starts on one, and offset 1 fits neither system.
  const struct {
    uint64_t offset;
    size_t length;
  } ranges[] = {{0, size}, {1, 100}, {65535, 2}, {65536, 70000}, {size - 1, 1}, {123457, size - 123457}};
  for (const auto &r : ranges) {
    NPlatform::FileView view;
    ASSERT_TRUE(view.Map(file, r.offset, r.length)) << r.offset;
    ASSERT_EQ(r.length, view.Size());
    size_t wrong = 0;
    for (size_t i = 0; i < r.length; i++)
      wrong += view.Data()[i] != PatternByte(r.offset + i);
    EXPECT_EQ(0u, wrong) << r.offset;
  }
  NPlatform::FileView view;
  // Ten bytes remain and eleven are asked for. Unlike ReadAt, Map refuses such a range rather than
  // shortening it.
  EXPECT_FALSE(view.Map(file, size - 10, 11));
  EXPECT_FALSE(view.Map(file, size + 1, 1));
  EXPECT_FALSE(view.Map(file, 0, 0));
  // After refused calls the view holds no data.
  EXPECT_EQ(nullptr, view.Data());
  PositionalFile closed;
  EXPECT_FALSE(view.Map(closed, 0, 1));
}

TEST_F(PositionalFileTest, OpenFailuresGiveTheSystemsCode) {
#ifdef _WIN32
  // Windows tells an absent file from an absent folder; POSIX has ENOENT for both.
  const int missing = ERROR_FILE_NOT_FOUND, noFolder = ERROR_PATH_NOT_FOUND, folder = ERROR_ACCESS_DENIED;
#else
  // A POSIX open for reading succeeds on a folder, so EISDIR does not come from a plain open call.
  const int missing = ENOENT, noFolder = ENOENT, folder = EISDIR;
#endif
  struct Case {
    std::string path;
    int error;
  } cases[] = {
      {dir + "/missing.iso", missing},
      {dir + "/no/such/folder/x.iso", noFolder},
      {dir, folder},
  };
  for (const Case &c : cases) {
    PositionalFile file;
    EXPECT_EQ(c.error, file.Open(c.path.c_str())) << c.path;
    EXPECT_FALSE(file.IsOpen()) << c.path;
    EXPECT_FALSE(NPlatform::ErrorText(c.error).empty());
  }
}

}  // namespace
