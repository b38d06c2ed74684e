#include "archiver/archiver_binding.h"

ArchiverBinding g_archiver;

namespace {

const char kLibraryFileName[] = "DEPAK.DLL";

// The order in which the entry points are looked up.
const CommandRow kLookupOrder[] = {
    kRowArchiveCommand,    kRowCheckArchive,      kRowConfigDialog,      kRowSetCursorMode,
    kRowGetCursorMode,     kRowSetBackGroundMode, kRowGetBackGroundMode, kRowSetCursorInterval,
    kRowGetCursorInterval, kRowGetRunning,
};
static_assert(sizeof kLookupOrder / sizeof kLookupOrder[0] == kCommandCount - 1,
              "every row but DePakGetVersion names an entry point");

}  // namespace

uint16_t BindArchiver() {
  g_archiver.module = PlatformLoadLibrary(kLibraryFileName);
  if (g_archiver.module < kFirstModuleHandle) return 0;
  for (CommandRow row : kLookupOrder)
    g_archiver.entryPoints[row] = PlatformGetProcAddress(g_archiver.module, kCommandTable[row]);
  return kBindSucceeded;
}

void ReleaseArchiver() {
  if (g_archiver.module == 0) return;
  PlatformFreeLibrary(g_archiver.module);
  g_archiver.module = 0;
}
