// The C API of libdvd_disc as a C program meets it: statuses and their
// lines, trees with their reasons, entries, listings, reads by path and
// through a program's callbacks, boot entries, and reads from many threads.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "dvd_disc.h"
#include "support/IsoImageBuilder.h"
#include "support/TestPaths.h"
#include "support/UdfImageBuilder.h"

namespace {

std::string Sample() { return SourcePath("samples/sample.iso"); }

// Bytes served through the callbacks, counting what the library asks.
struct Served {
  std::vector<uint8_t> bytes;
  std::atomic<int> closes{0};
  std::atomic<bool> failing{false};
  bool shortReads = false;  // at most 1000 bytes a call, as a network may give

  // The callback's answers: the number of bytes given, which may be fewer than count, 0 at or past
  // the end, and -1 for a failure.
  static int64_t Read(void *context, uint64_t offset, void *buffer, size_t count) {
    Served &s = *(Served *)context;
    if (s.failing)
      return -1;
    // Has to come before the subtraction below, which would wrap for an offset past the end and
    // let the copy run outside the vector.
    if (offset >= s.bytes.size())
      return 0;
    // With 2500 bytes held, a request for 1000 at offset 2000 gives 500.
    size_t n = std::min<size_t>(count, s.bytes.size() - (size_t)offset);
    // Under this cap a request for 2048 bytes takes three calls, of 1000, 1000 and 48, so the
    // library has to go on asking until it has them all.
    if (s.shortReads)
      n = std::min<size_t>(n, 1000);
    std::memcpy(buffer, s.bytes.data() + offset, n);
    return (int64_t)n;
  }
  static void Close(void *context) { ((Served *)context)->closes++; }
  // Fill bytes before calling this, since the size is taken now. The context is a plain pointer to
  // this object, which must therefore stay in place and outlive the disc opened on it.
  dvd_disc_source Source() { return dvd_disc_source{this, bytes.size(), Read, Close}; }
};

// A file that cannot be opened gives an empty vector, just as an empty file does, so the caller
// has to check for that before relying on the bytes.
std::vector<uint8_t> FileBytes(const std::string &path) {
  std::vector<uint8_t> out;
  if (FILE *f = std::fopen(path.c_str(), "rb")) {
    char buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0)
      out.insert(out.end(), buf, buf + n);
    std::fclose(f);
  }
  return out;
}

// The whole file through dvd_disc_read in pieces of step bytes.
std::string ReadAll(const dvd_disc_tree *tree, dvd_disc_id id, size_t step) {
  // The length gathered so far is also the next offset, and a read that succeeds with 0 bytes ends
  // the loop. For a file of 229 bytes and full reads in steps of 7, that is 32 reads of 7, one of
  // 5 and one of 0.
  std::string out;
  std::vector<char> buf(step);
  for (;;) {
    size_t done = 0;
    // An error is returned as text in place of the content, so a failed comparison prints the
    // library's own line.
    if (dvd_disc_read(tree, id, out.size(), buf.data(), step, &done) != DVD_DISC_OK)
      return "<error: " + std::string(dvd_disc_last_error()) + ">";
    if (done == 0)
      return out;
    out.append(buf.data(), done);
  }
}

// Closes the disc when a test leaves its scope, also when a failed ASSERT returns early. Members
// of a scope are destroyed in reverse order, so a Served that backs the disc has to be declared
// before its Opened.
struct Opened {
  dvd_disc *disc = nullptr;
  ~Opened() { dvd_disc_close(disc); }
};

