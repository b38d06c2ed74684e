/*
 * Loads the archiver library and fills the global table from which BoundEntryPoint serves typed
 * pointers. BindArchiver must succeed before an entry point is used, and ReleaseArchiver comes
 * after the last call. The module field is both the handle and the sign that something is loaded.
 */
#include "archiver/archiver_binding.h"

#include "archiver/depak_entry_points.h"

// Static storage starts zeroed: no module, and every slot null until the library is bound.
ArchiverBinding g_archiver;

namespace {

const char kLibraryFileName[] = "DEPAK.DLL";

struct EntryPointLookup {
  CommandRow row;
  uint16_t argumentCount;  // part of the name that some 32-bit libraries export
};

// The order in which the entry points are looked up.
const EntryPointLookup kLookupOrder[] = {
    {kRowArchiveCommand, ArgumentCount(DePakProc())},
    {kRowCheckArchive, ArgumentCount(DePakCheckArchiveProc())},
    {kRowConfigDialog, ArgumentCount(DePakConfigDialogProc())},
    {kRowSetCursorMode, ArgumentCount(DePakSetCursorModeProc())},
    {kRowGetCursorMode, ArgumentCount(DePakGetCursorModeProc())},
    {kRowSetBackGroundMode, ArgumentCount(DePakSetBackGroundModeProc())},
    {kRowGetBackGroundMode, ArgumentCount(DePakGetBackGroundModeProc())},
    {kRowSetCursorInterval, ArgumentCount(DePakSetCursorIntervalProc())},
    {kRowGetCursorInterval, ArgumentCount(DePakGetCursorIntervalProc())},
    {kRowGetRunning, ArgumentCount(DePakGetRunningProc())},
};
// Eleven rows less the version row make ten lookups; a new row without one stops the build.
static_assert(sizeof kLookupOrder / sizeof kLookupOrder[0] == kCommandCount - 1,
              "every row but DePakGetVersion names an entry point");

}  // namespace

uint16_t BindArchiver() {
  g_archiver.module = PlatformLoadLibrary(kLibraryFileName);
  if (g_archiver.module < kFirstModuleHandle) return 0;
  // A missing entry point does not fail the binding; its null slot is left for the code that wants
  // it to test.
  for (const EntryPointLookup &lookup : kLookupOrder)
    g_archiver.entryPoints[lookup.row] =
        PlatformGetProcAddress(g_archiver.module, kCommandTable[lookup.row], lookup.argumentCount);
  return kBindSucceeded;
}

void ReleaseArchiver() {
  if (g_archiver.module == 0) return;
  PlatformFreeLibrary(g_archiver.module);
  // Zero makes a second release do nothing. The slots keep their old addresses, so they must not
  // be called from here on.
  g_archiver.module = 0;
}
