// What the UDF reader reports to while it reads a volume. A non-zero result
// from any call aborts the open with that code.
#pragma once

#include "../common/ResultCodes.h"

namespace NArchive {
namespace NUdf {

class CProgressVirt {
 public:
  virtual HRESULT ReportTotal(UInt64 totalBytes) = 0;
  virtual HRESULT CheckCancel() = 0;
  virtual HRESULT ReportCompleted(UInt64 numFiles) = 0;
  virtual ~CProgressVirt() {}
};

}  // namespace NUdf
}  // namespace NArchive