// Each case must give its status, a null disc and a line that names the cause. The zeros are the
// one case here that gets as far as a program's source, which is why the close count is checked
// after the loop.
TEST(CApi, OpenSaysWhatFailedWithAStatusAndALine) {
  const std::string missing = MakeTempDir("capi") + "/missing.iso";
  const std::vector<uint8_t> zeros(100000, 0);
  Served noImage;
  noImage.bytes = zeros;
  dvd_disc_source noImageSource = noImage.Source();
  dvd_disc_options badSize;
  dvd_disc_options_init(&badSize);
  // Only the size is spoiled after a proper init, so the refusal can come from nothing else in the
  // options.
  badSize.size = 0;
  dvd_disc_options badTree;
  dvd_disc_options_init(&badTree);
  badTree.tree = (dvd_disc_tree_kind)9;

  // The calls are stored as functions and run inside the loop, because dvd_disc_last_error has to
  // be read right after the call it belongs to, before the next case replaces the line.
  struct Case {
    const char *what;
    std::function<dvd_disc_status(dvd_disc **)> open;
    dvd_disc_status status;
    const char *line;  // a part of dvd_disc_last_error
  } cases[] = {
      {"a missing file", [&](dvd_disc **d) { return dvd_disc_open(missing.c_str(), nullptr, d); },
       DVD_DISC_ERROR_CANNOT_OPEN, "missing.iso"},
      {"zeros", [&](dvd_disc **d) { return dvd_disc_open_source(&noImageSource, nullptr, d); },
       DVD_DISC_ERROR_NOT_AN_IMAGE, "no UDF or ISO 9660"},
      {"options without their size", [&](dvd_disc **d) { return dvd_disc_open(Sample().c_str(), &badSize, d); },
       DVD_DISC_ERROR_ARGUMENT, "dvd_disc_options_init"},
      {"no such tree kind", [&](dvd_disc **d) { return dvd_disc_open(Sample().c_str(), &badTree, d); },
       DVD_DISC_ERROR_ARGUMENT, "tree"},
      {"a null path", [&](dvd_disc **d) { return dvd_disc_open(nullptr, nullptr, d); }, DVD_DISC_ERROR_ARGUMENT,
       "null"},
  };
  for (const Case &c : cases) {
    dvd_disc *d = (dvd_disc *)&c;  // must come back null
    EXPECT_EQ(c.open(&d), c.status) << c.what;
    EXPECT_EQ(d, nullptr) << c.what;
    EXPECT_NE(std::string(dvd_disc_last_error()).find(c.line), std::string::npos)
        << c.what << ": " << dvd_disc_last_error();
    EXPECT_STRNE(dvd_disc_status_text(c.status), "unknown status");
  }
  // A source that did not open is closed all the same, once.
  EXPECT_EQ(noImage.closes, 1);
  EXPECT_STREQ(dvd_disc_version(), "1.0.0");
}

