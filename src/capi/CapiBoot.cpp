// El Torito boot entries and the disc's tracks.
#include "CapiDisc.h"

namespace {

using capi::Fail;

}  // namespace

extern "C" {

size_t dvd_disc_boot_count(const dvd_disc *disc) { return disc ? disc->view->BootEntries().size() : 0; }

const char *dvd_disc_boot_reason(const dvd_disc *disc) { return disc ? disc->view->BootReason().c_str() : ""; }

dvd_disc_status dvd_disc_boot_entry_at(const dvd_disc *disc, size_t index, dvd_disc_boot_entry *out) {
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
  return capi::Guard([&] {
    if (!disc || !done || (!buffer && count) || index >= disc->view->BootEntries().size())
      return Fail(DVD_DISC_ERROR_ARGUMENT, "dvd_disc_read_boot: a null disc, buffer or done, or no such entry");
    *done = 0;
    const int64_t got = disc->view->ReadBoot(disc->view->BootEntries()[index], offset, buffer, count);
    if (got < 0)
      return Fail(DVD_DISC_ERROR_DAMAGED, "boot entry " + std::to_string(index) + " cannot be read at byte " +
                                              std::to_string(offset));
    *done = (size_t)got;
    return DVD_DISC_OK;
  });
}

// The view gives no table of contents yet: a bare image has none to give.
size_t dvd_disc_track_count(const dvd_disc *disc) {
  (void)disc;
  return 0;
}

dvd_disc_status dvd_disc_track_at(const dvd_disc *disc, size_t index, dvd_disc_track *out) {
  if (!disc || !out || index >= dvd_disc_track_count(disc))
    return Fail(DVD_DISC_ERROR_ARGUMENT, "dvd_disc_track_at: a null disc or out, or no track at that index");
  return DVD_DISC_OK;
}

}  // extern "C"
