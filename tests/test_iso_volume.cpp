// The volume scan and the directory tree: which descriptor is the main
// one, what the tree holds, and what Open answers for each kind of fault.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "support/IsoImageBuilder.h"
#include "support/IsoReaderHarness.h"

using namespace NArchive::NIso;
using namespace iso_test;

namespace {

// The tests index into this tree by position and length: child 0 is a five-byte file, child 1 a
// directory with two files, child 2 a directory with none. Reordering the nodes or changing their
// contents breaks those expectations, and the fault table looks up records by these same paths.
Node SmallTree() {
  return Node::Dir("", {Node::File("README.TXT;1", "hello"),
                        Node::Dir("DIR", {Node::File("A.TXT;1", "a"), Node::File("B.TXT;1", "bb")}),
                        Node::Dir("EMPTY")});
}

// Names come back in the order the reader stored the children, so comparing the result checks
// order as well as content. The flag only selects which getter decodes the identifier; a Joliet
// tree needs it set to compare with plain text.
std::vector<std::string> ChildNames(const CDir &d, bool joliet = false) {
  std::vector<std::string> names;
  for (unsigned i = 0; i < d.Children.Size(); i++)
    names.push_back(joliet ? d.Children[i].GetJolietName() : d.Children[i].GetRawName());
  return names;
}

// The cast comes before the multiplication, so the product is formed in size_t. With 2048-byte
// blocks, block 16 and offset 156 give 32768 + 156 = 32924.
size_t At(uint32_t lba, size_t offset = 0) { return (size_t)lba * kBlock + offset; }

// Only the target may lie past the end: the image then grows with zeros until the whole target
// block fits. The source block must already exist. Growing can move the buffer, so callers must
// not keep pointers into it across a call.
void CopyBlock(std::vector<uint8_t> &b, uint32_t from, uint32_t to) {
  if (b.size() < At(to + 1))
    b.resize(At(to + 1), 0);
  // The addresses are taken after the resize, which may have reallocated the vector.
  std::memmove(&b[At(to)], &b[At(from)], kBlock);
}

// Failure is not part of this check, because it has to outlive the clearing: the fault tests read
// it after a refused open.
bool Cleared(const CVolumeReader &r) {
  return r.VolumeDescriptors.IsEmpty() && r.RootDir.Children.IsEmpty() && r.BootCatalogEntries.IsEmpty() &&
         !r.BootRecordSeen;
}

TEST(IsoVolume, PrimaryOnlyIsTheMainDescriptor) {
  const Built built = BuildImage(SmallTree());
  MemoryReader m(built.bytes);
  ASSERT_EQ(S_OK, m.Open());
  const CVolumeReader &r = m.reader;
  EXPECT_EQ(0, r.MainDescriptorIndex);
  EXPECT_FALSE(r.IsJoliet());
  EXPECT_EQ(1u, r.VolumeDescriptors.Size());
  EXPECT_EQ(built.bytes.size(), r.ImageSize);
  EXPECT_EQ(built.rootLba, r.RootDir.ExtentLocation);
  EXPECT_TRUE(r.RootDir.IsDir());
  // The self and parent records stand in the directory on disk but must not show up as children,
  // so three names are the whole list.
  EXPECT_EQ((std::vector<std::string>{"README.TXT;1", "DIR", "EMPTY"}), ChildNames(r.RootDir));
  EXPECT_EQ((std::vector<std::string>{"A.TXT;1", "B.TXT;1"}), ChildNames(r.RootDir.Children[1]));
  EXPECT_TRUE(r.RootDir.Children[2].Children.IsEmpty());
  EXPECT_TRUE(r.RootDir.Children[0].Children.IsEmpty());
  EXPECT_EQ(5u, r.RootDir.Children[0].DataLength);
  EXPECT_FALSE(r.BootRecordSeen);
}

TEST(IsoVolume, JolietDescriptorIsTheMainOneAndItsTreeIsRead) {
  Options o;
  o.joliet = true;
  const Built built = BuildImage(SmallTree(), o);
  MemoryReader m(built.bytes);
  ASSERT_EQ(S_OK, m.Open());
  // Descriptors are numbered in the order they are stored, so the primary is 0 and the Joliet one
  // after it is 1.
  EXPECT_EQ(1, m.reader.MainDescriptorIndex);
  EXPECT_TRUE(m.reader.IsJoliet());
  EXPECT_EQ(built.rootLba, m.reader.RootDir.ExtentLocation);
  EXPECT_EQ((std::vector<std::string>{"README.TXT;1", "DIR", "EMPTY"}), ChildNames(m.reader.RootDir, true));
  // Element 0 stays the primary, with its escape sequences zero.
  const CVolumeDescriptor &primary = m.reader.VolumeDescriptors[0];
  EXPECT_EQ(0, primary.EscapeSequences[0]);
  EXPECT_EQ(0, std::memcmp(primary.VolumeId, "TEST_VOLUME ", 12));
}

TEST(IsoVolume, ThePrimaryTreeIsReadWhenAskedForBesideAJolietOne) {
  Options o;
  o.joliet = true;
  o.boot = true;
  o.bootData = "boot";
  const Built built = BuildImage(SmallTree(), o);
  MemoryReader m(built.bytes);
  COpenOptions primary;
  // Without this option the same image would open on its Joliet tree, as the test above shows.
  primary.Tree = ETreeSource::Primary;
  ASSERT_EQ(S_OK, m.Open(primary));
  EXPECT_EQ(0, m.reader.MainDescriptorIndex);
  EXPECT_FALSE(m.reader.IsJoliet());
  EXPECT_EQ(2u, m.reader.VolumeDescriptors.Size());
  EXPECT_EQ(m.reader.VolumeDescriptors[0].RootDirRecord.ExtentLocation, m.reader.RootDir.ExtentLocation);
  // In an image built with Joliet, rootLba is the root of the Joliet tree. The inequality
  // therefore proves that the other tree was read, which the names alone could not show, since
  // both trees hold the same files.
  EXPECT_NE(built.rootLba, m.reader.RootDir.ExtentLocation);
  EXPECT_EQ((std::vector<std::string>{"README.TXT;1", "DIR", "EMPTY"}), ChildNames(m.reader.RootDir));
  EXPECT_EQ((std::vector<std::string>{"A.TXT;1", "B.TXT;1"}), ChildNames(m.reader.RootDir.Children[1]));
  UInt32 catalog = 0;
  // The boot catalog has to be found and read whichever tree was asked for.
  ASSERT_TRUE(m.reader.GetBootCatalogBlock(catalog));
  EXPECT_EQ(built.catalogLba, catalog);
  EXPECT_EQ(1u, m.reader.BootCatalogEntries.Size());
}

TEST(IsoVolume, TheLastJolietDescriptorWins) {
  Options o;
  o.joliet = true;
  Built built = BuildImage(SmallTree(), o);
  std::vector<uint8_t> &b = built.bytes;
  // A second Joliet descriptor, pointing at the primary's tree, where the
  // terminator stood; the terminator moves one block on.
  CopyBlock(b, built.terminatorLba, built.terminatorLba + 1);
  // The terminator has already been copied one block on; doing this copy first would destroy it.
  CopyBlock(b, built.jolietLba, built.terminatorLba);
  // The 34 bytes at offset 156 are the root directory record. Taking them from the primary gives
  // the two Joliet descriptors different root extents, so the extent of the opened root tells
  // which of them won.
  std::memcpy(&b[At(built.terminatorLba, 156)], &b[At(built.primaryLba, 156)], 34);
  MemoryReader m(b);
  ASSERT_EQ(S_OK, m.Open());
  EXPECT_EQ(2, m.reader.MainDescriptorIndex);
  EXPECT_EQ(3u, m.reader.VolumeDescriptors.Size());
  EXPECT_EQ(m.reader.VolumeDescriptors[0].RootDirRecord.ExtentLocation, m.reader.RootDir.ExtentLocation);
}

TEST(IsoVolume, SupplementaryDescriptorsThatAreNotJolietAreStoredNeverMain) {
  struct Case {
    const char *what;
    // Each patch alters one property that makes the descriptor Joliet: the flags byte at offset 7,
    // or the third byte of the escape sequence that starts at offset 88.
    std::function<void(std::vector<uint8_t> &, const Built &)> patch;
  } cases[] = {
      {"flag bit 0", [](std::vector<uint8_t> &b, const Built &x) { b[At(x.jolietLba, 7)] = 1; }},
      {"other escape", [](std::vector<uint8_t> &b, const Built &x) { b[At(x.jolietLba, 90)] = 'F'; }},
  };
  for (const Case &c : cases) {
    Options o;
    o.joliet = true;
    // A fresh image for each case, so that one patch cannot carry over into the next.
    Built built = BuildImage(SmallTree(), o);
    c.patch(built.bytes, built);
    MemoryReader m(built.bytes);
    ASSERT_EQ(S_OK, m.Open()) << c.what;
    EXPECT_EQ(2u, m.reader.VolumeDescriptors.Size()) << c.what;
    EXPECT_EQ(0, m.reader.MainDescriptorIndex) << c.what;
    EXPECT_FALSE(m.reader.IsJoliet()) << c.what;
  }
}

TEST(IsoVolume, APrimaryWithAJolietEscapeIsNotJoliet) {
  Built built = BuildImage(SmallTree());
  // Offset 88 is where a supplementary descriptor keeps its escape sequences. In a primary the
  // same bytes must not count, and the reader is expected to leave its EscapeSequences field zero.
  std::memcpy(&built.bytes[At(built.primaryLba, 88)], "%/E", 3);
  MemoryReader m(built.bytes);
  ASSERT_EQ(S_OK, m.Open());
  EXPECT_FALSE(m.reader.IsJoliet());
  EXPECT_EQ(0, m.reader.VolumeDescriptors[0].EscapeSequences[0]);
}

TEST(IsoVolume, OtherDescriptorTypesArePassedOver) {
  // Boot record, primary, volume partition (type 3), Joliet, terminator.
  Options o;
  o.joliet = true;
  o.boot = true;
  o.bootData = std::string(2048, 'B');
  Built built = BuildImage(SmallTree(), o);
  std::vector<uint8_t> &b = built.bytes;
  const uint32_t catalog = built.terminatorLba + 2;
  // The catalog is saved to its new block before the terminator moves one block on, so that the
  // move cannot overwrite it. The three copies and the fill below depend on this order: each block
  // is copied away before something else takes its place.
  CopyBlock(b, built.catalogLba, catalog);
  CopyBlock(b, built.terminatorLba, built.terminatorLba + 1);
  CopyBlock(b, built.jolietLba, built.terminatorLba);
  // The 0x33 filling would not pass as the fields of a volume descriptor, so the open succeeds
  // only if the reader skips the body of this type.
  std::memset(&b[At(built.jolietLba)], 0x33, kBlock);
  // The literal is split because a hex escape takes in every hex digit that follows, and the C and
  // D of the signature would be read as part of it. Seven bytes are copied: the type, the
  // five-byte signature and the version.
  std::memcpy(&b[At(built.jolietLba)], "\x03" "CD001\x01", 7);
  // Byte 71 is the low byte of the little-endian catalog block number. Writing it alone is enough
  // as long as the block number stays below 256 and the upper three bytes are zero.
  b[At(built.bootRecordLba, 71)] = (uint8_t)catalog;
  MemoryReader m(b);
  ASSERT_EQ(S_OK, m.Open());
  // Neither the boot record nor the type 3 block takes an element, so the Joliet descriptor has
  // index 1 although other blocks stand before it.
  EXPECT_EQ(2u, m.reader.VolumeDescriptors.Size());
  EXPECT_EQ(1, m.reader.MainDescriptorIndex);
  EXPECT_TRUE(m.reader.BootRecordSeen);
  EXPECT_EQ(1u, m.reader.BootCatalogEntries.Size());
}

TEST(IsoVolume, ARootRecordWithoutTheDirectoryFlagGivesAnEmptyRoot) {
  Built built = BuildImage(SmallTree());
  // Offset 25 of a directory record is its flags byte. Clearing it turns the root into a file,
  // which is no fault: the open succeeds and nothing is read below the root.
  built.bytes[At(built.primaryLba, 156 + 25)] = 0;
  MemoryReader m(built.bytes);
  ASSERT_EQ(S_OK, m.Open());
  EXPECT_TRUE(m.reader.RootDir.Children.IsEmpty());
}

// A root directory at block 20 holding the given records after its self
// and parent records.
std::vector<uint8_t> RootWith(const std::vector<Record> &records, bool straddle, uint32_t length = 0) {
  Image image;
  std::vector<Record> all = {DirRecord("", 20, 0), DirRecord("", 20, 0)};
  // Self and parent are known by a one-byte identifier, 0 and 1, which DirRecord's empty name does
  // not supply.
  all[0].id = {0};
  all[1].id = {1};
  all.insert(all.end(), records.begin(), records.end());
  const uint32_t size = image.PutDirectory(20, all, straddle);
  VolumeFields v;
  // A length of 0 stands for the size PutDirectory returned, so a root of length zero cannot be
  // asked for here. Any other value overrides it, which lets a test end the directory in the
  // middle of a record.
  v.root = DirRecord("", 20, length ? length : size);
  image.PutVolume(16, v);
  image.PutTerminator(17);
  return image.Finish();
}

Record Sized(const std::string &id, size_t size) {
  Record r = FileRecord(id, 0, 0);
  // System use bytes fill the record up to the wanted size. An identifier such as A;1 encodes to
  // 36 bytes, so a size of 60 adds 24. The size must not be below the encoded length, or the
  // unsigned subtraction wraps to a huge count.
  r.systemUse.assign(size - EncodeRecord(r).size(), 'S');
  return r;
}

TEST(IsoVolume, RecordsAreFoundAcrossBlockEndsAndZeroPadding) {
  // 68 bytes of self and parent, eight records of 235 bytes: 100 bytes of
  // the first block stay zero and the ninth record starts the next block.
  std::vector<Record> padded;
  for (int i = 0; i < 8; i++)
    padded.push_back(Sized("F" + std::to_string(i) + ";1", 235));
  // At 120 bytes this record cannot fit into the 100 left over, which forces the padding. The
  // 60-byte record after it would fit, but has to follow in order.
  padded.push_back(Sized("NEXT;1", 120));
  padded.push_back(Sized("LAST;1", 60));
  std::vector<uint8_t> image = RootWith(padded, false);
  // 68 + 8 * 235 = 1948 is the first padding byte. A record begins with its own length, so a zero
  // there means no record, and the 120 checked next is the length of NEXT;1 at the start of block
  // 21.
  EXPECT_EQ(0, image[At(20, 1948)]);
  EXPECT_EQ(120, image[At(21)]);
  MemoryReader m(image);
  ASSERT_EQ(S_OK, m.Open());
  ASSERT_EQ(10u, m.reader.RootDir.Children.Size());
  EXPECT_EQ("NEXT;1", m.reader.RootDir.Children[8].GetRawName());
  EXPECT_EQ("LAST;1", m.reader.RootDir.Children[9].GetRawName());

  // The same records packed without regard to block ends.
  MemoryReader straddling(RootWith(padded, true));
  // Here NEXT;1 starts at 1948 and ends at 2068, 20 bytes into the second block, so the reader may
  // not skip to the next block merely because a record crosses the boundary.
  ASSERT_EQ(S_OK, straddling.Open());
  EXPECT_EQ(10u, straddling.reader.RootDir.Children.Size());
}

TEST(IsoVolume, SelfAndParentRecordsAreLeftOutWhereverTheyStand) {
  Record self = DirRecord("", 20, 2048), parent = self;
  self.id = {0};
  parent.id = {1};
  // RootWith already puts a self and a parent record in front, so these are second copies among
  // the files. The identifier has to decide, not the position, and the files keep their disk order
  // instead of being sorted.
  MemoryReader m(RootWith({FileRecord("Z;1", 0, 1), self, FileRecord("A;1", 0, 2), parent}, false));
  ASSERT_EQ(S_OK, m.Open());
  EXPECT_EQ((std::vector<std::string>{"Z;1", "A;1"}), ChildNames(m.reader.RootDir));
}

TEST(IsoVolume, ADirectoryOfLengthZeroHasNoChildren) {
  // The extent is the root's own block. A reader that ignored the zero length would find the
  // root's records again and descend into SUB without end.
  Record sub = DirRecord("SUB", 20, 0);
  MemoryReader m(RootWith({sub, FileRecord("F;1", 0, 1)}, false));
  ASSERT_EQ(S_OK, m.Open());
  ASSERT_EQ(2u, m.reader.RootDir.Children.Size());
  EXPECT_TRUE(m.reader.RootDir.Children[0].IsDir());
  EXPECT_TRUE(m.reader.RootDir.Children[0].Children.IsEmpty());
}

TEST(IsoVolume, ARecordThatBeginsInsideTheLengthIsReadWhole) {
  // The length ends one byte into the third record.
  MemoryReader m(RootWith({FileRecord("A;1", 0, 1), FileRecord("B;1", 0, 1)}, false, 68 + 36 + 1));
  // B;1 begins at 68 + 36 = 104 and the length is 105, so only its first byte lies inside. It must
  // still be read to its end at 140, as the length limits where a record may begin.
  ASSERT_EQ(S_OK, m.Open());
  EXPECT_EQ((std::vector<std::string>{"A;1", "B;1"}), ChildNames(m.reader.RootDir));
}

TEST(IsoVolume, AnImageWithAPartialLastBlockReadsUpToItsLastWholeBlock) {
  std::vector<uint8_t> image = BuildImage(SmallTree()).bytes;
  image.resize(image.size() + 100, 0);
  MemoryReader whole(image);
  EXPECT_EQ(S_OK, whole.Open());

  // A directory that needs the partial block fails.
  std::vector<uint8_t> cut = RootWith({DirRecord("SUB", 21, 2048)}, false);
  // This pins the layout the case relies on: the image ends right after the root in block 20, so
  // SUB's block 21 is the partial one, with 100 of its 2048 bytes present.
  ASSERT_EQ(At(21), cut.size());
  cut.resize(At(21) + 100, 0);
  MemoryReader partial(cut);
  EXPECT_EQ(S_FALSE, partial.Open());
}

// Each cause of failure of the scan, and whether the reader is cleared.
struct Fault {
  const char *name;
  FailReason reason;
  bool joliet;
  // Runs on the finished image; the Built argument tells where its structures lie.
  std::function<void(std::vector<uint8_t> &, const Built &)> patch;
  // False means only that the test does not check for clearing, not that the reader must keep its
  // contents.
  bool cleared;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of Fault.
// Without it a failing case would be printed as raw bytes instead of its name.
void PrintTo(const Fault &f, std::ostream *os) { *os << f.name; }

class IsoVolumeFault : public testing::TestWithParam<Fault> {};

TEST_P(IsoVolumeFault, OpenAnswersSFalseWithTheReason) {
  const Fault &f = GetParam();
  Options o;
  o.joliet = f.joliet;
  Built built = BuildImage(SmallTree(), o);
  f.patch(built.bytes, built);
  MemoryReader m(built.bytes);
  EXPECT_EQ(S_FALSE, m.Open());
  // Comparing the texts makes a mismatch print readable reasons instead of enum values.
  EXPECT_STREQ(FailReasonText(f.reason), FailReasonText(m.reader.Failure));
  if (f.cleared) {
    EXPECT_TRUE(Cleared(m.reader));
  }
}

// Gives the byte offset of a record within the image, to which the table adds field offsets: 2 for
// the extent, 10 for the data length.
size_t RecordOf(const Built &b, const std::string &path) { return b.recordOffset.at(path); }

// Numbers are stored little-endian, then big-endian. Flipping a bit in one half, such as byte 87
// of the volume space size at 80 to 87, makes the halves differ, while the PatchBoth helpers keep
// them equal so that the value itself is at fault. Two cases stop just short of a boundary: 34815
// is 17 * 2048 - 1, and the cut inside the tree leaves the root block one byte short. A record
// length of 40 leaves 7 bytes after the 33 fixed ones, too few for the 12 of README.TXT;1.
INSTANTIATE_TEST_SUITE_P(
    Table, IsoVolumeFault,
    testing::Values(
        Fault{"header without CD001", FailReason::NoSignature, false,
              [](std::vector<uint8_t> &b, const Built &x) { b[At(x.primaryLba, 5)] = '2'; }, false},
        Fault{"second primary", FailReason::TwoPrimaries, false,
              [](std::vector<uint8_t> &b, const Built &x) {
                // The terminator moves on first, so that the second primary can take its block and
                // still stand before the end of the set.
                CopyBlock(b, x.terminatorLba, x.terminatorLba + 1);
                CopyBlock(b, x.primaryLba, x.terminatorLba);
              },
              false},
        Fault{"no primary before the terminator", FailReason::NoPrimary, false,
              [](std::vector<uint8_t> &b, const Built &x) { b[At(x.primaryLba)] = 3; }, false},
        Fault{"main block size 512", FailReason::BadBlockSize, false,
              [](std::vector<uint8_t> &b, const Built &x) { PatchBoth16(b, At(x.primaryLba, 128), 512); }, false},
        Fault{"Joliet block size 512", FailReason::BadBlockSize, true,
              [](std::vector<uint8_t> &b, const Built &x) { PatchBoth16(b, At(x.jolietLba, 128), 512); }, false},
        Fault{"version 3", FailReason::BadVersion, false, [](std::vector<uint8_t> &b, const Built &x) { b[At(x.primaryLba, 6)] = 3; },
              true},
        Fault{"version 3 on the terminator", FailReason::BadVersion, false,
              [](std::vector<uint8_t> &b, const Built &x) { b[At(x.terminatorLba, 6)] = 3; }, true},
        Fault{"terminator missing, next sector no CD001", FailReason::BadDescriptor, false,
              [](std::vector<uint8_t> &b, const Built &x) { std::memset(&b[At(x.terminatorLba)], 0, kBlock); },
              false},
        Fault{"terminator missing at the end of the image", FailReason::Truncated, false,
              [](std::vector<uint8_t> &b, const Built &x) { b.resize(At(x.terminatorLba)); }, true},
        Fault{"shorter than 16 blocks and a descriptor", FailReason::Truncated, false,
              [](std::vector<uint8_t> &b, const Built &) { b.resize(34815); }, true},
        Fault{"image ends inside the tree", FailReason::Truncated, false,
              [](std::vector<uint8_t> &b, const Built &x) { b.resize(At(x.rootLba + 1) - 1); }, true},
        Fault{"volume space size halves differ", FailReason::BadBothEndian, false,
              [](std::vector<uint8_t> &b, const Built &x) { b[At(x.primaryLba, 87)] ^= 1; }, true},
        Fault{"extent halves differ in a record", FailReason::BadBothEndian, false,
              [](std::vector<uint8_t> &b, const Built &x) { b[RecordOf(x, "DIR") + 9] ^= 1; }, true},
        Fault{"length halves differ in a file record", FailReason::BadBothEndian, true,
              [](std::vector<uint8_t> &b, const Built &x) { b[RecordOf(x, "DIR/B.TXT;1") + 10] ^= 1; }, true},
        Fault{"non-zero byte at 72", FailReason::BadDescriptor, false,
              [](std::vector<uint8_t> &b, const Built &x) { b[At(x.primaryLba, 75)] = 1; }, true},
        Fault{"non-zero byte at 882", FailReason::BadDescriptor, false,
              [](std::vector<uint8_t> &b, const Built &x) { b[At(x.primaryLba, 882)] = 1; }, true},
        Fault{"non-zero byte in the last 653", FailReason::BadDescriptor, true,
              [](std::vector<uint8_t> &b, const Built &x) { b[At(x.jolietLba, 2047)] = 1; }, true},
        Fault{"bad digit in a date", FailReason::BadDescriptor, false,
              [](std::vector<uint8_t> &b, const Built &x) { b[At(x.primaryLba, 813 + 5)] = ' '; }, true},
        Fault{"extended attribute record", FailReason::BadDirectoryEntry, false,
              [](std::vector<uint8_t> &b, const Built &x) { b[RecordOf(x, "DIR/A.TXT;1") + 1] = 1; }, true},
        Fault{"record too short for its identifier", FailReason::BadDirectoryEntry, false,
              [](std::vector<uint8_t> &b, const Built &x) { b[RecordOf(x, "README.TXT;1")] = 40; }, true},
        Fault{"directory extent beyond the image", FailReason::Truncated, false,
              [](std::vector<uint8_t> &b, const Built &x) { PatchBoth32(b, RecordOf(x, "DIR") + 2, 100000); },
              true}));

// A stream over memory whose n-th seek fails.
class FailingSeekStream : public ForwardingStream {
  // Counted from 1. A value of 0 never matches, since the counter is raised before the comparison,
  // and so gives a stream without failures.
  int _failAt;
  int _seeks = 0;

