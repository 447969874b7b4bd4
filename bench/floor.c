/* dvd_image_floor: what writing a tree costs on this machine, with nothing
 * to read. Makes the directories and files a workload's manifest lists
 * (kind, size, path; one entry a line) under TARGET, from one buffer in
 * memory: each file is opened, written, dated and closed, as an extraction
 * must do at least, and each directory dated once its files are in.
 *
 *   dvd_image_floor [--threads N] [--temporary] [--verbose] MANIFEST TARGET
 *
 * Threads (default 1) first make the directories a depth level at a time,
 * then take whole directories, so that no two of them create entries in one
 * directory at once. --verbose prints the time of each phase on stderr.
 *
 * --temporary makes each file the way dvd-image extract does, so that none
 * stands under its name before it is whole: opened without a name
 * (O_TMPFILE) in its directory, written, dated, linked under its name
 * (through /proc/self/fd where linking by the descriptor is refused), closed.
 * Where the target refuses files without a name, or refuses that link, the
 * files from then on are written under a temporary name and renamed to their
 * own once closed; --verbose says so once. */
#define _GNU_SOURCE
#include <errno.h>
#include <fcntl.h>
#include <pthread.h>
#include <stdatomic.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <time.h>
#include <unistd.h>

/* The date bench/generate gives every source entry. */
#define FIXED_MTIME 1600000000
#define MAX_THREADS 256

/* How a file comes by its name. */
enum naming {
  NAMED,     /* created under it */
  UNNAMED,   /* --temporary: O_TMPFILE, then linked */
  TEMPORARY, /* --temporary where unnamed files are refused: renamed */
};

struct file {
  const char *name;
  size_t size;
};

struct dir {
  const char *path; /* relative to TARGET; "." for TARGET itself */
  int depth;
  struct file *files;
  size_t count, capacity;
};

static struct {
  struct dir *dirs; /* sorted by depth after loading */
  size_t count, capacity;
  int target;
  const char *data;
  int max_depth;
  size_t *level_start; /* dirs[level_start[d] .. level_start[d + 1]) have depth d */
  atomic_size_t next;
  pthread_barrier_t level_done;
  atomic_int failures;
  atomic_int naming;
  atomic_size_t temporaries; /* numbers the temporary names */
  int verbose;
} plan;

static void die(const char *what, const char *detail) {
  fprintf(stderr, "dvd_image_floor: %s%s%s\n", what, detail ? ": " : "", detail ? detail : "");
  exit(1);
}

static void fail(const char *what, const char *path) {
  fprintf(stderr, "dvd_image_floor: %s %s: %s\n", what, path, strerror(errno));
  atomic_fetch_add(&plan.failures, 1);
}

static double now(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return (double)t.tv_sec + 1e-9 * (double)t.tv_nsec;
}

static void *grow(void *items, size_t *capacity, size_t item) {
  *capacity = *capacity ? 2 * *capacity : 16;
  void *grown = realloc(items, *capacity * item);
  if (!grown)
    die("out of memory", NULL);
  return grown;
}

static struct dir *add_dir(const char *path) {
  if (plan.count == plan.capacity)
    plan.dirs = grow(plan.dirs, &plan.capacity, sizeof *plan.dirs);
  struct dir *d = &plan.dirs[plan.count++];
  memset(d, 0, sizeof *d);
  d->path = path;
  for (const char *c = path; *c; c++)
    d->depth += *c == '/';
  if (strcmp(path, ".") != 0)
    d->depth++;
  return d;
}

static int by_depth(const void *a, const void *b) {
  const struct dir *x = a, *y = b;
  return x->depth != y->depth ? x->depth - y->depth : strcmp(x->path, y->path);
}

/* Directories by path, open addressing; the table holds indexes + 1. */
static size_t *slots;
static size_t slot_mask;

static size_t hash(const char *path) {
  size_t h = 14695981039346656037u;
  for (; *path; path++)
    h = (h ^ (unsigned char)*path) * 1099511628211u;
  return h;
}

static void index_dirs(void) {
  size_t size = 16;
  while (size < 2 * plan.count)
    size *= 2;
  slots = calloc(size, sizeof *slots);
  if (!slots)
    die("out of memory", NULL);
  slot_mask = size - 1;
  for (size_t i = 0; i < plan.count; i++) {
    size_t at = hash(plan.dirs[i].path) & slot_mask;
    while (slots[at])
      at = (at + 1) & slot_mask;
    slots[at] = i + 1;
  }
}

static struct dir *find_dir(const char *path) {
  for (size_t at = hash(path) & slot_mask; slots[at]; at = (at + 1) & slot_mask)
    if (!strcmp(plan.dirs[slots[at] - 1].path, path))
      return &plan.dirs[slots[at] - 1];
  return NULL;
}

