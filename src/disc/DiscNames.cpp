// Names of the view's kinds, for people and for machine-readable output.
#include "DiscView.h"

namespace disc {

const char *TreeKindName(TreeKind kind) {
  switch (kind) {
    case TreeKind::Udf:
      return "udf";
    case TreeKind::RockRidge:
      return "rockridge";
    case TreeKind::Joliet:
      return "joliet";
    case TreeKind::Iso9660:
      return "iso9660";
  }
  // Reached only by a value outside the enum, as each named kind returns above.
  return "?";
}

const char *TreeKindTitle(TreeKind kind) {
  switch (kind) {
    case TreeKind::Udf:
      return "UDF";
    case TreeKind::RockRidge:
      return "Rock Ridge";
    case TreeKind::Joliet:
      return "Joliet";
    case TreeKind::Iso9660:
      return "ISO 9660";
  }
  return "?";
}

const char *BootPlatformName(uint8_t platform) {
  switch (platform) {
    case 0:
      return "BIOS";
    case 1:
      return "PowerPC";
    case 2:
      return "Mac";
    case 0xEF:
      return "UEFI";
    default:
      break;
  }
  // Holds the text of all 256 codes, each four characters and a NUL. For 0x91, the high nibble 9
  // and the low nibble 1 give "0x91".
  struct HexNames {
    char text[256][5];
    HexNames() {
      static const char kDigits[] = "0123456789abcdef";
      for (unsigned i = 0; i < 256; i++) {
        text[i][0] = '0';
        text[i][1] = 'x';
        text[i][2] = kDigits[i >> 4];
        text[i][3] = kDigits[i & 15];
        text[i][4] = 0;
      }
    }
  };
  // Built on the first call with an unnamed code; the language makes that initialization
  // thread-safe. Being static, the returned text stays valid after the call, and the caller must
  // not free it.
  static const HexNames names;
  return names.text[platform];
}

// Unlike the platform names, unlisted codes share one text here, so a caller that needs the number
// must print it from the entry.
const char *BootEmulationName(uint8_t emulation) {
  switch (emulation) {
    case 0:
      return "none";
    case 1:
      return "1.2M floppy";
    case 2:
      return "1.44M floppy";
    case 3:
      return "2.88M floppy";
    case 4:
      return "hard disk";
    default:
      return "unknown";
  }
}

}  // namespace disc
