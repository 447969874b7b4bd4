// The location map: its edge cases, and agreement with an ordered map over
// key sets shaped like the block numbers it files (runs, strides, extremes).
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <random>

#include "Udf/Map32.h"
#include "Udf/UdfLocationMap.h"

using NArchive::NUdf::CLocationMap;
using NArchive::NUdf::CMap32;

namespace {

size_t Count(const CMap32 &m) {
  size_t n = 0;
  // Every key lives in exactly one leaf slot, but a lone node holds its key twice.
  if (m.Nodes.Size() == 1 && m.Nodes[0].Len == 32)
    return 1;
  for (const CMap32::CNode &node : m.Nodes)
    n += node.IsLeaf[0] + node.IsLeaf[1];
  return n;
}
size_t Count(const CLocationMap &m) { return m.Count(); }

TEST(Map32, SmallMaps) {
  CMap32 m;
  UInt32 v = 0;
  EXPECT_FALSE(m.Find(5, v));
  EXPECT_EQ(0xFFFFFFFFu, v);

  EXPECT_FALSE(m.Set(5, 50));
  // One key: another key misses but still delivers the stored value.
  EXPECT_FALSE(m.Find(6, v));
  EXPECT_EQ(50u, v);
  EXPECT_TRUE(m.Find(5, v));
  EXPECT_EQ(50u, v);

  EXPECT_FALSE(m.Set(7, 70));
  EXPECT_EQ(1u, m.Nodes.Size());  // the lone node branches in place
  EXPECT_FALSE(m.Set(4, 40));
  EXPECT_EQ(2u, m.Nodes.Size());
  const UInt32 keys[] = {5, 7, 4};
  for (UInt32 k : keys) {
    EXPECT_TRUE(m.Find(k, v)) << k;
    EXPECT_EQ(k * 10, v);
  }
  EXPECT_FALSE(m.Find(6, v));
  EXPECT_TRUE(m.Set(7, 71));
  EXPECT_TRUE(m.Find(7, v));
  EXPECT_EQ(71u, v);
  EXPECT_EQ(2u, m.Nodes.Size());
}

TEST(Map32, ExtremeKeysAndValues) {
  CMap32 m;
  EXPECT_FALSE(m.Set(0, 0xFFFFFFFF));
  EXPECT_FALSE(m.Set(0xFFFFFFFF, 0));
  EXPECT_FALSE(m.Set(0x80000000, 1));
  EXPECT_FALSE(m.Set(0x7FFFFFFF, 2));
  UInt32 v;
  EXPECT_TRUE(m.Find(0, v));
  EXPECT_EQ(0xFFFFFFFFu, v);
  EXPECT_TRUE(m.Find(0xFFFFFFFF, v));
  EXPECT_EQ(0u, v);
  EXPECT_TRUE(m.Find(0x80000000, v));
  EXPECT_EQ(1u, v);
  EXPECT_TRUE(m.Find(0x7FFFFFFF, v));
  EXPECT_EQ(2u, v);
  EXPECT_FALSE(m.Find(1, v));
}

// Every insertion of a new key adds at most one node, a replacement none,
// and the map answers like std::map throughout.
TEST(Map32, AgreesWithOrderedMap) {
  std::mt19937 random(12345);
  const struct {
    const char *shape;
    std::function<UInt32(unsigned)> key;
  } shapes[] = {
      {"consecutive", [](unsigned i) { return i; }},
      {"descending", [](unsigned i) { return 0xFFFFFFFFu - i; }},
      {"stride 37", [](unsigned i) { return 1000 + i * 37; }},
      {"powers and neighbours", [](unsigned i) { return (1u << (i % 32)) + (i / 32) - 1; }},
      {"random", [&random](unsigned) { return (UInt32)random(); }},
      {"random small", [&random](unsigned) { return (UInt32)random() % 3000; }},
  };
  for (const auto &shape : shapes) {
    CMap32 m;
    std::map<UInt32, UInt32> reference;
    for (unsigned i = 0; i < 4000; i++) {
      const UInt32 key = shape.key(i);
      const UInt32 value = i * 2654435761u;
      const unsigned nodesBefore = m.Nodes.Size();
      const bool present = reference.count(key) != 0;
      ASSERT_EQ(present, m.Set(key, value)) << shape.shape << " key " << key;
      ASSERT_LE(m.Nodes.Size(), nodesBefore + (present ? 0 : 1)) << shape.shape;
      reference[key] = value;
    }
    for (const auto &kv : reference) {
      UInt32 v = 0;
      ASSERT_TRUE(m.Find(kv.first, v)) << shape.shape << " key " << kv.first;
      ASSERT_EQ(kv.second, v);
    }
    for (unsigned i = 0; i < 2000; i++) {
      const UInt32 probe = (UInt32)random();
      UInt32 v;
      ASSERT_EQ(reference.count(probe) != 0, m.Find(probe, v)) << shape.shape << " probe " << probe;
    }
  }
}

// A map filed as the reader files entries, on the shapes of keys above:
// FindOrSet leaves a present key alone, and Set later replaces the value of
// a key inserted before others. CMap32 and CLocationMap answer alike.
template <class Map>
void CheckFilingAgainstReference(const std::function<void(Map &)> &prepare, const std::string &mapName) {
  const struct {
    const char *shape;
    std::function<UInt32(unsigned)> key;
    unsigned insertsBetween;  // keys inserted between an insertion and its second Set
  } shapes[] = {
      {"consecutive", [](unsigned i) { return i; }, 0},
      {"consecutive, others between", [](unsigned i) { return i; }, 3},
      {"descending", [](unsigned i) { return 0xFFFFFFFFu - i * 3; }, 1},
      {"stride 37", [](unsigned i) { return 1000 + i * 37; }, 0},
      {"powers and neighbours", [](unsigned i) { return (1u << (i % 32)) + (i / 32) - 1; }, 2},
      {"repeating", [](unsigned i) { return (i * 7919u) % 500; }, 1},
  };
  for (const auto &shape : shapes) {
    Map m;
    prepare(m);
    std::map<UInt32, UInt32> reference;
    unsigned next = 0;
    for (unsigned round = 0; round < 1500; round++) {
      const UInt32 key = shape.key(next++);
      UInt32 found = 0x12345678;
      const bool present = reference.count(key) != 0;
      ASSERT_EQ(present, m.FindOrSet(key, 0xFFFFFFFF, found)) << shape.shape << " key " << key;
      if (present) {
        ASSERT_EQ(reference[key], found) << shape.shape << " key " << key;
        continue;
      }
      reference[key] = 0xFFFFFFFF;
      for (unsigned k = 0; k < shape.insertsBetween; k++) {
        const UInt32 other = shape.key(next++);
        ASSERT_EQ(reference.count(other) != 0, m.Set(other, other ^ 1)) << shape.shape << " key " << other;
        reference[other] = other ^ 1;
      }
      ASSERT_TRUE(m.Set(key, round)) << mapName << " " << shape.shape << " key " << key;
      reference[key] = round;
    }
    for (const auto &kv : reference) {
      UInt32 v = 0;
      ASSERT_TRUE(m.FindOrSet(kv.first, 0x12345678, v)) << mapName << " " << shape.shape << " key " << kv.first;
      ASSERT_EQ(kv.second, v) << mapName << " " << shape.shape << " key " << kv.first;
    }
    ASSERT_EQ(reference.size(), Count(m)) << mapName << " " << shape.shape;
  }
}

TEST(Map32, FilingAgreesWithAnOrderedMap) {
  CheckFilingAgainstReference<CMap32>([](CMap32 &) {}, "trie");
  // The lone first node keeps its key in both slots, as Set leaves it.
  CMap32 lone;
  UInt32 found;
  EXPECT_FALSE(lone.FindOrSet(9, 1, found));
  EXPECT_TRUE(lone.Set(9, 2));
  EXPECT_EQ(2u, lone.Nodes[0].Values[0]);
  EXPECT_EQ(2u, lone.Nodes[0].Values[1]);
  EXPECT_TRUE(lone.FindOrSet(9, 3, found));
  EXPECT_EQ(2u, found);
}

// Keys in the table, at its last slot, and beyond it (in the trie) answer
// alike; 0xFFFFFFFF is a value like any other.
TEST(LocationMap, FilingAgreesWithAnOrderedMap) {
  for (const UInt32 range : {0u, 1u, 1000u, 1024u, 5000u, 0xFFFFFFFFu})
    CheckFilingAgainstReference<CLocationMap>([range](CLocationMap &m) { m.SetRange(range); },
                                              "range " + std::to_string(range));
  CLocationMap edges;
  edges.SetRange(2048);
  UInt32 found;
  for (const UInt32 key : {0u, 1023u, 1024u, 2047u, 2048u, 0xFFFFFFFFu})
    EXPECT_FALSE(edges.FindOrSet(key, 0xFFFFFFFF, found)) << key;
  for (const UInt32 key : {0u, 1023u, 1024u, 2047u, 2048u, 0xFFFFFFFFu}) {
    EXPECT_TRUE(edges.FindOrSet(key, 7, found)) << key;
    EXPECT_EQ(0xFFFFFFFFu, found) << key;
  }
  EXPECT_EQ(6u, edges.Count());
}

}  // namespace