 public:
  FailingSeekStream(const std::vector<uint8_t> &bytes, int failAt) : ForwardingStream(bytes), _failAt(failAt) {}
  HRESULT STDMETHODCALLTYPE_ Seek(Int64 offset, UInt32 origin, UInt64 *newPosition) override {
    // The failing call returns before forwarding, so neither the position nor newPosition changes.
    // Only this one call fails; later seeks go through again.
    if (++_seeks == _failAt)
      return (HRESULT)0x80070019;
    return ForwardingStream::Seek(offset, origin, newPosition);
  }
};

TEST(IsoVolume, ASeekErrorOfOpenIsItsResult) {
  const std::vector<uint8_t> image = BuildImage(SmallTree()).bytes;
  // Seeks 1 to 3 measure the image, seek 4 goes to the descriptor set;
  // seek 5, to the root directory, is a read failure.
  const struct {
    // The last case, 0, is the control: the same stream class without a failure must open the
    // image.
    int failAt;
    HRESULT result;
  } cases[] = {{1, (HRESULT)0x80070019}, {2, (HRESULT)0x80070019}, {3, (HRESULT)0x80070019},
               {4, (HRESULT)0x80070019}, {5, S_FALSE},           {0, S_OK}};
  for (const auto &c : cases) {
    CVolumeReader reader;
    // Each case needs a new stream, because the count of seeks lives in it and starts at zero.
    CRefPtr<IInStream> stream = new FailingSeekStream(image, c.failAt);
    EXPECT_EQ(c.result, reader.Open(stream)) << "seek " << c.failAt;
  }
}

}  // namespace
