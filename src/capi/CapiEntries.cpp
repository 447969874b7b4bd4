// Entries of a tree: paths, stat, children and reads.
#include <cstdlib>
#include <cstring>

#include "CapiDisc.h"

namespace {

using capi::Fail;

// A null handle and a handle whose tree was not stored yet both give null, so callers test one
// pointer for both. The acquire load pairs with the release store in dvd_disc_get_tree: a thread
// that sees the pointer also sees what was written before it was stored.
const disc::Tree *TreeOf(const dvd_disc_tree *tree) {
  return tree ? tree->tree.load(std::memory_order_acquire) : nullptr;
}

// The entry id names in tree, or null with the failure kept.
const disc::Entry *EntryOf(const disc::Tree &tree, dvd_disc_id id) {
  // The id comes from the caller and may name nothing, so the result is tested before any use.
  // Fail's status is dropped here because the function returns a pointer; a caller that gets null
  // must return DVD_DISC_ERROR_NOT_FOUND itself, to agree with the message kept.
  const disc::Entry *e = tree.Get(id);
  if (!e)
    Fail(DVD_DISC_ERROR_NOT_FOUND, "no entry " + std::to_string(id) + " in the tree");
  return e;
}

// The directory id names in tree, or the failure.
dvd_disc_status DirectoryOf(const disc::Tree &tree, dvd_disc_id id, const disc::Entry *&out) {
  // On success out is never null. It is also set when the entry exists but is no directory, so
  // callers go by the status and not by the pointer.
  out = EntryOf(tree, id);
  if (!out)
    return DVD_DISC_ERROR_NOT_FOUND;
  if (out->kind != disc::EntryKind::Directory)
    return Fail(DVD_DISC_ERROR_NOT_A_DIRECTORY, "\"" + tree.PathOf(*out) + "\" is not a directory");
  return DVD_DISC_OK;
}

}  // namespace

