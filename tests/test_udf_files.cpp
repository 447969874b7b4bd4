// UDF file entries, directories and the reference tree: what each
// malformed structure gives, how shared entries and loops are told apart,
// the depth limit, the counters' limits and progress.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "support/UdfImageBuilder.h"
#include "support/UdfReaderHarness.h"

using namespace udf_image;
using udf_test::FaultyStream;
using udf_test::UdfMemoryReader;

namespace {

// Gets the volume to put blocks into and the root's own block, so that an entry can point back at
// the root; the loop cases below use this.
typedef std::function<std::vector<Fid>(Volume &, uint32_t root)> EntriesOf;

// A root directory whose entries (after its parent entry) the test makes.
Volume RootWith(const EntriesOf &entries, Alloc rootAlloc = Alloc::Short) {
  Volume v;
  const uint32_t root = v.AllocBlocks(1);
  std::vector<Fid> fids = {v.ParentEntry(root)};
  for (const Fid &f : entries(v, root))
    fids.push_back(f);
  v.PutDirectory(root, fids, rootAlloc);
  v.fileSet.rootBlock = root;
  return v;
}

uint32_t PutEntry(Volume &v, const FileEntry &fe) {
  const uint32_t block = v.AllocBlocks(1);
  v.PutBlocks(block, MakeFileEntry(fe, v.BlockSize(), block));
  return block;
}

// The root holds one entry "x" with this File Entry.
Volume RootWithEntry(const FileEntry &fe) {
  return RootWith([&](Volume &v, uint32_t) { return std::vector<Fid>{v.Entry(u"x", PutEntry(v, fe))}; });
}

// Size and extents are set independently, so a case can make them disagree. Nothing is written to
// the blocks the extents name.
FileEntry FileOf(uint64_t size, std::vector<Extent> extents, Alloc alloc = Alloc::Short) {
  FileEntry fe;
  fe.size = size;
  fe.extents = std::move(extents);
  fe.alloc = alloc;
  return fe;
}

// A directory File Entry over data placed in fresh blocks.
FileEntry DirOver(Volume &v, const Bytes &data, uint64_t size) {
  // The extent covers the bytes really placed, while the entry claims the size the caller gives. A
  // case can thus claim 80 bytes over 40 bytes of data.
  FileEntry fe;
  fe.fileType = kTypeDir;
  fe.size = size;
  const uint32_t block = v.AllocBlocks((uint32_t)(data.size() / v.BlockSize() + 1));
  v.PutBlocks(block, data);
  fe.extents = {Extent{(uint32_t)data.size(), block}};
  return fe;
}

Bytes FidBytes(const std::vector<Fid> &fids) {
  Bytes data;
  for (const Fid &f : fids) {
    const Bytes one = MakeFid(f);
    data.insert(data.end(), one.begin(), one.end());
  }
  return data;
}

// A subdirectory "d" of the root whose directory data the test makes.
Volume RootWithDirData(const std::function<FileEntry(Volume &)> &dir) {
  // The entry is made without kCharDir. What makes the reader treat "d" as a directory is the file
  // type in its File Entry, otherwise bad directory data would go unnoticed at open.
  return RootWith([&](Volume &v, uint32_t) { return std::vector<Fid>{v.Entry(u"d", PutEntry(v, dir(v)))}; });
}

// A directory entry of 38 + 5 bytes and a byte of padding, whose tag
// covers only its fixed part, with `cut` bytes taken off its end.
Bytes CutEntry(Volume &v, size_t cut) {
  Fid f = v.Entry(u"name", PutEntry(v, FileOf(5, {{5, 90}})));
  // 22 is the fixed part's 38 bytes less the 16 of the tag. With the name outside the checksum a
  // cut entry keeps a valid CRC, so the cases test the length check: cuts of 0, 1 and 4 leave 44,
  // 43 and 40 bytes.
  f.crcLength = 22;
  Bytes data = MakeFid(f);
  data.resize(data.size() - cut);
  return data;
}

// A directory whose extents all name one block packed with 32 parent
// entries of 64 bytes.
FileEntry RepeatedBlockDir(Volume &v, unsigned times) {
  std::vector<Fid> parents(32, v.ParentEntry(1));
  // 38 bytes of fixed part and 26 of implementation use make 64, so 32 entries fill a 2048-byte
  // block exactly and each extent ends on an entry boundary.
  for (Fid &f : parents)
    f.impUseLength = 26;
  const uint32_t block = v.AllocBlocks(1);
  v.PutBlocks(block, FidBytes(parents));
  FileEntry fe;
  fe.fileType = kTypeDir;
  fe.size = (uint64_t)times * 2048;
  fe.extents.assign(times, Extent{2048, block});
  return fe;
}

struct FileCase {
  const char *name;
  // A function and not a finished volume: the table is set up at program start, but an image is
  // built only when its own test runs.
  std::function<Volume()> make;
  HRESULT result;
};

void PrintTo(const FileCase &c, std::ostream *os) { *os << c.name; }

FileEntry Modified(FileEntry fe, const std::function<void(FileEntry &)> &change) {
  change(fe);
  return fe;
}

// Nothing is written to block 90 for this entry. That does no harm in these cases, because opening
// an image does not read the data of files.
const FileEntry kFile = FileOf(5, {Extent{5, 90}});

const FileCase kFileCases[] = {
    {"a plain file", [] { return RootWithEntry(kFile); }, S_OK},
    {"ICB length of two blocks",
     [] {
       return RootWith([](Volume &v, uint32_t) {
         Fid f = v.Entry(u"x", PutEntry(v, kFile));
         f.icbLength = 4096;
         return std::vector<Fid>{f};
       });
     },
     S_FALSE},
    {"ICB outside its partition",
     [] { return RootWith([](Volume &v, uint32_t) { return std::vector<Fid>{v.Entry(u"x", 100000)}; }); }, S_FALSE},
    {"ICB partition reference beyond the maps",
     [] {
       return RootWith([](Volume &v, uint32_t) {
         Fid f = v.Entry(u"x", PutEntry(v, kFile));
         f.icbPartition = 1;
         return std::vector<Fid>{f};
       });
     },
     S_FALSE},
    {"file data outside its partition are not read at open", [] { return RootWithEntry(FileOf(5, {{5, 1u << 29}})); },
     S_OK},
    {"directory data outside its partition",
     [] {
       return RootWithDirData([](Volume &) {
         // The extent is as far out as in the file case above, which opens. A directory's data are
         // needed during the open, so here it fails.
         FileEntry fe = FileOf(40, {{40, 1u << 29}});
         fe.fileType = kTypeDir;
         return fe;
       });
     },
     S_FALSE},
    {"directory extent with a partition reference beyond the maps",
     [] {
       return RootWithDirData([](Volume &v) {
         FileEntry fe = DirOver(v, FidBytes({v.ParentEntry(1)}), 40);
         // The directory data themselves are valid. The long form is needed because a short
         // descriptor has no partition reference of its own and takes the one of its ICB.
         fe.alloc = Alloc::Long;
         fe.extents[0].partitionRef = 1;
         return fe;
       });
     },
     S_FALSE},
    {"File Entry with a bad CRC", [] { return RootWithEntry(Modified(kFile, [](FileEntry &e) { e.fault = TagFault::Crc; })); },
     S_FALSE},
    {"Extended File Entry", [] { return RootWithEntry(Modified(kFile, [](FileEntry &e) { e.tagId = 266; })); }, S_FALSE},
    {"File Identifier Descriptor where a File Entry belongs",
     [] { return RootWithEntry(Modified(kFile, [](FileEntry &e) { e.tagId = 257; })); }, S_FALSE},
    {"file type 0", [] { return RootWithEntry(Modified(kFile, [](FileEntry &e) { e.fileType = 0; })); }, S_FALSE},
    {"file type 6", [] { return RootWithEntry(Modified(kFile, [](FileEntry &e) { e.fileType = 6; })); }, S_FALSE},
    {"extended attributes of 8 bytes", [] { return RootWithEntry(Modified(kFile, [](FileEntry &e) { e.eaLength = 8; })); },
     S_OK},
    {"extended attributes of 6 bytes", [] { return RootWithEntry(Modified(kFile, [](FileEntry &e) { e.eaLength = 6; })); },
     S_FALSE},
    {"extended attributes past the block",
     [] {
       return RootWithEntry(Modified(kFile, [](FileEntry &e) {
         e.extents.clear();
         // 176 bytes of fixed part and 1876 of attributes end at 2052, four past the block. The
         // length is a multiple of 4, so it is refused for its reach and not, like the 6 above,
         // for its rounding.
         e.eaLength = 2048 - 172;
       }));
     },
     S_FALSE},
    {"allocation descriptors past the block",
     [] { return RootWithEntry(Modified(kFile, [](FileEntry &e) { e.adLength = 2048 - 176 + 1; })); }, S_FALSE},
    {"extended allocation descriptors",
     [] { return RootWithEntry(Modified(kFile, [](FileEntry &e) { e.alloc = Alloc::Extended; })); }, S_FALSE},
    {"a zero-length extent is kept", [] { return RootWithEntry(FileOf(5, {{5, 90}, {0, 0}})); }, S_OK},
    {"a short_ad and 4 bytes", [] { return RootWithEntry(Modified(kFile, [](FileEntry &e) { e.adLength = 12; })); }, S_FALSE},
    {"a long_ad and 8 bytes",
     [] {
       // One long_ad takes 16 bytes, so 24 ends in the middle of the second. The second extent is
       // there so that those 8 bytes are really present.
       return RootWithEntry(Modified(FileOf(5, {{5, 90}, {0, 0}}, Alloc::Long), [](FileEntry &e) { e.adLength = 24; }));
     },
     S_FALSE},
    {"file extents shorter than its size", [] { return RootWithEntry(FileOf(5000, {{100, 90}})); }, S_OK},
    {"directory extents shorter than its size",
     [] { return RootWithDirData([](Volume &v) { return DirOver(v, FidBytes({v.ParentEntry(1)}), 80); }); }, S_FALSE},
    {"inline directory",
     [] {
       return RootWithDirData([](Volume &v) {
         FileEntry fe;
         fe.fileType = kTypeDir;
         fe.alloc = Alloc::Inline;
         fe.inlineData = FidBytes({v.ParentEntry(1), v.Entry(u"in", PutEntry(v, kFile))});
         fe.size = fe.inlineData.size();
         return fe;
       });
     },
     S_OK},
    {"inline directory longer than its size",
     [] {
       return RootWithDirData([](Volume &v) {
         FileEntry fe;
         fe.fileType = kTypeDir;
         fe.alloc = Alloc::Inline;
         fe.inlineData = FidBytes({v.ParentEntry(1)});
         // 40 bytes of data against a recorded size of 36.
         fe.size = fe.inlineData.size() - 4;
         return fe;
       });
     },
     S_FALSE},
    {"directory entry whose name runs past the directory data",
     [] { return RootWithDirData([](Volume &v) { return DirOver(v, CutEntry(v, 4), 40); }); }, S_FALSE},
    {"directory entry whose padding runs past the directory data",
     [] { return RootWithDirData([](Volume &v) { return DirOver(v, CutEntry(v, 1), 43); }); }, S_FALSE},
    {"directory entry that fits with its padding",
     [] { return RootWithDirData([](Volume &v) { return DirOver(v, CutEntry(v, 0), 44); }); }, S_OK},
    {"directory entry with non-zero padding",
     [] {
       return RootWith([](Volume &v, uint32_t) {
         Fid f = v.Entry(u"xy", PutEntry(v, kFile));  // 41 bytes and 3 of padding
         f.paddingByte = 0x20;
         return std::vector<Fid>{f};
       });
     },
     S_FALSE},
    {"directory of one block of entries read 234 times, more than the image holds",
     [] { return RootWithDirData([](Volume &v) { return RepeatedBlockDir(v, 234); }); }, S_FALSE},
    {"directory of one block of entries read 3 times",
     [] { return RootWithDirData([](Volume &v) { return RepeatedBlockDir(v, 3); }); }, S_OK},
    {"directory entry with a bad CRC",
     [] {
       return RootWith([](Volume &v, uint32_t) {
         Fid f = v.Entry(u"x", PutEntry(v, kFile));
         f.fault = TagFault::Crc;
         return std::vector<Fid>{f};
       });
     },
     S_FALSE},
    {"directory entry that is a File Entry",
     [] { return RootWithDirData([](Volume &v) { return DirOver(v, MakeFileEntry(kFile, 2048, 0), 2048); }); },
     S_FALSE},
    {"directory containing itself",
     [] { return RootWith([](Volume &v, uint32_t root) { return std::vector<Fid>{v.Entry(u"me", root, kCharDir)}; }); },
     S_FALSE},
    {"directory containing its grandparent",
     [] {
       return RootWith([](Volume &v, uint32_t root) {
         // The loop runs from the root to a, to b and back to the root, whose directory RootWith
         // writes after this returns. It is refused because a directory turns up again below
         // itself, unlike one shared between branches.
         const uint32_t a = v.AllocBlocks(1), b = v.AllocBlocks(1);
         v.PutDirectory(b, {v.ParentEntry(a), v.Entry(u"up", root, kCharDir)});
         v.PutDirectory(a, {v.ParentEntry(root), v.Entry(u"b", b, kCharDir)});
         return std::vector<Fid>{v.Entry(u"a", a, kCharDir)};
       });
     },
     S_FALSE},
    {"parent entry naming a bad block adds nothing",
     [] {
       return RootWith([](Volume &v, uint32_t) {
         // RootWith has already put a parent entry in front, so this is a second one. An ordinary
         // entry naming block 100000 fails the open; a parent entry is not followed.
         Fid parent = v.ParentEntry(100000);
         return std::vector<Fid>{parent};
       });
     },
     S_OK},
};

class UdfFileCases : public ::testing::TestWithParam<FileCase> {};

TEST_P(UdfFileCases, OpenResult) {
  UdfMemoryReader r(GetParam().make().Build());
  EXPECT_EQ(GetParam().result, r.Open());
}

INSTANTIATE_TEST_SUITE_P(Table, UdfFileCases, ::testing::ValuesIn(kFileCases),
                         udf_test::CaseName());

TEST(UdfFiles, DepthLimitIs1023LevelsBelowTheRoot) {
  // Level 1023 is the file at the bottom of 1022 directories.
  UdfMemoryReader deepest(NestedDirectories(1022).Build());
  ASSERT_EQ(S_OK, deepest.Open());
  // The root, 1022 directories and the file make 1024 references. One directory more moves the
  // file to level 1024, which is refused.
  EXPECT_EQ(1024u, deepest.reader.LogVols[0].FileSets[0].Refs.Size());
  UdfMemoryReader tooDeep(NestedDirectories(1023).Build());
  EXPECT_EQ(S_FALSE, tooDeep.Open());
  // Reading stops at the limit: nothing below it is read.
  UdfMemoryReader far(NestedDirectories(1500).Build());
  EXPECT_EQ(S_FALSE, far.Open());
  // These are the root and the first 1023 directories, levels 0 to 1023; the other 477 are not
  // reached.
  EXPECT_EQ(1024u, far.reader.Items.Size());
}

TEST(UdfFiles, SharedEntriesAreReadOnceAndListedPerPath) {
  // root: a/{d/{f}}, b -> d (a directory read earlier, in another
  // branch), g and h -> one file entry.
  uint32_t dBlock = 0;
  Volume v = RootWith([&](Volume &v, uint32_t root) {
    const uint32_t a = v.AllocBlocks(1);
    dBlock = v.AllocBlocks(1);
    const uint32_t f = v.AddFile(Bytes(10, 'f'));
    v.PutDirectory(dBlock, {v.ParentEntry(a), v.Entry(u"f", f)});
    v.PutDirectory(a, {v.ParentEntry(root), v.Entry(u"d", dBlock, kCharDir)});
    const uint32_t shared = v.AddFile(Bytes(3, 's'));
    Fid deleted = v.Entry(u"gone", shared, kCharDeleted);
    // The order matters: a comes before b, so d is first read as a/d and is already known when b
    // names it. The deleted entry is included because the reader keeps it as a file and as a
    // reference.
    return std::vector<Fid>{v.Entry(u"a", a, kCharDir), v.Entry(u"b", dBlock, kCharDir), v.Entry(u"g", shared),
                            deleted};
  });
  UdfMemoryReader r(v.Build());
  ASSERT_EQ(S_OK, r.Open());
  const auto &reader = r.reader;
  // Files: root, a, d, f, b, g, gone; items: root, a, d, f, shared.
  ASSERT_EQ(7u, reader.Files.Size());
  EXPECT_EQ(5u, reader.Items.Size());
  EXPECT_EQ(reader.Files[2].ItemIndex, reader.Files[4].ItemIndex);  // d and b
  EXPECT_EQ(reader.Files[5].ItemIndex, reader.Files[6].ItemIndex);  // g and gone
  EXPECT_EQ(kCharDeleted, reader.Files[6].FileCharacteristics);
  // Refs: root, a, a/d, a/d/f, b, b/f, g, gone: d's subtree under both paths.
  const auto &refs = reader.LogVols[0].FileSets[0].Refs;
  // parent is an index into Refs and file an index into Files. The row {4, 3} is b/f: its parent
  // is reference 4, which is b, and its file is number 3, the same f that a/d lists, since d's
  // entries were not read again.
  const struct {
    Int32 parent, file;
  } expected[] = {{-1, 0}, {0, 1}, {1, 2}, {2, 3}, {0, 4}, {4, 3}, {0, 5}, {0, 6}};
  ASSERT_EQ(8u, refs.Size());
  for (unsigned i = 0; i < refs.Size(); i++) {
    EXPECT_EQ(expected[i].parent, refs[i].Parent) << i;
    EXPECT_EQ(expected[i].file, refs[i].FileIndex) << i;
  }
  EXPECT_EQ(8, reader.NumRefs);
}

TEST(UdfFiles, EntriesKeepTheirDescriptorFields) {
  Volume v = RootWith([](Volume &v, uint32_t) {
    // Partition reference 1 maps a second partition 10 sectors further in.
    v.AllocBlocks(10);
    Fid empty = v.Entry(u"", PutEntry(v, kFile));
    // Clearing leaves an identifier of zero bytes, without even a compression id, and the reader
    // must accept that as an empty name.
    empty.identifier.clear();
    Fid named = v.Entry(u"abcde", v.AddFile(Bytes(5, 'x')), kCharHidden);
    // Three bytes of implementation use now stand between the fixed part and the name, and the
    // reader has to skip them. The 6 expected below is the compression id and five characters.
    named.impUseLength = 3;
    // The second partition starts 10 sectors later, so block n of the first is block n - 10 of the
    // second. The ten blocks allocated above keep this entry's block at 10 or more; without them
    // the unsigned subtraction could wrap around.
    Fid elsewhere = v.Entry(u"p1", PutEntry(v, FileOf(7, {{7, 2}})) - 10);
    elsewhere.icbPartition = 1;
    return std::vector<Fid>{empty, named, elsewhere};
  });
  v.partitions.push_back(PartitionFields{1, v.partitionStart + 10, 40});
  MapFields second;
  second.partitionNumber = 1;
  v.logicalVolumes[0].maps.push_back(second);
  UdfMemoryReader r(v.Build());
  ASSERT_EQ(S_OK, r.Open());
  ASSERT_EQ(4u, r.reader.Files.Size());
  EXPECT_EQ(0u, r.reader.Files[1].Identifier.Size());
  EXPECT_EQ(6u, r.reader.Files[2].Identifier.Size());
  EXPECT_EQ(kCharHidden, r.reader.Files[2].FileCharacteristics);
  const auto &item = r.reader.Items[(unsigned)r.reader.Files[3].ItemIndex];
  ASSERT_EQ(1u, r.reader.ExtentsOf(item).Size());
  EXPECT_EQ(1u, r.reader.ExtentsOf(item)[0].PartitionRef);  // the short_ad takes its ICB's reference
  EXPECT_EQ(7u, item.Size);
  EXPECT_EQ(1u, r.reader.Partitions[1].ItemByLocation.Count());
}

TEST(UdfFiles, ProgressEvery100FilesAndCancelEvery10000References) {
  Volume v = RootWith([](Volume &v, uint32_t) {
    const uint32_t file = v.AddFile(Bytes(1, 'x'));
    std::vector<Fid> fids;
    // The letter and the digit together make each name different: i = 249 gives "fP9", the highest
    // digit in use.
    for (int i = 0; i < 250; i++)
      fids.push_back(v.Entry(u"f" + std::u16string(1, (char16_t)(u'A' + i % 26)) + (char16_t)(u'0' + i / 26), file));
    return fids;
  });
  const Bytes image = v.Build();
  UdfMemoryReader r(image);
  ASSERT_EQ(S_OK, r.Open());
  // The root and 250 entries make 251 files, hence two reports. As many references stay far below
  // 10000, so the single cancel check is the one made before the first.
  EXPECT_EQ((std::vector<UInt64>{100, 200}), r.progress.completedFiles);
  EXPECT_EQ(1u, r.progress.cancelChecks);

  UdfMemoryReader cancelled(image);
  cancelled.progress.cancelResult = (HRESULT)0x80004004;
  EXPECT_EQ((HRESULT)0x80004004, cancelled.Open());
  EXPECT_EQ(0, cancelled.reader.NumRefs);  // asked before the first reference

  UdfMemoryReader stopped(image);
  stopped.progress.completedResult = (HRESULT)0x80004004;
  EXPECT_EQ((HRESULT)0x80004004, stopped.Open());
  // The open ends at the first report, with the hundredth file already in the list and none after
  // it.
  EXPECT_EQ(100u, stopped.reader.Files.Size());
}

TEST(UdfFiles, StreamErrorInsideTheTreeIsReturned) {
  uint32_t entryBlock = 0;
  Volume v = RootWith([&](Volume &vol, uint32_t) {
    entryBlock = PutEntry(vol, kFile);
    return std::vector<Fid>{vol.Entry(u"x", entryBlock)};
  });
  const Bytes image = v.Build();
  FaultyStream *stream = new FaultyStream(image);
  CRefPtr<IInStream> holder = stream;
  // The last byte of the File Entry of "x", whatever reads reach it.
  stream->failingOffset = (Int64)(v.partitionStart + entryBlock + 1) * v.BlockSize() - 1;
  UdfMemoryReader r({});
  EXPECT_EQ(stream->readError, r.Open(stream));
}

// Directories d0 .. d(levels - 1), each holding the next twice: 2^levels
// paths to the last one, in an image of a few dozen blocks.
Volume DirectoryDag(unsigned levels) {
  Volume v;
  std::vector<uint32_t> blocks;
  for (unsigned i = 0; i <= levels; i++)
    blocks.push_back(v.AllocBlocks(1));
  // Each directory names itself as its parent, which makes no loop because parent entries are not
  // followed. The last block gets a directory without children.
  for (unsigned i = 0; i < levels; i++)
    v.PutDirectory(blocks[i], {v.ParentEntry(blocks[i]), v.Entry(u"a", blocks[i + 1], kCharDir),
                               v.Entry(u"b", blocks[i + 1], kCharDir)});
  v.PutDirectory(blocks[levels], {v.ParentEntry(blocks[levels])});
  v.fileSet.rootBlock = blocks[0];
  return v;
}

TEST(UdfFiles, PathsAreBoundedByTheImageSize) {
  UdfMemoryReader few(DirectoryDag(5).Build());
  ASSERT_EQ(S_OK, few.Open());
  // 1 + 2 + 4 + 8 + 16 + 32 references, one for each path, while the six directories behind them
  // are read once each.
  EXPECT_EQ(63u, few.reader.LogVols[0].FileSets[0].Refs.Size());
  EXPECT_EQ(6u, few.reader.Items.Size());

  // Listing all paths would take 2^25 - 1 = 33554431 references. The limit is one reference for
  // every 40 bytes of the image, and the count must still be within it when the open gives up.
  UdfMemoryReader many(DirectoryDag(24).Build());
  EXPECT_EQ(S_FALSE, many.Open());
  EXPECT_LE((UInt64)many.reader.NumRefs, many.bytes.size() / 40);
}

TEST(UdfFiles, DirectoriesSharingTheirDataAreBoundedByTheImageSize) {
  // Directories in the root whose data are one region of 100 blocks of
  // parent entries: read once each, all of them together would be more
  // than the image holds.
  auto sharing = [](unsigned count) {
    return RootWith([count](Volume &v, uint32_t) {
      // 3200 entries of 64 bytes are 204800 bytes, exactly the 100 blocks each directory claims
      // below.
      std::vector<Fid> parents(32 * 100, v.ParentEntry(1));
      for (Fid &f : parents)
        f.impUseLength = 26;
      const uint32_t region = v.AllocBlocks(100);
      v.PutBlocks(region, FidBytes(parents));
      std::vector<Fid> dirs;
      for (unsigned i = 0; i < count; i++) {
        FileEntry fe;
        fe.fileType = kTypeDir;
        fe.size = 100 * 2048;
        fe.extents = {Extent{100 * 2048, region}};
        // Two letters are enough to keep the names apart: i = 599 gives "dBX".
        dirs.push_back(v.Entry(u"d" + std::u16string(1, (char16_t)(u'A' + i % 26)) + (char16_t)(u'A' + i / 26),
                               PutEntry(v, fe), kCharDir));
      }
      return dirs;
    });
  };
  UdfMemoryReader one(sharing(1).Build());
  EXPECT_EQ(S_OK, one.Open());
  // 600 directories claim 600 * 204800 = 122880000 bytes. Each has a File Entry of its own, so
  // reading shared entries once does not help; the data are counted for each directory.
  UdfMemoryReader many(sharing(600).Build());
  EXPECT_EQ(S_FALSE, many.Open());
  EXPECT_LE(many.reader.DirectoryBytes, many.bytes.size());
}

// The counters' limits, reached by setting a counter next to its limit on
// an open reader and reading one entry again.
TEST(UdfFiles, CounterLimits) {
  uint32_t twoExtents = 0, inlineNine = 0;
  Volume v = RootWith([&](Volume &v, uint32_t) {
    twoExtents = v.AddFile(Bytes(4000, 'e'), Alloc::Short, {2048, 1952});
    inlineNine = v.AddFile(Bytes(9, 'i'), Alloc::Inline);
    // Names of 4 and 7 bytes, compression id included.
    return std::vector<Fid>{v.Entry(u"two", twoExtents), v.Entry(u"inline", inlineNine)};
  });
  const Bytes image = v.Build();
  typedef NArchive::NUdf::CVolumeReader Reader;
  // Goes to the reader directly, so an entry that the open has already read is read and counted
  // once more.
  auto entry = [](Reader &r, uint32_t block) {
    return r.ReadFileEntry(0, 0, NArchive::NUdf::CLongAd{2048, block, 0}, 5);
  };
  auto root = [](Reader &r) { return r.ReadFileEntry(0, 0, r.LogVols[0].FileSets[0].RootDirIcb, 5); };
  // The cases come in pairs, one that lands on a limit and passes and one that goes a single step
  // over it. With two extents to add, a counter set to the limit less 2 ends exactly on it, and
  // less 1 ends one above.
  struct Case {
    const char *what;
    std::function<FailReason(Reader &)> run;
    FailReason reason;
  } cases[] = {
      {"extents at the limit", [&](Reader &r) { r.NumExtents = 0x40000000 - 2; return entry(r, twoExtents); }, FailReason::None},
      {"extents over the limit", [&](Reader &r) { r.NumExtents = 0x40000000 - 1; return entry(r, twoExtents); },
       FailReason::TooManyEntries},
      {"inline bytes at the limit", [&](Reader &r) { r.TotalInlineBytes = (1ull << 33) - 9; return entry(r, inlineNine); },
       FailReason::None},
      {"inline bytes over the limit",
       [&](Reader &r) { r.TotalInlineBytes = (1ull << 33) - 8; return entry(r, inlineNine); },
       FailReason::TooManyEntries},
      {"name bytes at the limit", [&](Reader &r) { r.TotalNameBytes = (1ull << 33) - 11; return root(r); }, FailReason::None},
      {"name bytes over the limit", [&](Reader &r) { r.TotalNameBytes = (1ull << 33) - 10; return root(r); },
       FailReason::TooManyEntries},
      // Below 10 GiB the image's size bounds the references before 2^28 does.
      {"references at the limit",
       [](Reader &r) {
         r.ImageSize = 1ull << 40;
         // Building the references again adds three: the root and its two files. Starting at the
         // limit less 3 ends on it; the next case starts one higher.
         r.NumRefs = (1 << 28) - 3;
         return r.BuildRefs(r.LogVols[0].FileSets[0], 0, -1, 5);
       },
       FailReason::None},
      {"references over the limit",
       [](Reader &r) {
         r.ImageSize = 1ull << 40;
         r.NumRefs = (1 << 28) - 2;
         return r.BuildRefs(r.LogVols[0].FileSets[0], 0, -1, 5);
       },
       FailReason::TooManyEntries},
      {"references at the image's worth",
       [](Reader &r) {
         r.NumRefs = (Int32)(r.ImageSize / 40) - 3;
         return r.BuildRefs(r.LogVols[0].FileSets[0], 0, -1, 5);
       },
       FailReason::None},
      {"references over the image's worth",
       [](Reader &r) {
         r.NumRefs = (Int32)(r.ImageSize / 40) - 2;
         return r.BuildRefs(r.LogVols[0].FileSets[0], 0, -1, 5);
       },
       FailReason::TooManyEntries},
      // After the open only the root's data were read.
      {"directory data at the image's size",
       [&](Reader &r) {
         // DirectoryBytes now holds the size of the root's data, say D. Setting it to the image's
         // size less D and reading the root again adds D, which ends exactly at the image's size.
         // The next case starts one byte higher and is refused.
         r.DirectoryBytes = r.ImageSize - r.DirectoryBytes;
         return root(r);
       },
       FailReason::None},
      {"directory data over the image's size",
       [&](Reader &r) {
         r.DirectoryBytes = r.ImageSize - r.DirectoryBytes + 1;
         return root(r);
       },
       FailReason::DirectoryBudget},
  };
  for (const Case &c : cases) {
    // A case changes the reader's counters and its image size, so each one gets a newly opened
    // reader.
    UdfMemoryReader r(image);
    ASSERT_EQ(S_OK, r.Open());
    EXPECT_EQ(c.reason, c.run(r.reader)) << c.what;
  }
}

}  // namespace
