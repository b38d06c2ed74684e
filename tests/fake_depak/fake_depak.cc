// The ten entry points of a DEPAK.DLL that does no archive work: each logs
// its call with its arguments and returns what the script says.

#include <string>

#include "archiver/depak_entry_points.h"
#include "tests/fake_depak/call_log.h"
#include "tests/fake_depak/fake_platform.h"
#include "tests/fake_depak/fake_script.h"

namespace {

std::string Number(long value) { return std::to_string(value); }

// Fresh heap pages are zero, which would hide a caller that hands over a
// buffer it never cleared; leave freed memory full of non-NUL bytes instead,
// for the caller's next allocation to pick up.
__attribute__((constructor)) void LeaveDirtyHeap() { DirtyProgramHeap(kWorkBufferSize); }

int16_t Scripted(const char *entryPoint, const std::string &arguments) {
  LogCall(arguments.empty() ? entryPoint : std::string(entryPoint) + " " + arguments);
  return ScriptFor(entryPoint).result;
}

}  // namespace

extern "C" {

#ifndef FAKE_DEPAK_OMIT_DePak
int16_t DEPAK_CALL DePak(const char *commandLine, char *output, uint16_t outputSize) {
  int16_t result = Scripted("DePak", LoggedText(commandLine) + " " + Number(outputSize));
  // outputSize leaves room for the NUL after it.
  LeaveOutput(ScriptFor("DePak"), output, static_cast<size_t>(outputSize) + 1);
  return result;
}
#endif

int16_t DEPAK_CALL DePakCheckArchive(const char *archiveName, int16_t mode) {
  return Scripted("DePakCheckArchive", LoggedText(archiveName) + " " + Number(mode));
}

#ifndef FAKE_DEPAK_OMIT_DePakConfigDialog
int16_t DEPAK_CALL DePakConfigDialog(uint16_t ownerWindow, char *output, int16_t mode) {
  int16_t result = Scripted("DePakConfigDialog", Number(ownerWindow) + " " + Number(mode));
  LeaveOutput(ScriptFor("DePakConfigDialog"), output, kWorkBufferSize);
  return result;
}
#endif

#ifndef FAKE_DEPAK_OMIT_DePakSetCursorMode
int16_t DEPAK_CALL DePakSetCursorMode(int16_t mode) {
  return Scripted("DePakSetCursorMode", Number(mode));
}
#endif

int16_t DEPAK_CALL DePakGetCursorMode(void) { return Scripted("DePakGetCursorMode", ""); }

int16_t DEPAK_CALL DePakSetBackGroundMode(int16_t mode) {
  return Scripted("DePakSetBackGroundMode", Number(mode));
}

int16_t DEPAK_CALL DePakGetBackGroundMode(void) { return Scripted("DePakGetBackGroundMode", ""); }

int16_t DEPAK_CALL DePakSetCursorInterval(uint16_t interval) {
  return Scripted("DePakSetCursorInterval", Number(interval));
}

uint16_t DEPAK_CALL DePakGetCursorInterval(void) {
  return static_cast<uint16_t>(Scripted("DePakGetCursorInterval", ""));
}

#ifndef FAKE_DEPAK_OMIT_DePakGetRunning
int16_t DEPAK_CALL DePakGetRunning(void) { return Scripted("DePakGetRunning", ""); }
#endif
}
