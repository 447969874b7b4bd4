// What the C handles hold, and the one way a C call fails: a status, with
// its line kept for dvd_disc_last_error.
#pragma once

#include <atomic>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "../../include/dvd_disc.h"
#include "../disc/DiscView.h"

struct dvd_disc_tree {
  const dvd_disc *owner = nullptr;
  // Set on first use, by whichever thread asks first, always to the same
  // tree: a cache on a disc that is otherwise read only.
  mutable std::atomic<const disc::Tree *> tree{nullptr};
};

struct dvd_disc {
  std::unique_ptr<disc::Disc> view;
  dvd_disc_tree_kind chosen = DVD_DISC_TREE_AUTO;  // the options' tree
  dvd_disc_tree trees[4];                          // by disc::TreeKind
};

namespace capi {

// Keeps why for dvd_disc_last_error and returns status.
dvd_disc_status Fail(dvd_disc_status status, const std::string &why);
// The status's own line as the reason.
dvd_disc_status Fail(dvd_disc_status status);

// Runs a call's body, turning what it throws into a status: nothing may
// unwind into C.
template <class Body>
dvd_disc_status Guard(Body body) noexcept {
  try {
    return body();
  } catch (const std::bad_alloc &) {
    return Fail(DVD_DISC_ERROR_NO_MEMORY);
  } catch (...) {
    return Fail(DVD_DISC_ERROR_DAMAGED, "unexpected failure inside the library");
  }
}

// The int a caller passed for one of the header's enums. C lets any int
// stand there, and C++ may not even load one outside the enum's range.
template <class Enum>
int Raw(const Enum &value) {
  static_assert(sizeof(Enum) == sizeof(int), "the header's enums are ints");
  int raw;
  std::memcpy(&raw, &value, sizeof raw);
  return raw;
}

disc::TreeKind ViewKind(dvd_disc_tree_kind kind);  // kind is not AUTO
dvd_disc_tree_kind CKind(disc::TreeKind kind);
dvd_disc_time CTime(const disc::Time &time);

}  // namespace capi
