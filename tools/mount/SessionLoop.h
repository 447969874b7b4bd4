// Serves a FUSE session until it is unmounted or gets SIGTERM, SIGINT or
// SIGHUP. One thread takes every request off the device and answers the
// quick ones itself; it keeps polling for a moment after each request, so
// that a walker's next request finds it awake instead of waiting for a
// sleeping thread to be scheduled. Reads of more than a few pages go to a
// pool of workers, so that the kernel's read-ahead and parallel readers
// are served at once.
#pragma once

#define FUSE_USE_VERSION 312
#include <fuse_lowlevel.h>

// 0 once unmounted or signalled, else -errno of the device.
int ServeSession(struct fuse_session *session, unsigned readers);
