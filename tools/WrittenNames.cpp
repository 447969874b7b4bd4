/*
 * Settles collisions between names written into one directory, where the first to claim a name
 * keeps it. NameToWrite claims an already safe name through NameClaims, then keeps, numbers or
 * skips it, so the order of calls decides the result.
 */
#include "WrittenNames.h"

#include "System.h"

namespace {
constexpr unsigned kMaxRenameTries = 1000;
}  // namespace

NameClaims::Claim NameClaims::Take(const std::string &name) {
  if (!taken_.insert(name).second)
    return Claim::Taken;
  if (kWindowsNames && !folded_.insert(LowerCaseName(name)).second) {
    // Only the folded form collided, so the exact name is given back: after "README" on Windows, a
    // second "Readme" is then renamed like the first instead of being skipped as Taken.
    taken_.erase(name);
    return Claim::TakenIgnoringCase;
  }
  return Claim::Free;
}

SafeName SafeNameHere(std::string_view name) { return MakeSafeName(name, kWindowsNames); }

WrittenName NameToWrite(SafeName safe, NameClaims *claims) {
  WrittenName out;
  if (safe.action == SafeName::Skip) {
    out.outcome = WrittenName::Skip;
    out.why = "it " + safe.why;
    return out;
  }
  NameClaims::Claim claim = claims ? claims->Take(safe.name) : NameClaims::Claim::Free;
  out.outcome = safe.action == SafeName::Rename ? WrittenName::Rename : WrittenName::Keep;
  out.why = std::move(safe.why);
  if (claim == NameClaims::Claim::Free) {
    out.name = std::move(safe.name);
    return out;
  }
  if (claim == NameClaims::Claim::Taken && safe.action == SafeName::Keep) {
    out.outcome = WrittenName::Skip;
    out.why = "an earlier entry was written under the same name";
    return out;
  }
  // A replacement, or a name that differs from an earlier one in letter
  // case alone, moves aside.
  for (unsigned k = 2; claim != NameClaims::Claim::Free && k <= kMaxRenameTries; k++) {
    // Each candidate is claimed as it is tried; null claims never get here, as claim is then Free.
    // On Windows, "A.txt" after "a.txt" becomes "A~2.txt".
    out.name = NumberedName(safe.name, k);
    claim = claims->Take(out.name);
  }
  if (claim != NameClaims::Claim::Free) {
    out.outcome = WrittenName::Skip;
    out.why = "no free name for it";
    out.name.clear();
    return out;
  }
  if (out.outcome == WrittenName::Keep)
    out.why = "differs from an earlier name in letter case only";
  out.outcome = WrittenName::Rename;
  return out;
}
