// El Torito boot entries and the disc's tracks.
#include "CapiDisc.h"

namespace {

using capi::Fail;

}  // namespace

extern "C" {

// A null disc counts as one with no entries, so a loop up to this count never calls
// dvd_disc_boot_entry_at.
size_t dvd_disc_boot_count(const dvd_disc *disc) { return disc ? disc->view->BootEntries().size() : 0; }

const char *dvd_disc_boot_reason(const dvd_disc *disc) { return disc ? disc->view->BootReason().c_str() : ""; }

dvd_disc_status dvd_disc_boot_entry_at(const dvd_disc *disc, size_t index, dvd_disc_boot_entry *out) {
  // The null tests come first because the index test goes through disc; on failure out is left
  // unwritten.
  if (!disc || !out || index >= disc->view->BootEntries().size())
    return Fail(DVD_DISC_ERROR_ARGUMENT, "dvd_disc_boot_entry_at: a null disc or out, or no entry at that index");
  const disc::BootEntry &b = disc->view->BootEntries()[index];
  out->index = b.index;
  out->section = b.section;
  out->platform = b.platform;
  out->emulation = b.emulation;
  out->system_type = b.systemType;
  out->bootable = b.bootable;
  out->load_segment = b.loadSegment;
  out->sector_count = b.sectorCount;
  out->load_block = b.loadBlock;
  out->size = b.size;
  return DVD_DISC_OK;
}

dvd_disc_status dvd_disc_read_boot(const dvd_disc *disc, size_t index, uint64_t offset, void *buffer, size_t count,
                                   size_t *done) {
  // Building the error text below can allocate and throw, so the body runs inside Guard. A null
  // buffer is accepted only when count is 0.
  return capi::Guard([&] {
    if (!disc || !done || (!buffer && count) || index >= disc->view->BootEntries().size())
      return Fail(DVD_DISC_ERROR_ARGUMENT, "dvd_disc_read_boot: a null disc, buffer or done, or no such entry");
    *done = 0;
    // Only a negative result is an error, and it leaves done at 0. A result below count, even 0,
    // is a success that the caller sees through done.
    const int64_t got = disc->view->ReadBoot(disc->view->BootEntries()[index], offset, buffer, count);
    if (got < 0)
      return Fail(DVD_DISC_ERROR_DAMAGED, "boot entry " + std::to_string(index) + " cannot be read at byte " +
                                              std::to_string(offset));
    *done = (size_t)got;
    return DVD_DISC_OK;
  });
}

size_t dvd_disc_track_count(const dvd_disc *disc) {
  return disc ? disc->view->TableOfContents().tracks.size() : 0;
}

dvd_disc_status dvd_disc_track_at(const dvd_disc *disc, size_t index, dvd_disc_track *out) {
  if (!disc || !out || index >= dvd_disc_track_count(disc))
    return Fail(DVD_DISC_ERROR_ARGUMENT, "dvd_disc_track_at: a null disc or out, or no track at that index");
  const disc::TrackEntry &t = disc->view->TableOfContents().tracks[index];
  // A name's position here is its dvd_disc_track_kind value: "mode2" matches at k = 2 and is
  // stored as (dvd_disc_track_kind)2. Order and loop bound must therefore follow the header's
  // enum.
  static const char *const kKinds[] = {"audio", "mode1", "mode2", "mode2-form1", "mode2-form2"};
  // Stays in place when the track's kind matches none of the names.
  out->kind = DVD_DISC_TRACK_MODE1;
  for (int k = 0; k < 5; k++)
    if (t.kind == kKinds[k])
      out->kind = (dvd_disc_track_kind)k;
  out->number = t.number;
  out->session = t.session;
  out->first_block = t.start;
  out->length = t.length;
  return DVD_DISC_OK;
}

}  // extern "C"