// One image with a refused UDF tree beside served ones: opening succeeds, the refusal is kept as a
// fact of that tree, and it becomes an error only when the tree is asked for.
TEST(CApi, TreesCarryTheirFactsAndAnUnservedOneItsReason) {
  // The recognition sequence says UDF, but no anchor stands anywhere.
  iso_test::Options o;
  o.joliet = true;
  o.volumeId = "LABEL";
  iso_test::Built b = iso_test::BuildImage(
      iso_test::Node::Dir("", {iso_test::Node::File("A.TXT;1", "alpha")}), o);
  // Changes the finished image in place, so it has to run after BuildImage and before the bytes
  // are copied into the source.
  iso_test::AddUdfRecognitionWithoutAnchor(b);
  Served s;
  s.bytes = b.bytes;
  dvd_disc_source source = s.Source();
  Opened o1;
  ASSERT_EQ(dvd_disc_open_source(&source, nullptr, &o1.disc), DVD_DISC_OK) << dvd_disc_last_error();
  ASSERT_EQ(dvd_disc_tree_count(o1.disc), 3u);
  dvd_disc_tree_info info;
  ASSERT_EQ(dvd_disc_tree_info_at(o1.disc, 0, &info), DVD_DISC_OK);
  EXPECT_EQ(info.kind, DVD_DISC_TREE_UDF);
  EXPECT_FALSE(info.served);
  EXPECT_NE(std::string(info.reason).find("no anchor"), std::string::npos) << info.reason;
  ASSERT_EQ(dvd_disc_tree_info_at(o1.disc, 1, &info), DVD_DISC_OK);
  EXPECT_EQ(info.kind, DVD_DISC_TREE_JOLIET);
  EXPECT_TRUE(info.served);
  EXPECT_STREQ(info.reason, "");
  EXPECT_STREQ(info.label, "LABEL");
  // The image holds a root directory and one file, so a count of 1 leaves the root out.
  EXPECT_EQ(info.entries, 1u);
  // Three trees have the indexes 0 to 2, so 3 is the first one out of range.
  EXPECT_EQ(dvd_disc_tree_info_at(o1.disc, 3, &info), DVD_DISC_ERROR_ARGUMENT);

  // Asking for the refused tree gives its reason; AUTO skips it.
  const dvd_disc_tree *tree = nullptr;
  EXPECT_EQ(dvd_disc_get_tree(o1.disc, DVD_DISC_TREE_UDF, &tree), DVD_DISC_ERROR_NOT_SERVED);
  EXPECT_NE(std::string(dvd_disc_last_error()).find("no anchor"), std::string::npos) << dvd_disc_last_error();
  // A tree the image does not have gives the same status as one that was refused; only the error
  // line tells the two apart.
  EXPECT_EQ(dvd_disc_get_tree(o1.disc, DVD_DISC_TREE_ROCK_RIDGE, &tree), DVD_DISC_ERROR_NOT_SERVED);
  EXPECT_NE(std::string(dvd_disc_last_error()).find("holds no Rock Ridge"), std::string::npos);
  ASSERT_EQ(dvd_disc_get_tree(o1.disc, DVD_DISC_TREE_AUTO, &tree), DVD_DISC_OK);
  EXPECT_EQ(dvd_disc_tree_kind_of(tree), DVD_DISC_TREE_JOLIET);

  // The options' tree is what AUTO gives, and a refused one is said so.
  for (dvd_disc_tree_kind kind : {DVD_DISC_TREE_ISO9660, DVD_DISC_TREE_UDF}) {
    dvd_disc_options options;
    dvd_disc_options_init(&options);
    options.tree = kind;
    // A source for this round alone, declared ahead of o2 so that it is still there when o2 closes
    // the disc.
    Served again;
    again.bytes = b.bytes;
    dvd_disc_source src = again.Source();
    Opened o2;
    ASSERT_EQ(dvd_disc_open_source(&src, &options, &o2.disc), DVD_DISC_OK);
    // The open above succeeds even for the UDF choice. The refusal shows up here, and AUTO does
    // not fall back to another tree once the options have named one.
    const dvd_disc_status got = dvd_disc_get_tree(o2.disc, DVD_DISC_TREE_AUTO, &tree);
    if (kind == DVD_DISC_TREE_UDF) {
      EXPECT_EQ(got, DVD_DISC_ERROR_NOT_SERVED);
    } else {
      ASSERT_EQ(got, DVD_DISC_OK);
      EXPECT_EQ(dvd_disc_tree_kind_of(tree), DVD_DISC_TREE_ISO9660);
    }
  }
}

