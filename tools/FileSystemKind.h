// Which reader serves an open image, told apart through the exports alone.
#pragma once

#include "dvd_image.h"

enum class FileSystemKind { Udf, Iso9660, Joliet };

FileSystemKind DetectFileSystem(dvd_image_t *image);

// "UDF", "ISO 9660", "ISO 9660 with Joliet"
const char *FileSystemName(FileSystemKind kind);
// "udf", "iso9660", "joliet", for JSON
const char *FileSystemKey(FileSystemKind kind);
