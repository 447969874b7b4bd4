/*
 * dvd_disc: every tree of an optical-disc image (UDF, Rock Ridge, Joliet,
 * plain ISO 9660), its El Torito boot entries and its tracks, read without
 * mounting. A library of its own (libdvd_disc.so, dvd_disc.dll), apart from
 * the dvd_image exports.
 *
 * Text: paths given and names returned are UTF-8. Sizes and offsets are
 * 64-bit everywhere.
 *
 * Failure: each call that can fail returns a dvd_disc_status; DVD_DISC_OK
 * is 0. dvd_disc_status_text() names a status in one line;
 * dvd_disc_last_error() says in one line what went wrong in the last call
 * of this thread that failed.
 *
 * Threads: a dvd_disc and everything reached through it (trees, entries,
 * boot entries, tracks, reads) may be used from any number of threads at
 * once. Only dvd_disc_close must not overlap any other call on the same
 * disc. Read callbacks (dvd_disc_open_source) are called from whichever
 * threads read, possibly at once.
 *
 * Ownership: the caller frees what it opens with the matching call:
 * dvd_disc_close for a disc, dvd_disc_listing_free for a listing. Every
 * other pointer handed out (trees, strings in structs, names) belongs to
 * the disc and stays valid until dvd_disc_close.
 */
#ifndef DVD_DISC_H
#define DVD_DISC_H

#include <stddef.h>
#include <stdint.h>

#if defined(_WIN32) && defined(DVD_DISC_BUILDING)
#define DVD_DISC_API __declspec(dllexport)
#elif defined(_WIN32)
#define DVD_DISC_API __declspec(dllimport)
#elif defined(DVD_DISC_BUILDING)
#define DVD_DISC_API __attribute__((visibility("default")))
#else
#define DVD_DISC_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

#define DVD_DISC_VERSION_MAJOR 1
#define DVD_DISC_VERSION_MINOR 0
#define DVD_DISC_VERSION_PATCH 0

typedef enum dvd_disc_status {
  DVD_DISC_OK = 0,
  DVD_DISC_ERROR_ARGUMENT = 1,      /* a null handle or pointer, an index out of range */
  DVD_DISC_ERROR_CANNOT_OPEN = 2,   /* the file cannot be opened or read (also a compressed
                                       image this build cannot decode) */
  DVD_DISC_ERROR_NOT_AN_IMAGE = 3,  /* no UDF or ISO 9660 file system */
  DVD_DISC_ERROR_NOT_SERVED = 4,    /* that tree is absent or refused (its reason says why) */
  DVD_DISC_ERROR_NOT_FOUND = 5,     /* no entry at that path or id */
  DVD_DISC_ERROR_NOT_A_DIRECTORY = 6,
  DVD_DISC_ERROR_DAMAGED = 7,       /* the image cannot be read there */
  DVD_DISC_ERROR_NO_MEMORY = 8
} dvd_disc_status;

typedef enum dvd_disc_tree_kind {
  DVD_DISC_TREE_AUTO = 0, /* the richest served, as the tool reads by default */
  DVD_DISC_TREE_UDF = 1,
  DVD_DISC_TREE_ROCK_RIDGE = 2,
  DVD_DISC_TREE_JOLIET = 3,
  DVD_DISC_TREE_ISO9660 = 4
} dvd_disc_tree_kind;

typedef enum dvd_disc_entry_kind {
  DVD_DISC_DIRECTORY = 0,
  DVD_DISC_FILE = 1,
  DVD_DISC_SYMLINK = 2,
  DVD_DISC_BLOCK_DEVICE = 3,
  DVD_DISC_CHAR_DEVICE = 4,
  DVD_DISC_FIFO = 5,
  DVD_DISC_SOCKET = 6
} dvd_disc_entry_kind;

typedef enum dvd_disc_track_kind {
  DVD_DISC_TRACK_AUDIO = 0,
  DVD_DISC_TRACK_MODE1 = 1,
  DVD_DISC_TRACK_MODE2 = 2,
  DVD_DISC_TRACK_MODE2_FORM1 = 3,
  DVD_DISC_TRACK_MODE2_FORM2 = 4
} dvd_disc_track_kind;

typedef struct dvd_disc dvd_disc;
typedef struct dvd_disc_tree dvd_disc_tree;
typedef uint32_t dvd_disc_id;
#define DVD_DISC_ROOT ((dvd_disc_id)0)
#define DVD_DISC_NO_ENTRY ((dvd_disc_id)0xFFFFFFFFu)

/* A moment in UTC; valid is 0 where the disc records no date. */
typedef struct dvd_disc_time {
  int64_t seconds; /* since 1970-01-01 00:00:00 UTC */
  uint32_t nanoseconds;
  int32_t valid;
} dvd_disc_time;