TEST(CApi, EntriesListingsAndPathsAgreeOnTheSampleDisc) {
  Opened o;
  ASSERT_EQ(dvd_disc_open(Sample().c_str(), nullptr, &o.disc), DVD_DISC_OK) << dvd_disc_last_error();
  const dvd_disc_tree *tree;
  ASSERT_EQ(dvd_disc_get_tree(o.disc, DVD_DISC_TREE_AUTO, &tree), DVD_DISC_OK);
  // The richest served: Rock Ridge, beside a UDF tree of the same files.
  EXPECT_EQ(dvd_disc_tree_kind_of(tree), DVD_DISC_TREE_ROCK_RIDGE);

  dvd_disc_id docs, guide;
  // Slashes at either end are accepted, and the next lookup resolves ".." on the way:
  // docs/notes/../guide.txt is docs/guide.txt.
  ASSERT_EQ(dvd_disc_find(tree, "/docs/", &docs), DVD_DISC_OK);
  ASSERT_EQ(dvd_disc_find(tree, "docs/notes/../guide.txt", &guide), DVD_DISC_OK);
  dvd_disc_entry e;
  ASSERT_EQ(dvd_disc_stat(tree, guide, &e), DVD_DISC_OK);
  EXPECT_EQ(e.kind, DVD_DISC_FILE);
  // Built from the pointer and the size, which shows that name_size counts the 9 characters
  // without a terminator.
  EXPECT_EQ(std::string(e.name, e.name_size), "guide.txt");
  EXPECT_EQ(e.size, 229u);
  EXPECT_EQ(e.parent, docs);
  EXPECT_TRUE(e.modified.valid);
  EXPECT_EQ(e.modified.seconds, 1714564800);  // 2024-05-01 12:00:00 UTC
  EXPECT_STREQ(e.link_target, "");

  // Children, the listing and child-by-name give one view of a directory.
  size_t count = 0;
  // With no buffer and a capacity of 0 the call only reports the count, which then sizes the
  // vector for the second call.
  ASSERT_EQ(dvd_disc_children(tree, DVD_DISC_ROOT, nullptr, 0, &count), DVD_DISC_OK);
  ASSERT_EQ(count, 4u);
  std::vector<dvd_disc_id> ids(count);
  ASSERT_EQ(dvd_disc_children(tree, DVD_DISC_ROOT, ids.data(), ids.size(), &count), DVD_DISC_OK);
  dvd_disc_listing *listing;
  ASSERT_EQ(dvd_disc_list(tree, DVD_DISC_ROOT, &listing), DVD_DISC_OK);
  ASSERT_EQ(listing->count, 4u);
  // Built with its length because the names are separated by NULs, at which a plain C string would
  // end. The four names take 5 + 5 + 5 + 11 = 26 bytes, each with its terminator.
  std::string blob(listing->names_blob, listing->names_size);
  // In recorded order: ISO 9660 sorts by the upper-case identifiers.
  EXPECT_EQ(blob, std::string("boot\0data\0docs\0README.txt\0", 26));
  for (size_t i = 0; i < listing->count; i++) {
    EXPECT_EQ(listing->ids[i], ids[i]);
    ASSERT_EQ(dvd_disc_stat(tree, ids[i], &e), DVD_DISC_OK);
    EXPECT_STREQ(listing->names[i], e.name);
    EXPECT_EQ(listing->kinds[i], (uint8_t)e.kind);
    EXPECT_EQ(listing->sizes[i], e.size);
    dvd_disc_id byName;
    ASSERT_EQ(dvd_disc_child(tree, DVD_DISC_ROOT, e.name, &byName), DVD_DISC_OK);
    EXPECT_EQ(byName, ids[i]);
  }
  // The comparisons with the listing's arrays must all come before this. Below, the pointer serves
  // only as an out-parameter.
  dvd_disc_listing_free(listing);

  // The path comes back whole, and a short buffer is told the size needed.
  char path[64];
  size_t need = 0;
  // A buffer of 5 bytes still gives OK, so a caller learns of the cut only by comparing need with
  // its capacity. The size needed includes the terminator: 14 characters and a NUL make 15.
  ASSERT_EQ(dvd_disc_path(tree, guide, path, 5, &need), DVD_DISC_OK);
  EXPECT_EQ(need, sizeof "docs/guide.txt");
  ASSERT_EQ(dvd_disc_path(tree, guide, path, sizeof path, &need), DVD_DISC_OK);
  EXPECT_STREQ(path, "docs/guide.txt");

  // Each way to miss says which way.
  struct Miss {
    // The calls run while the array is being filled, so by the time the loop checks got, the error
    // lines of the earlier ones have been replaced. Hence only statuses are compared here.
    dvd_disc_status got, want;
  } misses[] = {
      {dvd_disc_find(tree, "docs/nothing", &e.id), DVD_DISC_ERROR_NOT_FOUND},
      {dvd_disc_child(tree, DVD_DISC_ROOT, "DOCS", &e.id), DVD_DISC_ERROR_NOT_FOUND},
      {dvd_disc_list(tree, guide, &listing), DVD_DISC_ERROR_NOT_A_DIRECTORY},
      {dvd_disc_children(tree, 1u << 30, nullptr, 0, &count), DVD_DISC_ERROR_NOT_FOUND},
      {dvd_disc_stat(tree, DVD_DISC_NO_ENTRY, &e), DVD_DISC_ERROR_NOT_FOUND},
      {dvd_disc_stat(nullptr, DVD_DISC_ROOT, &e), DVD_DISC_ERROR_ARGUMENT},
  };
  for (const Miss &m : misses)
    EXPECT_EQ(m.got, m.want) << dvd_disc_status_text(m.got);
  // Repeated from the table so that the error line read next belongs to this call.
  EXPECT_EQ(dvd_disc_find(tree, "docs/nothing", &e.id), DVD_DISC_ERROR_NOT_FOUND);
  EXPECT_STREQ(dvd_disc_last_error(), "no \"docs/nothing\" in the image");

  // The one boot entry, read whole; no tracks on a bare image.
  ASSERT_EQ(dvd_disc_boot_count(o.disc), 1u);
  dvd_disc_boot_entry boot;
  ASSERT_EQ(dvd_disc_boot_entry_at(o.disc, 0, &boot), DVD_DISC_OK);
  EXPECT_EQ(boot.size, 2048u);
  std::vector<char> image(4096);
  size_t done = 0;
  // Asks for 4096 bytes of a 2048-byte entry: the read has to stop at the entry's end and say so
  // through done.
  ASSERT_EQ(dvd_disc_read_boot(o.disc, 0, 0, image.data(), image.size(), &done), DVD_DISC_OK);
  EXPECT_EQ(done, 2048u);
  std::vector<char> direct(2048);
  // The same bytes straight from the image, at the block the entry names. The cast makes the
  // product 64 bits wide, as block 2097152 times 2048 is already 4 GiB.
  ASSERT_EQ(dvd_disc_read_image(o.disc, (uint64_t)boot.load_block * 2048, direct.data(), 2048, &done),
            DVD_DISC_OK);
  EXPECT_EQ(std::memcmp(image.data(), direct.data(), 2048), 0);
  EXPECT_STREQ(dvd_disc_boot_reason(o.disc), "");
  // A bare image is one Mode 1 track over every block.
  ASSERT_EQ(dvd_disc_track_count(o.disc), 1u);
  dvd_disc_track track;
  ASSERT_EQ(dvd_disc_track_at(o.disc, 0, &track), DVD_DISC_OK);
  EXPECT_EQ(track.number, 1u);
  EXPECT_EQ(track.session, 1u);
  EXPECT_EQ(track.kind, DVD_DISC_TRACK_MODE1);
  EXPECT_EQ(track.first_block, 0);
  EXPECT_EQ(track.length, dvd_disc_image_size(o.disc) / 2048);
  EXPECT_EQ(dvd_disc_track_at(o.disc, 1, &track), DVD_DISC_ERROR_ARGUMENT);
}

