/*
 * Carries the two stored modes from the settings to the library before a command runs. Each setter
 * is independent of the other, and its answer is dropped, so a refused mode does not stop the
 * command.
 */
#include "archiver/stored_modes.h"

#include "archiver/archiver_binding.h"
#include "archiver/depak_entry_points.h"
#include "platform/entry_point_call.h"
#include "settings/settings_file.h"

void ApplyStoredModes() {
  int16_t groundMode = ReadGroundMode();
  DePakSetBackGroundModeProc setGroundMode =
      BoundEntryPoint<DePakSetBackGroundModeProc>(kRowSetBackGroundMode);
  if (setGroundMode != nullptr) CallEntryPoint(setGroundMode, groundMode);

  int16_t cursorMode = ReadCursorMode();
  DePakSetCursorModeProc setCursorMode = BoundEntryPoint<DePakSetCursorModeProc>(kRowSetCursorMode);
  if (setCursorMode != nullptr) CallEntryPoint(setCursorMode, cursorMode);
}