/* The manifest, read whole and cut in place: its lines own every name. */
static char *read_all(const char *path) {
  FILE *in = fopen(path, "rb");
  if (!in)
    die("cannot open the manifest", path);
  size_t size = 0, capacity = 1 << 20, n;
  char *text = malloc(capacity + 1);
  while (text && (n = fread(text + size, 1, capacity - size, in)) > 0) {
    size += n;
    if (size == capacity)
      text = realloc(text, (capacity *= 2) + 1);
  }
  if (!text)
    die("out of memory", NULL);
  fclose(in);
  text[size] = '\0';
  return text;
}

struct line {
  char kind;
  size_t size;
  char *path;
};

/* Cuts the manifest into its lines, in place. */
static struct line *split(char *text, size_t *count) {
  size_t n = 0, capacity = 0;
  struct line *lines = NULL;
  for (char *line = text, *end; *line; line = end) {
    end = strchr(line, '\n');
    if (end)
      *end++ = '\0';
    else
      end = line + strlen(line);
    char *size = strchr(line, '\t');
    char *path = size ? strchr(size + 1, '\t') : NULL;
    if (!path || !path[1])
      die("a manifest line without kind, size and path", line);
    *path++ = '\0';
    if (n == capacity)
      lines = grow(lines, &capacity, sizeof *lines);
    lines[n++] = (struct line){line[0], strtoull(size + 1, NULL, 10), path};
  }
  *count = n;
  return lines;
}

static size_t load(const char *manifest) {
  size_t count, largest = 0;
  struct line *lines = split(read_all(manifest), &count);
  add_dir(".");
  for (size_t i = 0; i < count; i++)
    if (lines[i].kind == 'd')
      add_dir(lines[i].path);
  index_dirs();
  for (size_t i = 0; i < count; i++) {
    if (lines[i].kind != 'f')
      continue;
    char *path = lines[i].path, *slash = strrchr(path, '/');
    if (slash)
      *slash = '\0';
    struct dir *parent = find_dir(slash ? path : ".");
    if (!parent)
      die("a file in a directory the manifest does not list", path);
    if (parent->count == parent->capacity)
      parent->files = grow(parent->files, &parent->capacity, sizeof *parent->files);
    parent->files[parent->count++] = (struct file){slash ? slash + 1 : path, lines[i].size};
    if (lines[i].size > largest)
      largest = lines[i].size;
  }
  free(lines);
  free(slots);
  qsort(plan.dirs, plan.count, sizeof *plan.dirs, by_depth);
  plan.max_depth = plan.dirs[plan.count - 1].depth;
  plan.level_start = calloc((size_t)plan.max_depth + 2, sizeof *plan.level_start);
  if (!plan.level_start)
    die("out of memory", NULL);
  for (size_t i = 0, d = 0; d <= (size_t)plan.max_depth + 1; d++) {
    while (i < plan.count && plan.dirs[i].depth < (int)d)
      i++;
    plan.level_start[d] = i;
  }
  return largest;
}

static void set_date(int fd, const char *path) {
  const struct timespec times[2] = {{0, UTIME_OMIT}, {FIXED_MTIME, 0}};
  if (futimens(fd, times) != 0)
    fail("cannot date", path);
}

/* The first thread to find unnamed files refused says so; every file
 * after goes through a temporary name. */
static void refuse_unnamed(const char *why) {
  const int saved = errno;
  int expected = UNNAMED;
  if (atomic_compare_exchange_strong(&plan.naming, &expected, TEMPORARY) && plan.verbose)
    fprintf(stderr, "dvd_image_floor: %s (%s); temporary names and a rename instead\n", why, strerror(saved));
  errno = saved;
}

/* Opens a file to be written; TEMP is left empty unless the file is made
 * under a temporary name. */