// The disc opened by path is the reference for the one served by callbacks. Both use the Joliet
// tree so that the same paths can be looked up in each.
TEST(CApi, CallbackReadsGiveTheBytesAFileGivesAndSayWhenTheyFail) {
  const std::vector<uint8_t> bytes = FileBytes(Sample());
  ASSERT_FALSE(bytes.empty());
  Opened byPath;
  ASSERT_EQ(dvd_disc_open(Sample().c_str(), nullptr, &byPath.disc), DVD_DISC_OK);
  const dvd_disc_tree *fileTree;
  ASSERT_EQ(dvd_disc_get_tree(byPath.disc, DVD_DISC_TREE_JOLIET, &fileTree), DVD_DISC_OK);

  Served s;
  s.bytes = bytes;
  s.shortReads = true;
  dvd_disc_source source = s.Source();
  // A plain pointer rather than an Opened, because the test closes the disc itself to check the
  // count, and a second close at the end of the scope must not follow.
  dvd_disc *d = nullptr;
  ASSERT_EQ(dvd_disc_open_source(&source, nullptr, &d), DVD_DISC_OK) << dvd_disc_last_error();
  EXPECT_EQ(dvd_disc_image_size(d), bytes.size());
  const dvd_disc_tree *tree;
  ASSERT_EQ(dvd_disc_get_tree(d, DVD_DISC_TREE_JOLIET, &tree), DVD_DISC_OK);
  for (const char *path : {"README.txt", "boot/boot.img", "docs/notes/todo.txt"}) {
    dvd_disc_id a, b;
    ASSERT_EQ(dvd_disc_find(fileTree, path, &a), DVD_DISC_OK);
    ASSERT_EQ(dvd_disc_find(tree, path, &b), DVD_DISC_OK);
    const std::string want = ReadAll(fileTree, a, 65536);
    // Steps of 7 bytes start at many different offsets within a block, while steps of 65536 exceed
    // the 1000 bytes a callback gives. Both must join up to the same content.
    EXPECT_EQ(ReadAll(tree, b, 7), want) << path;
    EXPECT_EQ(ReadAll(tree, b, 65536), want) << path;
  }
  // Past the end a read gives nothing, and no failure.
  dvd_disc_id readme;
  ASSERT_EQ(dvd_disc_find(tree, "README.txt", &readme), DVD_DISC_OK);
  char buf[16];
  // Starts at 99 so that a 0 afterwards proves the call wrote it.
  size_t done = 99;
  EXPECT_EQ(dvd_disc_read(tree, readme, 1u << 20, buf, sizeof buf, &done), DVD_DISC_OK);
  EXPECT_EQ(done, 0u);

  // Once the program's reads fail, so do the library's, with the path.
  s.failing = true;
  EXPECT_EQ(dvd_disc_read(tree, readme, 0, buf, sizeof buf, &done), DVD_DISC_ERROR_DAMAGED);
  EXPECT_NE(std::string(dvd_disc_last_error()).find("README.txt"), std::string::npos) << dvd_disc_last_error();
  // A failed read does not close the source; that happens once, with the disc.
  EXPECT_EQ(s.closes, 0);
  dvd_disc_close(d);
  EXPECT_EQ(s.closes, 1);
}

