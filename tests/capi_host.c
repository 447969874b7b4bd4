/* A host of libdvd_disc / dvd_disc.dll written in C, as a program outside
 * the project links it: on Windows it runs under Wine against the DLL.
 * Opens the sample disc by a UTF-8 path holding letters outside ASCII,
 * walks every tree and reads every file, reads over callbacks, and checks
 * that each failure comes back with its status and line. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "dvd_disc.h"

static int failures = 0;

/* Evaluates the condition once and carries on after a failure, so a caller that cannot go on must
   return by itself. The message arguments are evaluated after the condition has failed, which lets
   dvd_disc_last_error() report the call just made. The do/while makes the macro a single
   statement, usable in an unbraced if. */
#define CHECK(cond, ...)                          \
  do {                                            \
    if (!(cond)) {                                \
      fprintf(stderr, "FAIL line %d: ", __LINE__); \
      fprintf(stderr, __VA_ARGS__);               \
      fprintf(stderr, "\n");                      \
      failures++;                                 \
    }                                             \
  } while (0)

/* Sums every file's bytes below dir, read in odd steps; counts entries. */
static void walk(const dvd_disc_tree *tree, dvd_disc_id dir, int depth, unsigned long *entries,
                 unsigned long long *bytes) {
  dvd_disc_listing *listing;
  size_t i;
  /* The depth limit ends the walk should directories form a loop. It is tested first, so no
     listing is fetched, and none needs freeing, when it trips. */
  if (depth > 32 || dvd_disc_list(tree, dir, &listing) != DVD_DISC_OK) {
    CHECK(0, "list: %s", dvd_disc_last_error());
    return;
  }
  for (i = 0; i < listing->count; i++) {
    (*entries)++;
    if (listing->kinds[i] == DVD_DISC_DIRECTORY) {
      walk(tree, listing->ids[i], depth + 1, entries, bytes);
    } else {
      /* Not a divisor of 2048, so reads start and end at uneven offsets: with full reads, 2048
         bytes come as 1000, 1000 and 48. */
      char buffer[1000];
      uint64_t at = 0;
      size_t done;
      /* An error and the end of the file both stop the loop; the size comparison below tells them
         apart, since an early error leaves at short. */
      while (dvd_disc_read(tree, listing->ids[i], at, buffer, sizeof buffer, &done) == DVD_DISC_OK && done)
        at += done;
      CHECK(at == listing->sizes[i], "%s: read %llu of %llu bytes", listing->names[i], (unsigned long long)at,
            (unsigned long long)listing->sizes[i]);
      *bytes += at;
    }
  }
  /* Freed after the loop, as the recursion and the messages use its ids and names until then. */
  dvd_disc_listing_free(listing);
}

struct memory {
  unsigned char *data;
  size_t size;
  int closed;
};

/* Gives the count copied, cut at the end of the data: with 100 bytes held, 20 wanted at offset 90
   give 10, and offset 100 gives 0. */
static int64_t memory_read(void *context, uint64_t offset, void *buffer, size_t count) {
  struct memory *m = (struct memory *)context;
  if (offset >= m->size)
    return 0;
  /* Subtracts instead of adding offset and count, which could wrap; the test above keeps the
     difference positive. */
  if (count > m->size - offset)
    count = (size_t)(m->size - offset);
  memcpy(buffer, m->data + offset, count);
  return (int64_t)count;
}

static void memory_close(void *context) { ((struct memory *)context)->closed++; }

/* An order-sensitive sum over one read of at most 4096 bytes, plus the count read: bytes 1 and 2
   give 1 * 31 + 2 + 2 = 35. Zero stands for a failed lookup or read, and also for an empty file. */
static unsigned long long file_sum(const dvd_disc_tree *tree, const char *path) {
  dvd_disc_id id;
  unsigned char buffer[4096];
  size_t done = 0, i;
  unsigned long long sum = 0;
  if (dvd_disc_find(tree, path, &id) != DVD_DISC_OK || dvd_disc_read(tree, id, 0, buffer, sizeof buffer, &done))
    return 0;
  for (i = 0; i < done; i++)
    sum = sum * 31 + buffer[i];
  return sum + done;
}

