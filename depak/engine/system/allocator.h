// How the C library's allocator gives freed memory back to the system.
#pragma once

// Keeps freed memory for reuse (up to some tens of MB) instead of handing it
// back to the system at once: the zip writer makes and frees a compressor for
// every entry, and giving those pages back each time, then faulting them in
// again, in every thread, costs more than compressing a small file.
void KeepFreedMemoryForReuse();

// True once the process was refused an allocation larger than any archive
// could need (the worker refuses those, see depak/worker/absurd_allocations.h):
// libarchive's "out of memory" is then the archive's damage. False where no
// worker says so (a caller's process, a sanitizer's build, Windows).
bool RefusedBeyondAnyArchive();