// The open options reach the view: a UDF file marked deleted is left out
// unless asked for, and then comes marked.
TEST(CApi, OpenOptionsReachTheViewAndEntriesCarryTheDeletedMark) {
  udf_image::Volume v;
  // The root's block is reserved first because the parent entry has to name it, while its contents
  // can be written only once the blocks of both files are known.
  const uint32_t root = v.AllocBlocks(1);
  const uint32_t live = v.AddFile({'l'}), gone = v.AddFile({'g'});
  v.PutDirectory(root,
                 {v.ParentEntry(root), v.Entry(u"gone.txt", gone, udf_image::kCharDeleted),
                  v.Entry(u"live.txt", live)},
                 udf_image::Alloc::Inline);
  // The file set has to point at the root before Build turns the volume into bytes.
  v.fileSet.rootBlock = root;
  // Serves both rounds. Each round's Opened closes its disc before the next one opens, so the two
  // never share the source at the same time.
  Served s;
  s.bytes = v.Build();
  for (const bool asked : {false, true}) {
    dvd_disc_options options;
    dvd_disc_options_init(&options);
    options.deleted = asked;
    dvd_disc_source source = s.Source();
    Opened o;
    ASSERT_EQ(dvd_disc_open_source(&source, &options, &o.disc), DVD_DISC_OK) << dvd_disc_last_error();
    const dvd_disc_tree *tree;
    ASSERT_EQ(dvd_disc_get_tree(o.disc, DVD_DISC_TREE_AUTO, &tree), DVD_DISC_OK);
    EXPECT_EQ(dvd_disc_tree_kind_of(tree), DVD_DISC_TREE_UDF);
    dvd_disc_listing *listing;
    ASSERT_EQ(dvd_disc_list(tree, DVD_DISC_ROOT, &listing), DVD_DISC_OK);
    // The mark is joined to the name, so one comparison covers which entries are there, their
    // order and their marks.
    std::vector<std::string> seen;
    for (size_t i = 0; i < listing->count; i++) {
      dvd_disc_entry e;
      ASSERT_EQ(dvd_disc_stat(tree, listing->ids[i], &e), DVD_DISC_OK);
      seen.push_back(std::string(e.name) + (e.deleted ? " deleted" : ""));
    }
    dvd_disc_listing_free(listing);
    const std::vector<std::string> expected =
        asked ? std::vector<std::string>{"gone.txt deleted", "live.txt"} : std::vector<std::string>{"live.txt"};
    EXPECT_EQ(seen, expected);
  }
}

