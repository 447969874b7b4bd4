#pragma once
#include "dvd_image.h"

// Opens IMAGE or says on stderr why not.
dvd_image_t *openImageOrSay(const char *image);

int runTree(const char *image);
int runCount(const char *image);
