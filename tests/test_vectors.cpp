// The growable arrays: growth steps, the integer codes they throw, and the
// owning array's stable addresses and deep copies.
#include <gtest/gtest.h>

#include <vector>

#include "common/OwnedBuffer.h"
#include "common/Vectors.h"

namespace {

// Capacity is recorded at each change, so the list is the growth rule itself: one at a time up to
// 8, eight at a time up to 64, then a quarter rounded down, as 125 + 31 = 156.
TEST(RecordVector, GrowsByOneThenEightThenAQuarter) {
  CRecordVector<int> v;
  std::vector<unsigned> seen;
  for (int i = 0; i < 200; i++) {
    const unsigned before = v.Capacity();
    v.Add(i);
    if (v.Capacity() != before)
      seen.push_back(v.Capacity());
  }
  const std::vector<unsigned> expected = {1, 2, 3, 4, 5, 6, 7, 8, 16, 24, 32, 40, 48, 56, 64, 80, 100, 125, 156, 195, 243};
  EXPECT_EQ(expected, seen);
  for (int i = 0; i < 200; i++)
    ASSERT_EQ(i, v[(unsigned)i]);
  // Elements 10 to 14 go and the rest close up in order, so 15 lands at index 10.
  v.Delete(10, 5);
  EXPECT_EQ(195u, v.Size());
  EXPECT_EQ(15, v[10]);
}

struct Big {
  char bytes[4096];
};

TEST(RecordVector, ThrowsItsCodesWhenItCannotGrow) {
  CRecordVector<char> chars;
  try {
    chars.Reserve(0x80000000u);
    FAIL();
  } catch (int code) {
    EXPECT_EQ(1052353, code);
  }
  CRecordVector<Big> bigs;
  try {
    // The count is far below the 2^31 refused above, but at 4096 bytes each it needs 2^32 + 4096
    // bytes, more than 32 bits can count, and that has its own code.
    bigs.Reserve((1u << 20) + 1);
    FAIL();
  } catch (int code) {
    EXPECT_EQ(1052354, code);
  }
}

struct Node {
  int value;
  CObjectVector<Node> children;
};

TEST(ObjectVector, KeepsAddressesAndCopiesDeeply) {
  CObjectVector<Node> v;
  Node &first = v.AddNew();
  first.value = 1;
  first.children.AddNew().value = 11;
  for (int i = 2; i < 100; i++)
    v.AddNew().value = i;
  // The 98 additions since must not have moved the first element.
  EXPECT_EQ(&first, &v[0]);

  CObjectVector<Node> copy(v);
  copy[0].children[0].value = 99;
  EXPECT_EQ(11, v[0].children[0].value);
  EXPECT_NE(&copy[0], &v[0]);
  // The copy holds 1 to 99; dropping the first ten leaves 89, starting at 11.
  copy.Delete(0, 10);
  EXPECT_EQ(89u, copy.Size());
  EXPECT_EQ(11, copy[0].value);
}

TEST(Buffer, CopiesItsBytes) {
  CByteBuffer a;
  a.CopyFrom(reinterpret_cast<const unsigned char *>("abc"), 3);
  CByteBuffer b(a);
  b[0] = 'x';
  EXPECT_EQ('a', a[0]);
  EXPECT_EQ(3u, b.Size());
}

}  // namespace
