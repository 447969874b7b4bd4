// The image registry seen from a host: one record per path spelling,
// reference counted, and the UDF reader tried before ISO 9660.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "dvd_image.h"

namespace {

std::string Image(const char *name) { return std::string(DVD_TEST_IMAGE_DIR) + "/" + name; }

// The UDF adapter answers the descriptor call without touching the record.
bool ServedByUdf(dvd_image_t *image) {
  // The fill pattern is what gives the reader away: success with 0x5A still in both fields means
  // nothing was written there. An ISO 9660 image would have overwritten them.
  ISOVolumeDiscriptor d;
  std::memset(&d, 0x5A, sizeof d);
  const int r = dvd_image_GetVolumeDescriptor(image, &d);
  return r == 1 && d.VolumeFlags == 0x5A && d.JolietFlag == 0x5A5A5A5A;
}

// Both lifecycle images have two entries in their root. A failed ASSERT here leaves only this
// helper, and the calling test goes on to its closes.
void ExpectUsable(dvd_image_t *image) {
  dvd_dir_t *root = dvd_image_GetRootDir(image);
  ASSERT_NE(nullptr, root);
  EXPECT_EQ(2, dvd_image_GetDirChildCount(root));
  dvd_image_CloseDir(root);
}

TEST(Registry, SamePathSharesOneImageUntilTheLastClose) {
  const std::string path = Image("lifecycle.iso");
  dvd_image_t *a = dvd_image_OpenA(path.c_str());
  ASSERT_NE(nullptr, a);
  dvd_image_t *b = dvd_image_OpenA(path.c_str());
  // Sharing shows as the same pointer, and each open still needs its own close.
  EXPECT_EQ(a, b);
  dvd_image_Close(a);
  ExpectUsable(b);
  dvd_image_Close(b);

  // After the last close the path must open afresh. The new handle is not compared with the old
  // one, since an address may be reused.
  dvd_image_t *c = dvd_image_OpenA(path.c_str());
  ASSERT_NE(nullptr, c);
  ExpectUsable(c);
  dvd_image_Close(c);
}

TEST(Registry, EachSpellingOfAPathIsItsOwnImage) {
  const std::string path = Image("lifecycle.iso");
  // "/./" leads to the same file but makes a different string, so the two opens must not share a
  // record.
  const std::string other = std::string(DVD_TEST_IMAGE_DIR) + "/./lifecycle.iso";
  dvd_image_t *a = dvd_image_OpenA(path.c_str());
  dvd_image_t *b = dvd_image_OpenA(other.c_str());
  ASSERT_NE(nullptr, a);
  ASSERT_NE(nullptr, b);
  EXPECT_NE(a, b);
  dvd_image_Close(a);
  ExpectUsable(b);
  dvd_image_Close(b);
}

TEST(Registry, UdfIsTriedFirst) {
  dvd_image_t *udf = dvd_image_OpenA(Image("lifecycle-udf.iso").c_str());
  ASSERT_NE(nullptr, udf);
  EXPECT_TRUE(ServedByUdf(udf));
  ExpectUsable(udf);
  dvd_image_Close(udf);

  dvd_image_t *iso = dvd_image_OpenA(Image("lifecycle.iso").c_str());
  ASSERT_NE(nullptr, iso);
  EXPECT_FALSE(ServedByUdf(iso));
  dvd_image_Close(iso);
}

}  // namespace
