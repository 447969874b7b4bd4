// The trees of a disc: their facts and reasons, and a served one to read.
#include "CapiDisc.h"

namespace capi {

// The default takes in DVD_DISC_TREE_AUTO and unknown numbers as well as UDF, so callers must rule
// those out first, as dvd_disc_get_tree and dvd_disc_tree_kind_name do.
disc::TreeKind ViewKind(dvd_disc_tree_kind kind) {
  switch (kind) {
    case DVD_DISC_TREE_ROCK_RIDGE:
      return disc::TreeKind::RockRidge;
    case DVD_DISC_TREE_JOLIET:
      return disc::TreeKind::Joliet;
    case DVD_DISC_TREE_ISO9660:
      return disc::TreeKind::Iso9660;
    default:
      return disc::TreeKind::Udf;
  }
}

// Without a default in the switch, a compiler can warn of a kind left out; the return after it
// serves a value outside the enum.
dvd_disc_tree_kind CKind(disc::TreeKind kind) {
  switch (kind) {
    case disc::TreeKind::Udf:
      return DVD_DISC_TREE_UDF;
    case disc::TreeKind::RockRidge:
      return DVD_DISC_TREE_ROCK_RIDGE;
    case disc::TreeKind::Joliet:
      return DVD_DISC_TREE_JOLIET;
    case disc::TreeKind::Iso9660:
      return DVD_DISC_TREE_ISO9660;
  }
  return DVD_DISC_TREE_AUTO;
}

// An invalid time gives zeros, so leftover numbers never reach a caller that forgets to test
// valid.
dvd_disc_time CTime(const disc::Time &time) {
  dvd_disc_time t;
  t.seconds = time.valid ? time.seconds : 0;
  t.nanoseconds = time.valid ? time.nanoseconds : 0;
  t.valid = time.valid;
  return t;
}

}  // namespace capi

namespace {

using capi::Fail;

// The tree's line for a tree not served: its reason, or that the image
// holds none of that kind.
std::string NotServed(const dvd_disc &d, disc::TreeKind kind) {
  // The first unserved tree of that kind gives the reason, and later ones are not looked at.
  for (const disc::TreeInfo &info : d.view->Trees())
    if (info.kind == kind && !info.served)
      return std::string(disc::TreeKindTitle(kind)) + " is not served: " + info.reason;
  return std::string("the image holds no ") + disc::TreeKindTitle(kind) + " tree";
}

}  // namespace

extern "C" {

// There is no status to return, so a failure gives 0, as a disc without trees would; only the kept
// message tells them apart.
size_t dvd_disc_tree_count(const dvd_disc *disc) {
  if (!disc)
    return 0;
  try {
    return disc->view->Trees().size();
  } catch (...) {
    Fail(DVD_DISC_ERROR_NO_MEMORY);
    return 0;
  }
}

dvd_disc_status dvd_disc_tree_info_at(const dvd_disc *disc, size_t index, dvd_disc_tree_info *out) {
  return capi::Guard([&] {
    // The null tests come first, since the index test reads the disc. With 2 trees, 0 and 1 pass
    // and 2 fails.
    if (!disc || !out || index >= disc->view->Trees().size())
      return Fail(DVD_DISC_ERROR_ARGUMENT, "dvd_disc_tree_info_at: a null disc or out, or no tree at that index");
    const disc::TreeInfo &info = disc->view->Trees()[index];
    out->kind = capi::CKind(info.kind);
    out->served = info.served;
    // The strings are lent from the disc's own tree facts, so they must not be freed or used after
    // the disc is closed.
    out->reason = info.reason.c_str();
    out->label = info.label.c_str();
    out->revision = info.revision.c_str();
    out->volume_set = info.volumeSet.c_str();
    out->application = info.applicationId.c_str();
    out->created = capi::CTime(info.created);
    out->modified = capi::CTime(info.modified);
    out->entries = info.entries;
    return DVD_DISC_OK;
  });
}

dvd_disc_status dvd_disc_get_tree(const dvd_disc *disc, dvd_disc_tree_kind kind, const dvd_disc_tree **out) {
  return capi::Guard([&] {
    const int raw = capi::Raw(kind);
    if (!disc || !out || raw < DVD_DISC_TREE_AUTO || raw > DVD_DISC_TREE_ISO9660)
      return Fail(DVD_DISC_ERROR_ARGUMENT, "dvd_disc_get_tree: a null disc or out, or no such tree kind");
    *out = nullptr;
    // Two steps: the kind chosen at opening stands in for an automatic one, and if that is
    // automatic too, the view picks its default tree. Someone who opened with Joliet and asks for
    // the automatic kind thus gets Joliet or a failure, never another tree.
    if (kind == DVD_DISC_TREE_AUTO)
      kind = disc->chosen;
    const disc::Tree *tree = nullptr;
    if (kind == DVD_DISC_TREE_AUTO) {
      tree = disc->view->DefaultTree();
      if (!tree)
        return Fail(DVD_DISC_ERROR_NOT_SERVED, "no tree of the image is served");
    } else {
      tree = disc->view->GetTree(capi::ViewKind(kind));
      if (!tree)
        return Fail(DVD_DISC_ERROR_NOT_SERVED, NotServed(*disc, capi::ViewKind(kind)));
    }
    // Indexed by the kind of the tree found, since the kind asked for may still be automatic. The
    // handle lives in the disc, so asking again for the same kind gives the same pointer and there
    // is nothing to free.
    const dvd_disc_tree &handle = disc->trees[(unsigned)tree->Kind()];
    // Stored before the handle is given out; TreeOf loads it with acquire.
    handle.tree.store(tree, std::memory_order_release);
    *out = &handle;
    return DVD_DISC_OK;
  });
}

dvd_disc_tree_kind dvd_disc_tree_kind_of(const dvd_disc_tree *tree) {
  // A null handle and one with no tree stored both give DVD_DISC_TREE_AUTO.
  const disc::Tree *t = tree ? tree->tree.load(std::memory_order_acquire) : nullptr;
  return t ? capi::CKind(t->Kind()) : DVD_DISC_TREE_AUTO;
}

}  // extern "C"
