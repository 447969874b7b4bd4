// A directory listing with attributes (READDIRPLUS) written straight in the
// kernel's record layout: the listing of a walked tree is most of what the
// mount answers, and a record made in place costs a fraction of one made
// through a struct stat and libfuse's conversion.
#pragma once

#include <sys/stat.h>

#include <cstddef>
#include <cstdint>

class ListingReply {
 public:
  ListingReply(char *buffer, size_t size) : buffer_(buffer), size_(size) {}

  // A name with its inode number and kind only: the kernel links no inode
  // for it. False, writing nothing, when the record does not fit.
  bool AddBare(const char *name, size_t length, uint64_t ino, mode_t kind, uint64_t next);
  // A name with the attributes a lookup would answer, kept for seconds.
  bool AddEntry(const char *name, size_t length, const struct stat &attr, uint64_t seconds, uint64_t next);

  size_t Used() const { return used_; }

 private:
  // The record's start, zeroed up to its name, or null when it does not fit.
  char *Record(size_t length);
  void Name(char *record, const char *name, size_t length, uint64_t ino, mode_t kind, uint64_t next);

  char *buffer_;
  size_t size_;
  size_t used_ = 0;
  size_t last_ = 0;  // the padded size of the record Record gave last
};