int main(void) {
  dvd_disc *disc;
  const dvd_disc_tree *tree;
  dvd_disc_status s;
  size_t t, count;
  unsigned long long want;
  FILE *f;
  struct memory m;
  dvd_disc_source source;
  dvd_disc_id id;

  s = dvd_disc_open(DVD_TEST_UNICODE_IMAGE, NULL, &disc);
  CHECK(s == DVD_DISC_OK, "open %s: %s", DVD_TEST_UNICODE_IMAGE, dvd_disc_last_error());
  if (s != DVD_DISC_OK)
    return 1;
  count = dvd_disc_tree_count(disc);
  CHECK(count == 4, "%u trees", (unsigned)count);
  for (t = 0; t < count; t++) {
    dvd_disc_tree_info info;
    unsigned long entries = 0;
    unsigned long long bytes = 0;
    CHECK(dvd_disc_tree_info_at(disc, t, &info) == DVD_DISC_OK && info.served, "tree %u", (unsigned)t);
    CHECK(strcmp(info.label, "DVD_IMAGE_SAMPLE") == 0, "label %s", info.label);
    CHECK(dvd_disc_get_tree(disc, info.kind, &tree) == DVD_DISC_OK, "%s", dvd_disc_last_error());
    walk(tree, DVD_DISC_ROOT, 0, &entries, &bytes);
    CHECK(entries == 9 && entries == info.entries, "%s: %lu entries", dvd_disc_tree_kind_name(info.kind), entries);
    /* 2688 bytes in all, expected alike from every tree, whichever format it is read through. */
    CHECK(bytes == 328 + 2048 + 41 + 229 + 42, "%s: %llu bytes", dvd_disc_tree_kind_name(info.kind), bytes);
  }
  CHECK(dvd_disc_get_tree(disc, DVD_DISC_TREE_AUTO, &tree) == DVD_DISC_OK, "auto");
  /* Kept past the close of this disc, to compare with the same file read over callbacks. */
  want = file_sum(tree, "docs/guide.txt");
  CHECK(want != 0, "guide.txt");
  CHECK(dvd_disc_find(tree, "docs/missing.txt", &id) == DVD_DISC_ERROR_NOT_FOUND &&
            strstr(dvd_disc_last_error(), "docs/missing.txt"),
        "missing path: %s", dvd_disc_last_error());
  CHECK(dvd_disc_boot_count(disc) == 1, "boot entries");
  dvd_disc_close(disc);

  /* The same bytes served from memory. */
  f = fopen(DVD_TEST_SAMPLE, "rb");
  CHECK(f != NULL, "fopen %s", DVD_TEST_SAMPLE);
  if (!f)
    return 1;
  fseek(f, 0, SEEK_END);
  m.size = (size_t)ftell(f);
  fseek(f, 0, SEEK_SET);
  m.data = (unsigned char *)malloc(m.size);
  m.closed = 0;
  CHECK(m.data && fread(m.data, 1, m.size, f) == m.size, "read the sample");
  fclose(f);
  /* The source points at m on the stack, and memory_close just counts, so m.data stays ours to
     free once the disc is closed. */
  source.context = &m;
  source.size = m.size;
  source.read = memory_read;
  source.close = memory_close;
  CHECK(dvd_disc_open_source(&source, NULL, &disc) == DVD_DISC_OK, "open_source: %s", dvd_disc_last_error());
  CHECK(dvd_disc_get_tree(disc, DVD_DISC_TREE_JOLIET, &tree) == DVD_DISC_OK, "joliet");
  CHECK(file_sum(tree, "docs/guide.txt") == want, "the bytes over callbacks differ");
  dvd_disc_close(disc);
  CHECK(m.closed == 1, "close called %d times", m.closed);

  /* What is no image, or no file, says so. */
  memset(m.data, 0, m.size);
  /* Back to zero, as closing the disc above has already counted one. */
  m.closed = 0;
  /* A failed open must null disc, which still holds the closed handle, and must close the source
     it was given. */
  CHECK(dvd_disc_open_source(&source, NULL, &disc) == DVD_DISC_ERROR_NOT_AN_IMAGE && !disc, "zeros opened");
  CHECK(m.closed == 1, "a failed open closed the source %d times", m.closed);
  free(m.data);
  CHECK(dvd_disc_open(DVD_TEST_SAMPLE ".missing", NULL, &disc) == DVD_DISC_ERROR_CANNOT_OPEN && !disc,
        "a missing file opened");
  CHECK(strstr(dvd_disc_last_error(), ".missing") != NULL, "%s", dvd_disc_last_error());
  CHECK(strcmp(dvd_disc_version(), "1.0.0") == 0, "version %s", dvd_disc_version());

  if (failures)
    fprintf(stderr, "%d check(s) failed\n", failures);
  else
    printf("capi_host: every tree walked and read, callbacks and failures as said\n");
  return failures ? 1 : 0;
}
