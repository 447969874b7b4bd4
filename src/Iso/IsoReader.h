// ISO 9660 reader (placeholder until the reader lands).
#pragma once

#include "../common/MyTypes.h"
#include "../stream/StreamInterfaces.h"
#include "IsoRecords.h"

namespace NArchive {
namespace NIso {

class CVolumeReader {
 public:
  HRESULT Open(IInStream *) { return S_FALSE; }
};

}  // namespace NIso
}  // namespace NArchive
