/*
 * Owns the text buffer shared by the library calls and turns its contents into the work file. The
 * buffer must be allocated before these functions run, as none of them tests it for null.
 */
#include "archiver/work_file.h"

#include <stdio.h>
#include <string.h>

#include "archiver/depak_entry_points.h"
#include "common/messages.h"
#include "common/show_error.h"
#include "platform/platform.h"

char *g_workBuffer;

void ClearWorkBuffer() { memset(g_workBuffer, 0, kWorkBufferSize); }

CommandResult WriteWorkFile(const char *path, CommandResult libraryResult) {
  FILE *file = fopen(path, "wb");
  if (file == nullptr) return ReportWorkFileError(path);
  // The bound stops the scan at the buffer's end if the library left no NUL. Empty text gives
  // length 0 and a valid empty file.
  size_t length = strnlen(g_workBuffer, kWorkBufferSize);
  bool written = fwrite(g_workBuffer, 1, length, file) == length;
  // The close flushes the buffered text: a full disk shows only there.
  bool closed = fclose(file) == 0;
  return written && closed ? libraryResult : ReportWorkFileError(path);
}

CommandResult ReportWorkFileError(const char *path) {
  // The message is built over the library's text, which is lost from here on.
  PlatformFormat(g_workBuffer, kWorkBufferSize, kWorkFileErrorFormat, path);
  ShowError(g_workBuffer, kWorkFileErrorTitle);
  return kResultWorkFileError;
}