static int open_file(int dirfd, const char *name, char *temp, size_t room, enum naming *how) {
  temp[0] = '\0';
  *how = (enum naming)atomic_load_explicit(&plan.naming, memory_order_relaxed);
  if (*how == NAMED)
    return openat(dirfd, name, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (*how == UNNAMED) {
    const int fd = openat(dirfd, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0644);
    if (fd >= 0 || (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL))
      return fd;
    refuse_unnamed("the target refuses files without a name");
    *how = TEMPORARY;
  }
  snprintf(temp, room, ".dvd_image_floor-%ld-%zu.part", (long)getpid(), atomic_fetch_add(&plan.temporaries, 1));
  return openat(dirfd, temp, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
}

/* Linking by the descriptor alone needs a privilege; without it the link
 * goes through /proc. */
static int link_unnamed(int fd, int dirfd, const char *name) {
  if (linkat(fd, "", dirfd, name, AT_EMPTY_PATH) == 0)
    return 0;
  if (errno != EPERM && errno != ENOENT && errno != EACCES && errno != EINVAL)
    return -1;
  refuse_unnamed("linking a file by its descriptor is refused");
  char self[32];
  snprintf(self, sizeof self, "/proc/self/fd/%d", fd);
  return linkat(AT_FDCWD, self, dirfd, name, AT_SYMLINK_FOLLOW);
}

/* Never over anything: a link and an unlink where the file system cannot
 * rename without replacing. */
static int rename_into_place(int dirfd, const char *temp, const char *name) {
  if (renameat2(dirfd, temp, dirfd, name, RENAME_NOREPLACE) == 0)
    return 0;
  if (errno != EINVAL || linkat(dirfd, temp, dirfd, name, 0) != 0)
    return -1;
  return unlinkat(dirfd, temp, 0);
}

/* Gives a written and dated file its name and closes it. */
static void finish_file(int fd, int dirfd, const char *name, const char *temp, enum naming how) {
  if (how == UNNAMED && link_unnamed(fd, dirfd, name) != 0)
    fail("cannot link", name);
  if (close(fd) != 0)
    fail("cannot close", name);
  if (how == TEMPORARY && rename_into_place(dirfd, temp, name) != 0) {
    fail("cannot rename to", name);
    unlinkat(dirfd, temp, 0);
  }
}

static void write_files(struct dir *d) {
  int dirfd = openat(plan.target, d->path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dirfd < 0) {
    fail("cannot open", d->path);
    return;
  }
  char temp[64];
  for (size_t i = 0; i < d->count; i++) {
    const struct file *f = &d->files[i];
    enum naming how;
    int fd = open_file(dirfd, f->name, temp, sizeof temp, &how);
    if (fd < 0) {
      fail("cannot create", f->name);
      continue;
    }
    for (size_t done = 0; done < f->size;) {
      ssize_t n = write(fd, plan.data + done, f->size - done);
      if (n <= 0) {
        fail("cannot write", f->name);
        break;
      }
      done += (size_t)n;
    }
    set_date(fd, f->name);
    finish_file(fd, dirfd, f->name, temp, how);
  }
  set_date(dirfd, d->path);
  close(dirfd);
}

static void *work(void *unused) {
  (void)unused;
  /* Directories a level at a time: a level's parents all exist. */
  for (int depth = 1; depth <= plan.max_depth; depth++) {
    for (size_t i; (i = atomic_fetch_add(&plan.next, 1)) < plan.level_start[depth + 1] - plan.level_start[depth];) {
      const char *path = plan.dirs[plan.level_start[depth] + i].path;
      if (mkdirat(plan.target, path, 0755) != 0)
        fail("cannot make", path);
    }
    int last = pthread_barrier_wait(&plan.level_done);
    if (last == PTHREAD_BARRIER_SERIAL_THREAD)
      atomic_store(&plan.next, 0);
    pthread_barrier_wait(&plan.level_done);
  }
  /* Deepest first, so that a directory is dated after its subdirectories
   * are made; files land in any order. */
  for (size_t i; (i = atomic_fetch_add(&plan.next, 1)) < plan.count;)
    write_files(&plan.dirs[plan.count - 1 - i]);
  return NULL;
}

int main(int argc, char **argv) {
  unsigned threads = 1;
  int verbose = 0, arg = 1;
  for (; arg < argc && argv[arg][0] == '-'; arg++) {
    if (!strcmp(argv[arg], "--threads") && arg + 1 < argc) {
      threads = (unsigned)strtoul(argv[++arg], NULL, 10);
    } else if (!strcmp(argv[arg], "--temporary")) {
      atomic_store(&plan.naming, UNNAMED);
    } else if (!strcmp(argv[arg], "--verbose")) {
      verbose = 1;
    } else {
      break;
    }
  }
  if (argc - arg != 2 || threads < 1 || threads > MAX_THREADS) {
    fputs("usage: dvd_image_floor [--threads N] [--temporary] [--verbose] MANIFEST TARGET\n", stderr);
    return 2;
  }
  plan.verbose = verbose;
  const double start = now();
  const size_t largest = load(argv[arg]);
  /* Filled before the clock starts: no page faults while writing. */
  char *data = malloc(largest + 1);
  if (!data)
    die("out of memory", NULL);
  for (size_t i = 0; i <= largest; i++)
    data[i] = (char)(i * 131 + 7);
  plan.data = data;
  plan.target = open(argv[arg + 1], O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (plan.target < 0)
    die("cannot open the target", argv[arg + 1]);
  size_t files = 0, bytes = 0;
  for (size_t i = 0; i < plan.count; i++) {
    files += plan.dirs[i].count;
    for (size_t j = 0; j < plan.dirs[i].count; j++)
      bytes += plan.dirs[i].files[j].size;
  }

  const double created = now();
  pthread_barrier_init(&plan.level_done, NULL, threads);
  pthread_t workers[MAX_THREADS];
  for (unsigned t = 1; t < threads; t++)
    if (pthread_create(&workers[t], NULL, work, NULL) != 0)
      die("cannot start a thread", NULL);
  work(NULL);
  for (unsigned t = 1; t < threads; t++)
    pthread_join(workers[t], NULL);
  const double done = now();
  if (verbose)
    fprintf(stderr, "dvd_image_floor: %zu directories, %zu files, %zu bytes, %u threads: load %.3f s, write %.3f s\n",
            plan.count - 1, files, bytes, threads, created - start, done - created);
  return atomic_load(&plan.failures) ? 1 : 0;
}
