// The contract between OVAK and any DEPAK.DLL: the ten entry points that the
// program looks up by name, with C linkage and 16-bit integers.
#pragma once

#include <stdint.h>

// On 32-bit Windows the entry points use the system's own calling convention,
// in which the entry point pops its arguments, and are exported by their bare
// names; everywhere else the compiler's default. A library built otherwise may
// predefine it (the test library does, to stand for one built with cdecl).
#ifndef DEPAK_CALL
#if defined(_WIN32) && (defined(__i386__) || defined(_M_IX86))
#define DEPAK_CALL __stdcall
#else
#define DEPAK_CALL
#endif
#endif

extern "C" {

typedef int16_t(DEPAK_CALL *DePakProc)(const char *commandLine, char *output, uint16_t outputSize);
typedef int16_t(DEPAK_CALL *DePakCheckArchiveProc)(const char *archiveName, int16_t mode);
typedef int16_t(DEPAK_CALL *DePakConfigDialogProc)(uint16_t ownerWindow, char *output,
                                                   int16_t mode);
typedef int16_t(DEPAK_CALL *DePakSetCursorModeProc)(int16_t mode);
typedef int16_t(DEPAK_CALL *DePakGetCursorModeProc)(void);
typedef int16_t(DEPAK_CALL *DePakSetBackGroundModeProc)(int16_t mode);
typedef int16_t(DEPAK_CALL *DePakGetBackGroundModeProc)(void);
typedef int16_t(DEPAK_CALL *DePakSetCursorIntervalProc)(uint16_t interval);
typedef uint16_t(DEPAK_CALL *DePakGetCursorIntervalProc)(void);
typedef int16_t(DEPAK_CALL *DePakGetRunningProc)(void);

// Declarations for a library that implements the contract; the program
// itself never links against these, it only looks them up.
int16_t DEPAK_CALL DePak(const char *commandLine, char *output, uint16_t outputSize);
int16_t DEPAK_CALL DePakCheckArchive(const char *archiveName, int16_t mode);
int16_t DEPAK_CALL DePakConfigDialog(uint16_t ownerWindow, char *output, int16_t mode);
int16_t DEPAK_CALL DePakSetCursorMode(int16_t mode);
int16_t DEPAK_CALL DePakGetCursorMode(void);
int16_t DEPAK_CALL DePakSetBackGroundMode(int16_t mode);
int16_t DEPAK_CALL DePakGetBackGroundMode(void);
int16_t DEPAK_CALL DePakSetCursorInterval(uint16_t interval);
uint16_t DEPAK_CALL DePakGetCursorInterval(void);
int16_t DEPAK_CALL DePakGetRunning(void);
}

// The number of arguments of an entry point's type; 32-bit Windows tool chains
// write four bytes for each into a decorated name.
template <typename Result, typename... Arguments>
constexpr uint16_t ArgumentCount(Result(DEPAK_CALL *)(Arguments...)) {
  return sizeof...(Arguments);
}

// Size of the buffer handed to DePak and DePakConfigDialog, and the output
// size handed to DePak (one less, leaving room for the terminating NUL).
const uint16_t kWorkBufferSize = 65530;
const uint16_t kOutputLimit = 65529;
