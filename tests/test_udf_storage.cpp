// The reader's stores: identifier bytes side by side across the ends of
// their blocks, and entries that keep their places while the arrays grow.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Udf/StableVector.h"
#include "Udf/UdfRecords.h"
#include "Udf/UdfNameStore.h"

using NArchive::NUdf::CItem;
using NArchive::NUdf::CNameStore;
using NArchive::NUdf::CStableVector;

namespace {

// Names of each length fill blocks to their ends and go on in new ones;
// every copy keeps its bytes however many come after it.
TEST(UdfNameStore, CopiesKeepTheirBytesAcrossBlocks) {
  const size_t lengths[] = {0, 1, 2, 37, 254, 255, CNameStore::kBlockSize - 1, CNameStore::kBlockSize};
  for (const size_t length : lengths) {
    CNameStore store;
    std::vector<std::vector<Byte>> names;
    std::vector<const Byte *> copies;
    const size_t count = length == 0 ? 10 : 3 * CNameStore::kBlockSize / length + 3;
    for (size_t i = 0; i < count; i++) {
      std::vector<Byte> name(length);
      for (size_t k = 0; k < length; k++)
        name[k] = (Byte)(i * 31 + k * 7 + 1);
      copies.push_back(store.Add(name.data(), name.size()));
      names.push_back(name);
    }
    for (size_t i = 0; i < count; i++) {
      if (length == 0)
        continue;
      ASSERT_NE(nullptr, copies[i]) << length << " #" << i;
      ASSERT_EQ(0, std::memcmp(names[i].data(), copies[i], length)) << length << " #" << i;
    }
    store.Clear();
    const Byte again[] = {8, 'a'};
    ASSERT_EQ(0, std::memcmp(again, store.Add(again, sizeof again), sizeof again)) << length;
  }
}

// References taken before the array grows past several blocks still name
// the same objects, and each new object starts as made by default.
TEST(UdfStableVector, ObjectsStayWhereTheyWereMade) {
  for (const unsigned count : {1u, 255u, 256u, 257u, 1000u}) {
    CStableVector<CItem> items;
    std::vector<CItem *> places;
    for (unsigned i = 0; i < count; i++) {
      CItem &item = items.AddNew();
      EXPECT_EQ(0u, item.Size) << count << " #" << i;
      EXPECT_EQ(0u, item.SubFiles.Size()) << count << " #" << i;
      item.Size = i + 1;
      item.SubFiles.Add((Int32)i);
      places.push_back(&item);
    }
    ASSERT_EQ(count, items.Size());
    for (unsigned i = 0; i < count; i++) {
      ASSERT_EQ(places[i], &items[i]) << count << " #" << i;
      ASSERT_EQ(i + 1, items[i].Size) << count << " #" << i;
      ASSERT_EQ((Int32)i, items[i].SubFiles[0]) << count << " #" << i;
    }
    EXPECT_EQ(places.back(), &items.Back());
    items.Clear();
    EXPECT_TRUE(items.IsEmpty());
    EXPECT_EQ(0u, items.AddNew().Size) << count;
  }
}

}  // namespace
