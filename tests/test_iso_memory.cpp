// Memory running out while the volume is scanned: every allocation of an
// open, failed in turn, gives S_FALSE and a cleared reader, and leaks
// nothing.
#include <gtest/gtest.h>

#include <cstdlib>
#include <new>

#include "support/IsoImageBuilder.h"
#include "support/IsoReaderHarness.h"

namespace {

// Allocations left before one fails; negative: none fails.
long g_allocationsLeft = -1;
long g_allocations = 0;

void *Allocate(size_t n) {
  if (g_allocationsLeft == 0) {
    g_allocationsLeft = -1;
    throw std::bad_alloc();
  }
  if (g_allocationsLeft > 0)
    g_allocationsLeft--;
  g_allocations++;
  if (void *p = std::malloc(n ? n : 1))
    return p;
  throw std::bad_alloc();
}

}  // namespace

void *operator new(size_t n) { return Allocate(n); }
void *operator new[](size_t n) { return Allocate(n); }
void operator delete(void *p) noexcept { std::free(p); }
void operator delete[](void *p) noexcept { std::free(p); }
void operator delete(void *p, size_t) noexcept { std::free(p); }
void operator delete[](void *p, size_t) noexcept { std::free(p); }

namespace {

using namespace iso_test;

TEST(IsoMemory, EveryAllocationOfAnOpenMayFail) {
  Options o;
  o.joliet = true;
  o.boot = true;
  o.bootData = std::string(2048, 'B');
  const std::vector<uint8_t> image =
      BuildImage(Node::Dir("", {Node::File("A.TXT;1", "a"), Node::Dir("D", {Node::File("B.TXT;1", "b")})}), o).bytes;
  long needed;
  {
    MemoryReader m(image);
    const long before = g_allocations;
    ASSERT_EQ(S_OK, m.Open());
    needed = g_allocations - before;
  }
  ASSERT_GT(needed, 5);
  for (long k = 0; k < needed; k++) {
    MemoryReader m(image);
    g_allocationsLeft = k;
    const HRESULT result = m.Open();
    g_allocationsLeft = -1;
    EXPECT_EQ(S_FALSE, result) << "allocation " << k;
    EXPECT_TRUE(m.reader.VolumeDescriptors.IsEmpty() && m.reader.RootDir.Children.IsEmpty() &&
                !m.reader.BootRecordSeen)
        << "allocation " << k;
  }
}

}  // namespace