/* What to open of an image. Start from dvd_disc_options_init(). */
typedef struct dvd_disc_options {
  uint32_t size;           /* sizeof(dvd_disc_options), set by init */
  dvd_disc_tree_kind tree; /* the tree dvd_disc_get_tree(disc, DVD_DISC_TREE_AUTO) gives */
  uint32_t session;        /* 0: the last session that holds data */
  uint32_t track;          /* 0: the data track of that session */
  int64_t sector;          /* a volume starting at this block; -1: where the track starts */
  int32_t deleted;         /* non-zero: serve UDF entries marked deleted */
} dvd_disc_options;

/* The image's bytes as a program serves them (from memory, a network, a
 * store of its own). read copies up to count bytes at offset into buffer
 * and returns how many: fewer only at the end of the image, -1 on
 * failure. It may be called from several threads at once. close, when
 * set, is called once when the library is done with the source: by
 * dvd_disc_close, or by dvd_disc_open_source when it fails (though not
 * when source or read is null). */
typedef struct dvd_disc_source {
  void *context;
  uint64_t size; /* the image's size in bytes */
  int64_t (*read)(void *context, uint64_t offset, void *buffer, size_t count);
  void (*close)(void *context);
} dvd_disc_source;

/* One tree of the image, served or refused. */
typedef struct dvd_disc_tree_info {
  dvd_disc_tree_kind kind;
  int32_t served;
  const char *reason;   /* why it is not served; "" when it is */
  const char *label;    /* volume label */
  const char *revision; /* "2.01" (UDF), "RRIP 1.12" (Rock Ridge), else "" */
  const char *volume_set;
  const char *application;
  dvd_disc_time created, modified;
  uint64_t entries; /* below the root, when served */
} dvd_disc_tree_info;

/* An entry, as stat sees a file. */
typedef struct dvd_disc_entry {
  dvd_disc_id id;
  dvd_disc_id parent; /* DVD_DISC_NO_ENTRY for the root */
  dvd_disc_entry_kind kind;
  const char *name;   /* "" for the root; name_size bytes, NUL after them */
  size_t name_size;
  uint64_t size;      /* bytes dvd_disc_read serves */
  dvd_disc_time modified, accessed, changed, created;
  uint32_t mode;      /* permission bits (07777), when has_mode */
  uint32_t uid, gid;  /* when has_owner */
  uint32_t links;     /* recorded link count; 0 where not recorded */
  uint64_t device;    /* major << 32 | minor, for devices */
  const char *link_target; /* symbolic links; "" otherwise */
  uint64_t data_key;  /* the same non-zero key: the same data (hard links) */
  uint32_t child_count;
  int32_t has_mode, has_owner, hidden;
  int32_t deleted; /* a UDF entry marked deleted, served with options.deleted */
} dvd_disc_entry;

/* A directory's children in recorded order, in one piece: names[i] is
 * children i's name (NUL-terminated), kinds[i] its dvd_disc_entry_kind.
 * names_blob holds every name back to back, each followed by its NUL, in
 * names_size bytes, for callers that split it themselves. */
typedef struct dvd_disc_listing {
  size_t count;
  const dvd_disc_id *ids;
  const uint8_t *kinds;
  const uint64_t *sizes;
  const char *const *names;
  const char *names_blob;
  size_t names_size;
} dvd_disc_listing;

/* An El Torito boot entry. */
typedef struct dvd_disc_boot_entry {
  uint32_t index;        /* 0: the default entry, then section entries */
  int32_t section;       /* -1 for the default entry */
  uint8_t platform;      /* 0 x86 BIOS, 1 PowerPC, 2 Mac, 0xEF UEFI */
  uint8_t emulation;     /* 0 none, 1 1.2M, 2 1.44M, 3 2.88M floppy, 4 hard disk */
  uint8_t system_type;
  uint8_t bootable;
  uint16_t load_segment;
  uint16_t sector_count; /* as recorded, in 512-byte sectors */
  uint32_t load_block;   /* 2048-byte block of the image */
  uint64_t size;         /* bytes dvd_disc_read_boot serves */
} dvd_disc_boot_entry;

/* A track of the disc, as its table of contents gives it. */
typedef struct dvd_disc_track {
  uint32_t number;  /* 1..99 */
  uint32_t session; /* from 1 */
  dvd_disc_track_kind kind;
  int64_t first_block; /* disc address of its first sector */
  uint64_t length;     /* in sectors */
} dvd_disc_track;

/* --- Any thread, no disc needed --- */

/* "1.0.0": the library's version, which may be newer than the header's. */
DVD_DISC_API const char *dvd_disc_version(void);
/* One line naming a status ("not found"); never null. */
DVD_DISC_API const char *dvd_disc_status_text(dvd_disc_status status);
/* What went wrong in this thread's last failed call, in one line; "" when
 * none failed. Valid until this thread's next call that fails. */
DVD_DISC_API const char *dvd_disc_last_error(void);
DVD_DISC_API void dvd_disc_options_init(dvd_disc_options *options);
/* "udf", "rockridge", "joliet", "iso9660" ("auto" for DVD_DISC_TREE_AUTO). */
DVD_DISC_API const char *dvd_disc_tree_kind_name(dvd_disc_tree_kind kind);

/* --- Opening and closing --- */

/* Opens an image by path. options may be null for the defaults. A disc
 * whose every tree is refused still opens, so that its trees tell why. */
