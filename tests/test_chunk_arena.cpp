// Chunks of growing tables: ordinary allocations until the arena's budget
// is spent, then cut from huge-page regions that go back once all their
// chunks have; the tables built on them keep every value through growth
// and truncation.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "common/ChunkArena.h"
#include "disc/ChunkedTable.h"
#include "platform/HugeRegion.h"

namespace {

using NCommon::ChunkArena;

bool SystemGivesRegions() {
  void *const r = NPlatform::AllocateHugeRegion();
  NPlatform::FreeHugeRegion(r);
  return r != nullptr;
}

TEST(ChunkArena, RegionsOnlyPastTheBudgetAndBackWhenEmpty) {
  const size_t kChunk = 40000;
  ChunkArena arena(3 * kChunk);
  std::vector<uint8_t *> chunks;
  for (int i = 0; i < 3; i++)
    chunks.push_back(static_cast<uint8_t *>(arena.Allocate(kChunk)));
  EXPECT_EQ(0u, arena.Regions()) << "a small table pays no region";
  // Enough for three regions; each chunk holds its own number.
  for (size_t i = 3; i < 3 + 3 * (NPlatform::kHugeRegionSize / kChunk); i++)
    chunks.push_back(static_cast<uint8_t *>(arena.Allocate(kChunk)));
  for (size_t i = 0; i < chunks.size(); i++)
    std::memset(chunks[i], (int)(i & 0xFF), kChunk);
  std::vector<uint8_t *> sorted = chunks;
  std::sort(sorted.begin(), sorted.end());
  for (size_t i = 1; i < sorted.size(); i++)
    ASSERT_LE(sorted[i - 1] + kChunk, sorted[i]) << "chunks overlap";
  for (size_t i = 0; i < chunks.size(); i++)
    ASSERT_TRUE(chunks[i][0] == (uint8_t)i && chunks[i][kChunk - 1] == (uint8_t)i) << "chunk " << i;
  if (!SystemGivesRegions()) {
    EXPECT_EQ(0u, arena.Regions());
    return;
  }
  EXPECT_EQ(3u, arena.Regions());
  for (size_t i = 3; i < chunks.size(); i++)
    EXPECT_EQ(0u, (uintptr_t)chunks[i] % 64) << "chunk " << i;
  // Released from the middle out: a region stays while any chunk of it does.
  const size_t regionsBefore = arena.Regions();
  for (size_t i = chunks.size() / 2; i < chunks.size(); i++)
    arena.Release(chunks[i], kChunk);
  EXPECT_LT(arena.Regions(), regionsBefore);
  EXPECT_GE(arena.Regions(), 1u);
  for (size_t i = 0; i < chunks.size() / 2; i++)
    ASSERT_EQ((uint8_t)i, chunks[i][kChunk / 2]) << "a kept chunk lost its bytes";
  for (size_t i = 0; i < chunks.size() / 2; i++)
    arena.Release(chunks[i], kChunk);
  EXPECT_EQ(0u, arena.Regions());
  // Cleared, it starts over as new: the budget first, then one region.
  arena.Clear();
  for (size_t i = 0; i < 3 + NPlatform::kHugeRegionSize / kChunk; i++)
    std::memset(arena.Allocate(kChunk), 1, kChunk);
  EXPECT_EQ(1u, arena.Regions());
}

struct Record {
  uint64_t a = 7;
  uint32_t b = 9;
};

TEST(ChunkArena, TablesKeepTheirValuesAcrossRegions) {
  ChunkArena arena(64 * 1024);
  disc::ChunkedTable<Record, 8> table(arena);
  disc::ChunkedTable<uint32_t, 12> other(arena);  // interleaved in the same regions
  const size_t n = 300000;
  for (size_t i = 0; i < n; i++) {
    Record &r = table.emplace_back();
    ASSERT_TRUE(r.a == 7 && r.b == 9) << "as Record() makes it, at " << i;
    r.a = i;
    other.push_back((uint32_t)(i * 3));
  }
  table.truncate(1000);
  EXPECT_EQ(1000u, table.size());
  for (size_t i = 0; i < n; i++)
    ASSERT_EQ(i * 3, other[i]);
  for (size_t i = 0; i < 1000; i++)
    ASSERT_EQ(i, table[i].a);
  EXPECT_EQ(7u, table.emplace_back().a) << "regrown past a truncation";
}

}  // namespace