// Eight threads share one disc and one tree without a lock of their own, mixing good reads with
// failing lookups.
TEST(CApi, ThreadsReadOneDiscAtOnceAndKeepTheirOwnLastError) {
  Opened o;
  ASSERT_EQ(dvd_disc_open(Sample().c_str(), nullptr, &o.disc), DVD_DISC_OK);
  const dvd_disc_tree *tree;
  ASSERT_EQ(dvd_disc_get_tree(o.disc, DVD_DISC_TREE_AUTO, &tree), DVD_DISC_OK);
  dvd_disc_id guide;
  ASSERT_EQ(dvd_disc_find(tree, "docs/guide.txt", &guide), DVD_DISC_OK);
  const std::string want = ReadAll(tree, guide, 65536);
  ASSERT_EQ(want.size(), 229u);

  // The threads only count what went wrong, and the one expectation on the total runs after all of
  // them have ended.
  std::atomic<int> wrong{0};
  std::vector<std::thread> threads;
  // The number t is captured by value, as the loop goes on changing it; everything else is
  // captured by reference and has to outlive the threads.
  for (int t = 0; t < 8; t++)
    threads.emplace_back([&, t] {
      // Each thread asks for the trees itself, then reads in its own steps.
      const dvd_disc_tree *mine;
      if (dvd_disc_get_tree(o.disc, DVD_DISC_TREE_AUTO, &mine) != DVD_DISC_OK || mine != tree)
        wrong++;
      // A name per thread shows whether an error line came from another one. With numbers 0 to 7
      // no name is the start of another, whereas "missing-1" would also be found in "missing-10".
      const std::string missing = "missing-" + std::to_string(t);
      dvd_disc_id id;
      for (int round = 0; round < 50; round++) {
        // The steps run from 1 to 92 bytes, so the threads drift apart: thread 0 needs 230 calls
        // for the 229 bytes, thread 7 only four, giving 92, 92, 45 and 0.
        if (ReadAll(mine, guide, 1 + t * 13) != want)
          wrong++;
        if (dvd_disc_find(mine, missing.c_str(), &id) != DVD_DISC_ERROR_NOT_FOUND ||
            std::string(dvd_disc_last_error()).find(missing) == std::string::npos)
          wrong++;
      }
    });
  // Joining comes before the count is read and before the disc, tree and strings the threads refer
  // to go out of scope. Destroying a thread that is still joinable would end the program.
  for (std::thread &t : threads)
    t.join();
  EXPECT_EQ(wrong, 0);
}

}  // namespace
