// UDF reader (placeholder until the reader lands).
#pragma once

#include "../common/MyTypes.h"
#include "../stream/StreamInterfaces.h"
#include "UdfProgress.h"

namespace NArchive {
namespace NUdf {

class CVolumeReader {
 public:
  HRESULT Open(IInStream *, CProgressVirt *) { return S_FALSE; }
};

}  // namespace NUdf
}  // namespace NArchive