extern "C" {

// The path is looked up as given, and only the id goes back; the other calls here take that id. A
// missing path sets out to DVD_DISC_NO_ENTRY as well as failing, so a caller that looks only at
// the id still sees that nothing was found.
dvd_disc_status dvd_disc_find(const dvd_disc_tree *handle, const char *path, dvd_disc_id *out) {
  return capi::Guard([&] {
    const disc::Tree *tree = TreeOf(handle);
    if (!tree || !path || !out)
      return Fail(DVD_DISC_ERROR_ARGUMENT, "dvd_disc_find: a null tree, path or out");
    const disc::Entry *e = tree->Find(path);
    if (!e) {
      *out = DVD_DISC_NO_ENTRY;
      return Fail(DVD_DISC_ERROR_NOT_FOUND, std::string("no \"") + path + "\" in the image");
    }
    *out = e->id;
    return DVD_DISC_OK;
  });
}

// Fills out from the entry without allocating, so there is nothing to free afterwards. On failure
// out is left as it was.
dvd_disc_status dvd_disc_stat(const dvd_disc_tree *handle, dvd_disc_id id, dvd_disc_entry *out) {
  return capi::Guard([&] {
    const disc::Tree *tree = TreeOf(handle);
    if (!tree || !out)
      return Fail(DVD_DISC_ERROR_ARGUMENT, "dvd_disc_stat: a null tree or out");
    const disc::Entry *e = EntryOf(*tree, id);
    if (!e)
      return DVD_DISC_ERROR_NOT_FOUND;
    out->id = e->id;
    out->parent = e->parent;
    // A plain cast, so the two enums must number their kinds alike; a kind added to one needs the
    // same value in the other.
    out->kind = (dvd_disc_entry_kind)e->kind;
    // The name and the link target are lent, not copied: they point into the entry's own strings
    // and last no longer than the entry does. A caller that keeps them longer must copy them.
    out->name = e->name.c_str();
    out->name_size = e->name.size();
    out->size = e->size;
    out->modified = capi::CTime(e->modified);
    out->accessed = capi::CTime(e->accessed);
    out->changed = capi::CTime(e->changed);
    out->created = capi::CTime(e->created);
    out->mode = e->mode;
    out->uid = e->uid;
    out->gid = e->gid;
    out->links = e->links;
    out->device = e->device;
    out->link_target = e->linkTarget.c_str();
    out->data_key = e->dataKey;
    out->child_count = e->childCount;
    out->has_mode = e->hasMode;
    out->has_owner = e->hasOwner;
    out->hidden = e->hidden;
    out->deleted = e->deleted;
    return DVD_DISC_OK;
  });
}

// Looks up one name directly in dir, where dvd_disc_find takes a whole path. The out id is cleared
// before the lookups, so both a bad dir and a missing name leave DVD_DISC_NO_ENTRY there.
dvd_disc_status dvd_disc_child(const dvd_disc_tree *handle, dvd_disc_id dir, const char *name, dvd_disc_id *out) {
  return capi::Guard([&] {
    const disc::Tree *tree = TreeOf(handle);
    if (!tree || !name || !out)
      return Fail(DVD_DISC_ERROR_ARGUMENT, "dvd_disc_child: a null tree, name or out");
    *out = DVD_DISC_NO_ENTRY;
    const disc::Entry *d;
    // The declaration doubles as the test, which relies on DVD_DISC_OK being zero: any other
    // status is true and goes straight back, its message already kept by DirectoryOf.
    if (dvd_disc_status bad = DirectoryOf(*tree, dir, d))
      return bad;
    const disc::Entry *e = tree->Child(*d, name);
    if (!e)
      return Fail(DVD_DISC_ERROR_NOT_FOUND, std::string("no \"") + name + "\" in \"" + tree->PathOf(*d) + "\"");
    *out = e->id;
    return DVD_DISC_OK;
  });
}

// Null ids are allowed with a capacity of 0, which is how a caller asks for the count alone before
// making room.
dvd_disc_status dvd_disc_children(const dvd_disc_tree *handle, dvd_disc_id dir, dvd_disc_id *ids, size_t capacity,
                                  size_t *count) {
  return capi::Guard([&] {
    const disc::Tree *tree = TreeOf(handle);
    if (!tree || !count || (!ids && capacity))
      return Fail(DVD_DISC_ERROR_ARGUMENT, "dvd_disc_children: a null tree, ids or count");
    *count = 0;
    const disc::Entry *d;
    if (dvd_disc_status bad = DirectoryOf(*tree, dir, d))
      return bad;
    const std::vector<const disc::Entry *> children = tree->Children(*d);
    // Stops at whichever ends first, but count then gets the full number. With 5 children and room
    // for 3, three ids are written and count is 5; a count above the capacity tells the caller
    // that the list was cut, though the status is still DVD_DISC_OK.
    for (size_t i = 0; i < children.size() && i < capacity; i++)
      ids[i] = children[i]->id;
    *count = children.size();
    return DVD_DISC_OK;
  });
}

// Gives a whole directory in one call, with names, sizes, ids and kinds in parallel arrays: index
// i means the same child in each. The caller owns the listing and gives it back with
// dvd_disc_listing_free.
dvd_disc_status dvd_disc_list(const dvd_disc_tree *handle, dvd_disc_id dir, dvd_disc_listing **out) {
  return capi::Guard([&] {
    const disc::Tree *tree = TreeOf(handle);
    if (!tree || !out)
      return Fail(DVD_DISC_ERROR_ARGUMENT, "dvd_disc_list: a null tree or out");
    *out = nullptr;
    const disc::Entry *d;
    if (dvd_disc_status bad = DirectoryOf(*tree, dir, d))
      return bad;
    const std::vector<const disc::Entry *> children = tree->Children(*d);
    const size_t n = children.size();
    // Every name takes its bytes and a NUL. Names of 1, 3 and 0 bytes need 2 + 4 + 1 = 7. This sum
    // must match what the copy loop writes, or the loop would run past the block.
    size_t blob = 0;
    for (const disc::Entry *c : children)
      blob += c->name.size() + 1;
    // One block, widest members first so that each lies aligned: the
    // header, names, sizes, ids, kinds, then the names' bytes.
    const size_t at_names = sizeof(dvd_disc_listing);
    // Each offset is the one before plus that array's bytes. With 3 children and 8-byte pointers,
    // the sizes start 24 bytes after the names and the ids 24 bytes after the sizes.
    const size_t at_sizes = at_names + n * sizeof(const char *);
    const size_t at_ids = at_sizes + n * sizeof(uint64_t);
    const size_t at_kinds = at_ids + n * sizeof(dvd_disc_id);
    const size_t at_blob = at_kinds + n;
    // The extra byte holds the NUL written after the loop, so even an empty directory, where n and
    // blob are 0, has a readable names_blob. malloc is used because the block is released with
    // free.
    char *block = (char *)std::malloc(at_blob + blob + 1);
    if (!block)
      return Fail(DVD_DISC_ERROR_NO_MEMORY);
    dvd_disc_listing *listing = (dvd_disc_listing *)block;
    const char **names = (const char **)(block + at_names);
    uint64_t *sizes = (uint64_t *)(block + at_sizes);
    dvd_disc_id *ids = (dvd_disc_id *)(block + at_ids);
    uint8_t *kinds = (uint8_t *)(block + at_kinds);
    char *text = block + at_blob;
    size_t used = 0;
    for (size_t i = 0; i < n; i++) {
      const disc::Entry &c = *children[i];
      // The pointer is taken before used moves on, so it marks the start of this name. For names
      // of 1, 3 and 0 bytes the starts are 0, 2 and 6, and used ends at 7.
      names[i] = text + used;
      std::memcpy(text + used, c.name.data(), c.name.size());
      used += c.name.size();
      text[used++] = '\0';
      sizes[i] = c.size;
      ids[i] = c.id;
      kinds[i] = (uint8_t)c.kind;
    }
    text[used] = '\0';
    listing->count = n;
    listing->ids = ids;
    listing->kinds = kinds;
    listing->sizes = sizes;
    listing->names = names;
    listing->names_blob = text;
    // Counts each name's own NUL but not the last extra one.
    listing->names_size = used;
    *out = listing;
    return DVD_DISC_OK;
  });
}

// The arrays and the text lie in the same block as the header, so one free releases them all and
// pointers taken from the listing end with it. Null is accepted, as free does nothing with it.
void dvd_disc_listing_free(dvd_disc_listing *listing) { std::free(listing); }

// The size reported counts the closing NUL, and a null buffer with a capacity of 0 asks for the
// size alone.
dvd_disc_status dvd_disc_path(const dvd_disc_tree *handle, dvd_disc_id id, char *buffer, size_t capacity,
                              size_t *size) {
  return capi::Guard([&] {
    const disc::Tree *tree = TreeOf(handle);
    if (!tree || !size || (!buffer && capacity))
      return Fail(DVD_DISC_ERROR_ARGUMENT, "dvd_disc_path: a null tree, buffer or size");
    *size = 0;
    const disc::Entry *e = EntryOf(*tree, id);
    if (!e)
      return DVD_DISC_ERROR_NOT_FOUND;
    const std::string path = tree->PathOf(*e);
    *size = path.size() + 1;
    // All or nothing: a path of 9 bytes needs 10, and with room for 9 the buffer is not touched.
    // The status is DVD_DISC_OK either way, so the caller must compare size with its capacity
    // before using the buffer.
    if (capacity >= path.size() + 1)
      std::memcpy(buffer, path.c_str(), path.size() + 1);
    return DVD_DISC_OK;
  });
}

dvd_disc_status dvd_disc_read(const dvd_disc_tree *handle, dvd_disc_id id, uint64_t offset, void *buffer,
                              size_t count, size_t *done) {
  return capi::Guard([&] {
    const disc::Tree *tree = TreeOf(handle);
    if (!tree || !done || (!buffer && count))
      return Fail(DVD_DISC_ERROR_ARGUMENT, "dvd_disc_read: a null tree, buffer or done");
    *done = 0;
    const disc::Entry *e = EntryOf(*tree, id);
    if (!e)
      return DVD_DISC_ERROR_NOT_FOUND;
    std::string why;
    // A negative result is a failure, and any other is the number of bytes read. That number goes
    // to done, so a caller should go by done and not assume that count bytes arrived.
    const int64_t got = tree->Read(*e, offset, buffer, count, &why);
    if (got < 0)
      return Fail(DVD_DISC_ERROR_DAMAGED, "\"" + tree->PathOf(*e) + "\" cannot be read at byte " +
                                              std::to_string(offset) + (why.empty() ? "" : ": " + why));
    *done = (size_t)got;
    return DVD_DISC_OK;
  });
}

}  // extern "C"
