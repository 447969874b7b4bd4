// The open and close sequence both adapters share; only the reader differs.
#pragma once

#include "Handles.h"

// Opens the image file read-only from its UTF-8 path and gives a stream
// holding one reference, or null.
CInFileStream *OpenImageStream(const char *path);

// Destroys what an adapter's Open built: the readers, the stream (whatever
// its count, closing the file) and the record.
void DestroyImageRecord(dvd_image_t *image);
