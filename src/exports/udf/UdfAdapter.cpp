// The UDF adapter's lifecycle, volume label and directory operations. Its
// handles carry a reference index of the adapter's index: one per path.
#include "UdfAdapter.h"

#include <cstring>

#include "../../Udf/UdfDString.h"
#include "../../Udf/UdfReader.h"
#include "../../platform/Platform.h"
#include "../../stream/InFileStream.h"
#include "../../support/DiagnosticLog.h"
#include "../../support/TextConvert.h"
#include "../ImageOpen.h"

using namespace NArchive::NUdf;

namespace {

// The entry a foreign image leaves in the log names this place.
const char kLogSource[] = ".\\Udf\\udfAdapter";
const int kLogLine = 183;
const Int32 kRootRef = 0;
const Int32 kKindDirectory = 1;
const Int32 kKindOther = 2;

dvd_dir_t *NewDirHandle(dvd_image_t *image, Int32 refIndex) {
  dvd_dir_t *dir = new dvd_dir_t;
  dir->image = image;
  dir->udfFileIndex = refIndex;
  return dir;
}

// Room for any name in any ANSI code page: at most three bytes a unit.
const size_t kNameTextBytes = 3 * kMaxFileNameUnits;

// The text and its terminator, cut to size bytes; nothing after them.
void CopyTerminated(const char *text, size_t length, char *dest, Int32 size) {
  if (!dest || size <= 0)
    return;
  if (length < (size_t)size) {
    std::memcpy(dest, text, length);
    dest[length] = '\0';
  } else {
    std::memcpy(dest, text, (size_t)size);
  }
}

void CopyTerminated(const AString &text, char *dest, Int32 size) {
  CopyTerminated(text.data(), text.size(), dest, size);
}

// A name as WideToAnsi gives it, converted in one call on the stack; the
// general conversion only where that call does not succeed. False when
// the conversion fails.
bool CopyChildName(const CByteSpan &identifier, char *dest, Int32 size) {
  char16_t units[kMaxFileNameUnits];
  const size_t count = FileNameTo(identifier.Data(), identifier.Size(), units);
  if (count == 0) {
    CopyTerminated("", 0, dest, size);
    return true;
  }
  char text[kNameTextBytes];
  int usedDefault = 0;
  const int n = NPlatform::WideCharToMultiByte(NPlatform::kCpAcp, 0, units, (int)count, text, (int)sizeof text,
                                               "_", &usedDefault);
  if (n > 0) {
    CopyTerminated(text, (size_t)n, dest, size);
    return true;
  }
  AString spilled;
  if (!WideToAnsi(UString(units, count), spilled))
    return false;
  CopyTerminated(spilled, dest, size);
  return true;
}

void LogForeignImage() {
  const UInt32 error = NPlatform::GetLastError();
  NPlatform::SystemTime t;
  NPlatform::GetLocalTime(&t);
  WriteLog("%s(%d): %04d/%02d/%02d %02d:%02d:%02d %08x", kLogSource, kLogLine, t.wYear, t.wMonth, t.wDay, t.wHour,
           t.wMinute, t.wSecond, error);
  WriteLog("");
}

}  // namespace

UdfAdapter::UdfAdapter() : ImageAdapter(Format::Udf) {}
UdfAdapter::~UdfAdapter() = default;

CVolumeReader *UdfAdapter::OwnReader(const dvd_image_t *img) const {
  return img && img->adapter == this ? _reader.get() : nullptr;
}
CVolumeReader *UdfAdapter::OwnReader(const dvd_dir_t *dir) const { return dir ? OwnReader(dir->image) : nullptr; }
CVolumeReader *UdfAdapter::OwnReader(const dvd_file_t *file) const {
  return file ? OwnReader(file->image) : nullptr;
}

dvd_image_t *UdfAdapter::Open(const char *path) {
  return OpenImageRecord(*this, path, _reader,
                         [](CVolumeReader &reader, IInStream *stream) { return reader.Open(stream, nullptr); });
}

void UdfAdapter::Close(dvd_image_t *img) {
  _reader.reset();
  DestroyImageRecord(img);
}

void UdfAdapter::GetVolume(dvd_image_t *img, char *label, Int32 labelSize) {
  const CVolumeReader *reader = OwnReader(img);
  AString text;
  if (!reader || !WideToAnsi(reader->GetVolumeName(), text))
    return;
  CopyTerminated(text, label, labelSize);
}

dvd_dir_t *UdfAdapter::GetRootDir(dvd_image_t *img) {
  CVolumeReader *reader = OwnReader(img);
  if (!reader) {
    LogForeignImage();
    return nullptr;
  }
  if (!_index.Build(*reader) || reader->GetNumFiles() == 0)
    return nullptr;
  return NewDirHandle(img, kRootRef);
}

dvd_dir_t *UdfAdapter::OpenDir(dvd_dir_t *dir, const char *name) {
  const CVolumeReader *reader = OwnReader(dir);
  UString wideName;
  if (!reader || !name || !AnsiToWide(name, wideName))
    return nullptr;
  const Int32 found = _index.FindChildNode(dir->udfFileIndex, wideName);
  return found < 0 ? nullptr : NewDirHandle(dir->image, found);
}

Int32 UdfAdapter::GetDirChildCount(dvd_dir_t *dir) {
  const CVolumeReader *reader = OwnReader(dir);
  if (!reader || reader->GetNumPartitions() < 1 || reader->GetNumLogVols() < 1 || reader->GetNumItems() < 1)
    return 0;
  const CItem *item = _index.GetItemOfNode(dir->udfFileIndex);
  return item ? (Int32)item->SubFiles.Size() : 0;
}

Int32 UdfAdapter::IsDir(dvd_dir_t *dir) {
  const CVolumeReader *reader = OwnReader(dir);
  const CItem *item = reader ? _index.GetItemOfNode(dir->udfFileIndex) : nullptr;
  return item && item->IsDir() ? 1 : 0;
}

Int32 UdfAdapter::GetChild(const dvd_dir_t *dir, Int32 index, char *name, Int32 nameSize, Int32 *kind,
                           Int32 *hidden) {
  const CVolumeReader *reader = OwnReader(dir);
  if (!reader)
    return 0;
  const CIndexNode *child = _index.GetChildNode(dir->udfFileIndex, (UInt32)index);
  if (!child)
    return 0;
  const CFile *file = reader->GetFile(child->FileIndex);
  if (!file || !CopyChildName(file->Identifier, name, nameSize))
    return 0;
  if (kind)
    *kind = child->FileType == NLayout::kFileTypeDirectory ? kKindDirectory : kKindOther;
  if (hidden)
    *hidden = (file->FileCharacteristics & NLayout::kCharHidden) ? 1 : 0;
  return 1;
}

// A UDF image carries no El Torito catalog and no ISO 9660 descriptor that
// this adapter serves.
Int32 UdfAdapter::IsoCanBoot(dvd_image_t *) { return 0; }
Int64 UdfAdapter::GetBootImageSize(dvd_image_t *) { return 0; }
Int64 UdfAdapter::GetBootImage(dvd_image_t *, unsigned char *) { return 0; }
Int32 UdfAdapter::GetVolumeDescriptor(dvd_image_t *, ISOVolumeDiscriptor *) { return 1; }