DVD_DISC_API dvd_disc_status dvd_disc_open(const char *utf8_path, const dvd_disc_options *options, dvd_disc **out);
/* The same over a program's reads. The source struct is copied. */
DVD_DISC_API dvd_disc_status dvd_disc_open_source(const dvd_disc_source *source, const dvd_disc_options *options,
                                                  dvd_disc **out);
/* Frees the disc and everything it handed out. Null is allowed. */
DVD_DISC_API void dvd_disc_close(dvd_disc *disc);

/* --- The disc --- */

DVD_DISC_API uint64_t dvd_disc_image_size(const dvd_disc *disc);
/* Every tree found, served or not, in the order UDF, Rock Ridge, Joliet,
 * ISO 9660. The first call reads them all. */
DVD_DISC_API size_t dvd_disc_tree_count(const dvd_disc *disc);
DVD_DISC_API dvd_disc_status dvd_disc_tree_info_at(const dvd_disc *disc, size_t index, dvd_disc_tree_info *out);
/* A served tree; DVD_DISC_TREE_AUTO gives the one the options chose.
 * NOT_SERVED (with the tree's reason in dvd_disc_last_error) otherwise. */
DVD_DISC_API dvd_disc_status dvd_disc_get_tree(const dvd_disc *disc, dvd_disc_tree_kind kind, const dvd_disc_tree **out);
DVD_DISC_API dvd_disc_tree_kind dvd_disc_tree_kind_of(const dvd_disc_tree *tree);
/* Positional read of the image itself; *done gets the bytes copied. */
DVD_DISC_API dvd_disc_status dvd_disc_read_image(const dvd_disc *disc, uint64_t offset, void *buffer, size_t count,
                                                 size_t *done);

/* --- Entries of a tree --- */

/* A '/'-separated path from the root: "" and "/" are the root, "." and
 * empty parts are skipped, ".." goes up but never above the root; on the
 * plain ISO 9660 tree a part that matches no name exactly matches ignoring
 * ASCII case. Links are not followed. */
DVD_DISC_API dvd_disc_status dvd_disc_find(const dvd_disc_tree *tree, const char *utf8_path, dvd_disc_id *out);
DVD_DISC_API dvd_disc_status dvd_disc_stat(const dvd_disc_tree *tree, dvd_disc_id id, dvd_disc_entry *out);
/* One child of a directory by its exact name. */
DVD_DISC_API dvd_disc_status dvd_disc_child(const dvd_disc_tree *tree, dvd_disc_id dir, const char *utf8_name,
                                            dvd_disc_id *out);
/* A directory's children, into ids (up to capacity); *count gets how many
 * there are, so that a call with capacity 0 asks for the size. */
DVD_DISC_API dvd_disc_status dvd_disc_children(const dvd_disc_tree *tree, dvd_disc_id dir, dvd_disc_id *ids,
                                               size_t capacity, size_t *count);
/* The same with names, kinds and sizes, in one allocation the caller frees
 * with dvd_disc_listing_free. */
DVD_DISC_API dvd_disc_status dvd_disc_list(const dvd_disc_tree *tree, dvd_disc_id dir, dvd_disc_listing **out);
DVD_DISC_API void dvd_disc_listing_free(dvd_disc_listing *listing);
/* The entry's '/'-joined path from the root, without a leading '/', into
 * buffer (NUL-terminated when it fits); *size gets the bytes it needs,
 * the NUL included. */
DVD_DISC_API dvd_disc_status dvd_disc_path(const dvd_disc_tree *tree, dvd_disc_id id, char *buffer, size_t capacity,
                                           size_t *size);
/* Copies up to count bytes of a file from offset into buffer; *done gets
 * the bytes copied, fewer only at the file's end. DAMAGED when the image
 * cannot be read there. */
DVD_DISC_API dvd_disc_status dvd_disc_read(const dvd_disc_tree *tree, dvd_disc_id id, uint64_t offset, void *buffer,
                                           size_t count, size_t *done);

/* --- Boot entries and tracks --- */

DVD_DISC_API size_t dvd_disc_boot_count(const dvd_disc *disc);
/* "" when the boot catalog is fine or absent; why it was not read else. */
DVD_DISC_API const char *dvd_disc_boot_reason(const dvd_disc *disc);
DVD_DISC_API dvd_disc_status dvd_disc_boot_entry_at(const dvd_disc *disc, size_t index, dvd_disc_boot_entry *out);
DVD_DISC_API dvd_disc_status dvd_disc_read_boot(const dvd_disc *disc, size_t index, uint64_t offset, void *buffer,
                                                size_t count, size_t *done);
/* The tracks of the disc in disc order, as its container records them; a
 * bare image is one data track over all its blocks. */
DVD_DISC_API size_t dvd_disc_track_count(const dvd_disc *disc);
DVD_DISC_API dvd_disc_status dvd_disc_track_at(const dvd_disc *disc, size_t index, dvd_disc_track *out);

#ifdef __cplusplus
}
#endif

#endif /* DVD_DISC_H */
