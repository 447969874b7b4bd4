// Opening and closing a disc, and what a disc says of itself.
#include <algorithm>
#include <cstddef>
#include <cstring>

#include "../platform/PositionalFile.h"
#include "CallbackSource.h"
#include "CapiDisc.h"

namespace {

using capi::Fail;

// Takes an int rather than the enum, so that a number outside the enum can be tested. It relies on
// DVD_DISC_TREE_AUTO being the lowest kind and DVD_DISC_TREE_ISO9660 the highest.
bool ValidKind(int kind) { return kind >= DVD_DISC_TREE_AUTO && kind <= DVD_DISC_TREE_ISO9660; }

// The caller's options, of whatever size its header knew, over the
// defaults.
dvd_disc_status TakeOptions(const dvd_disc_options *given, dvd_disc_options &options, disc::OpenOptions &view) {
  // Defaults go in first, so fields past the end of a shorter caller's struct keep them.
  dvd_disc_options_init(&options);
  if (given) {
    // The struct must reach at least to the end of tree. A size of 0, as in a struct that was
    // zeroed and not initialised, fails here.
    if (given->size < offsetof(dvd_disc_options, tree) + sizeof given->tree)
      return Fail(DVD_DISC_ERROR_ARGUMENT, "dvd_disc_options.size is not set: start from dvd_disc_options_init");
    // The smaller size bounds the copy: a shorter struct is not read past its end, and a longer
    // one does not overrun options. The copy also brings the caller's size along, hence the next
    // line.
    std::memcpy(&options, given, std::min<size_t>(given->size, sizeof options));
    options.size = sizeof options;
  }
  if (!ValidKind(capi::Raw(options.tree)))
    return Fail(DVD_DISC_ERROR_ARGUMENT, "dvd_disc_options.tree is no dvd_disc_tree_kind");
  view.session = options.session;
  view.track = options.track;
  view.sector = options.sector;
  view.deleted = options.deleted != 0;
  return DVD_DISC_OK;
}

// Turns what the view gave into a handle or a failure, for both ways of opening. A system error
// code, when there is one, adds its text to the message.
dvd_disc_status Opened(std::unique_ptr<disc::Disc> view, const disc::OpenResult &result,
                       const dvd_disc_options &options, dvd_disc **out) {
  if (!view)
    // A compressed image the view refuses cannot be read here, as a file
    // that does not open.
    return Fail(result.status == disc::OpenResult::NoFileSystem ? DVD_DISC_ERROR_NOT_AN_IMAGE
                                                                : DVD_DISC_ERROR_CANNOT_OPEN,
                result.error ? result.message + ": " + NPlatform::ErrorText(result.error) : result.message);
  auto made = std::make_unique<dvd_disc>();
  made->view = std::move(view);
  // Kept for dvd_disc_get_tree, which uses it when it is asked for DVD_DISC_TREE_AUTO.
  made->chosen = options.tree;
  // The owner pointers stay good after release, which hands over the same object without moving
  // it.
  for (dvd_disc_tree &t : made->trees)
    t.owner = made.get();
  *out = made.release();
  return DVD_DISC_OK;
}

}  // namespace

extern "C" {

const char *dvd_disc_version(void) { return DVD_DISC_VERSION; }

void dvd_disc_options_init(dvd_disc_options *options) {
  if (!options)
    return;
  *options = dvd_disc_options();
  options->size = sizeof *options;
  options->tree = DVD_DISC_TREE_AUTO;
  // Set apart from the zeroed fields because 0 would not be this field's default.
  options->sector = -1;
}

const char *dvd_disc_tree_kind_name(dvd_disc_tree_kind kind) {
  const int raw = capi::Raw(kind);
  // Answered before ViewKind, which has no automatic kind and would turn it into UDF.
  if (raw == DVD_DISC_TREE_AUTO)
    return "auto";
  if (!ValidKind(raw))
    return "";
  return disc::TreeKindName(capi::ViewKind(kind));
}

dvd_disc_status dvd_disc_open(const char *utf8Path, const dvd_disc_options *given, dvd_disc **out) {
  return capi::Guard([&] {
    // Cleared before the other checks, so every failure with a usable out leaves null there.
    if (out)
      *out = nullptr;
    if (!utf8Path || !out)
      return Fail(DVD_DISC_ERROR_ARGUMENT, "dvd_disc_open: a null path or out");
    dvd_disc_options options;
    disc::OpenOptions view;
    if (dvd_disc_status s = TakeOptions(given, options, view))
      return s;
    disc::OpenResult result;
    std::unique_ptr<disc::Disc> d = disc::Disc::Open(utf8Path, &result, view);
    return Opened(std::move(d), result, options, out);
  });
}

dvd_disc_status dvd_disc_open_source(const dvd_disc_source *given, const dvd_disc_options *givenOptions,
                                     dvd_disc **out) {
  if (out)
    *out = nullptr;
  // A failure here comes before the handover: close is not called, and the source is still the
  // caller's.
  if (!given || !given->read || !out)
    return Fail(DVD_DISC_ERROR_ARGUMENT, "dvd_disc_open_source: a null source, read callback or out");
  // From here on the source is the library's: whatever happens, its close
  // runs once, when the last reader lets go.
  std::shared_ptr<source::ImageSource> bytes;
  try {
    bytes = capi::CallbackSource(*given);
  } catch (const std::bad_alloc &) {
    // With no source object made, nothing else would run the close callback, so it is run by hand.
    if (given->close)
      given->close(given->context);
    return Fail(DVD_DISC_ERROR_NO_MEMORY);
  }
  return capi::Guard([&] {
    dvd_disc_options options;
    disc::OpenOptions view;
    // Returning here drops bytes, still held by this function, and with it the source.
    if (dvd_disc_status bad = TakeOptions(givenOptions, options, view))
      return bad;
    disc::OpenResult result;
    std::unique_ptr<disc::Disc> d = disc::Disc::OpenSource(std::move(bytes), &result, view);
    return Opened(std::move(d), result, options, out);
  });
}

// Null is accepted, as delete does nothing with it. The tree handles belong to the disc and must
// not be used after this.
void dvd_disc_close(dvd_disc *disc) { delete disc; }

uint64_t dvd_disc_image_size(const dvd_disc *disc) { return disc ? disc->view->ImageSize() : 0; }

dvd_disc_status dvd_disc_read_image(const dvd_disc *disc, uint64_t offset, void *buffer, size_t count,
                                    size_t *done) {
  if (!disc || !done || (!buffer && count))
    return Fail(DVD_DISC_ERROR_ARGUMENT, "dvd_disc_read_image: a null disc, buffer or done");
  *done = 0;
  const int64_t got = disc->view->ReadImage(offset, buffer, count);
  if (got < 0)
    return Fail(DVD_DISC_ERROR_DAMAGED, "the image cannot be read at byte " + std::to_string(offset));
  *done = (size_t)got;
  return DVD_DISC_OK;
}

}  // extern "C"
