#pragma once

#include <stdint.h>

class ProgressMeter;

// 1 when path is an archive that can be read to its end: every header in
// mode 0 (and any mode other than 1), every file's data as well in mode 1.
// Warnings and entries refused for their names (see ArchiveInput::Next) do
// not make it unreadable; a damaged entry does.
// progress (may be null) follows the archive file as it is read.
int16_t CheckArchive(const char *path, int16_t mode, unsigned nameCodePage,
                     ProgressMeter *progress);
