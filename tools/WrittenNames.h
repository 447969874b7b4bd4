// The names extract writes entries under, decided in one place so that sum
// prints the very same ones: the safe form of each name (Text.h's rules for
// this system), a later entry giving way to an earlier one of the same
// name, and renamed ones moving aside as "name~2".
#pragma once

#include <set>
#include <string>
#include <string_view>

#include "Text.h"

// The names taken in one output directory. Where the system does not tell
// letter case apart (Windows), two names that differ in it alone collide.
class NameClaims {
 public:
  enum class Claim { Free, Taken, TakenIgnoringCase };
  Claim Take(const std::string &name);

 private:
  std::set<std::string> taken_;
  std::set<std::string> folded_;  // Windows: lower case
};

// MakeSafeName with this system's rules.
SafeName SafeNameHere(std::string_view name);

// What becomes of one entry of a directory being written: left out (why
// follows "skipped NAME: "), written under its own name, or under another
// (why stands between NAME and "; written as"). claims is null where no
// other entry of the directory can take the same name.
struct WrittenName {
  enum Outcome { Skip, Keep, Rename } outcome = Keep;
  std::string name;
  std::string why;
};
WrittenName NameToWrite(SafeName safe, NameClaims *claims);
inline WrittenName NameToWrite(std::string_view name, NameClaims &claims) {
  return NameToWrite(SafeNameHere(name), &claims);
}
