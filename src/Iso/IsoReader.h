// ISO 9660 reader (placeholder until the reader lands).
#pragma once

#include "../common/MyTypes.h"
#include "../stream/StreamInterfaces.h"

namespace NArchive {
namespace NIso {

struct CDir {};

class CVolumeReader {
 public:
  HRESULT Open(IInStream *) { return S_FALSE; }
};

}  // namespace NIso
}  // namespace NArchive
