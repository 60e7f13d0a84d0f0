#pragma once

#include <QtGlobal>

// Bytes that the calling thread has handed to write(2) so far, refused ones not counted
// (the kernel's per-thread I/O count); -1 where the kernel keeps none. What a piece of
// code cost the disk is the difference of two readings around it.
[[nodiscard]] qint64 bytesWrittenByThisThread();
