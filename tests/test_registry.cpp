// Opening and closing through the registry, for files that no adapter
// takes: every failed open leaves nothing behind.
#include <gtest/gtest.h>

#include <fstream>

#include "exports/ImageRegistry.h"
#include "dvd_image.h"
#include "support/TestPaths.h"

namespace {

TEST(Registry, OpensThatFailLeaveNoEntry) {
  const std::string dir = MakeTempDir("registry");
  const std::string randomFile = dir + "/random.bin";
  {
    // The inner scope closes the stream, which flushes the file before anything opens it. The
    // product is unsigned and wraps by definition, so each run writes the same 100000 bytes.
    std::ofstream out(randomFile, std::ios::binary);
    for (int i = 0; i < 100000; i++)
      out.put((char)(i * 2654435761u >> 13));
  }
  const std::string empty = dir + "/empty.iso";
  std::ofstream(empty).close();
  // A null path can't stand in this list, because a std::string must not be built from nullptr; it
  // gets its own check after the loop.
  const std::string paths[] = {dir + "/missing.iso", dir, randomFile, empty, "", std::string(300, 'x')};
  for (const std::string &p : paths) {
    EXPECT_EQ(nullptr, dvd_image_OpenA(p.c_str())) << p;
    // Checked after each open, so a leftover entry is reported against the path that first left
    // it.
    EXPECT_EQ(0u, ImageRegistry::Instance().Size()) << p;
  }
  EXPECT_EQ(nullptr, dvd_image_OpenA(nullptr));
}

TEST(Registry, NullHandlesGetFailureValues) {
  char label[8] = {};
  dvd_image_GetVolume(nullptr, label, 8);
  dvd_image_Close(nullptr);
  dvd_image_CloseDir(nullptr);
  dvd_image_CloseFile(nullptr);
  EXPECT_EQ(nullptr, dvd_image_GetRootDir(nullptr));
  EXPECT_EQ(nullptr, dvd_image_OpenDir(nullptr, "a"));
  EXPECT_EQ(nullptr, dvd_image_OpenFile(nullptr, "a"));
  EXPECT_EQ(0, dvd_image_ReadFile(nullptr, label, 8));
  EXPECT_EQ(0, dvd_image_Seek(nullptr, 5, 0));
  EXPECT_EQ(0, dvd_image_GetFileSize(nullptr));
  // The count fails with -1, which stays distinct from a count of 0.
  EXPECT_EQ(-1, dvd_image_GetDirChildCount(nullptr));
  EXPECT_EQ(0, dvd_image_IsDir(nullptr));
  // Both outputs start at 7, so finding 7 in kind afterwards shows that the failed call did not
  // write to it.
  int kind = 7, hidden = 7;
  EXPECT_EQ(0, dvd_image_GetChild(nullptr, 0, label, 8, &kind, &hidden));
  EXPECT_EQ(7, kind);
  EXPECT_EQ(0u, dvd_image_GetFileDate(nullptr).dwLowDateTime);
  EXPECT_EQ(0u, dvd_image_GetDirDate(nullptr).dwHighDateTime);
  EXPECT_EQ(0, dvd_image_IsoCanBoot(nullptr));
  EXPECT_EQ(0, dvd_image_GetBootImageSize(nullptr));
  EXPECT_EQ(0, dvd_image_GetBootImage(nullptr, nullptr));
  ISOVolumeDiscriptor d;
  EXPECT_EQ(0, dvd_image_GetVolumeDescriptor(nullptr, &d));
}

}  // namespace
