// The contract between OVAK and any DEPAK.DLL: the ten entry points that the
// program looks up by name, with C linkage and 16-bit integers.
#pragma once

#include <stdint.h>

extern "C" {

typedef int16_t (*DePakProc)(const char *commandLine, char *output, uint16_t outputSize);
typedef int16_t (*DePakCheckArchiveProc)(const char *archiveName, int16_t mode);
typedef int16_t (*DePakConfigDialogProc)(uint16_t ownerWindow, char *output, int16_t mode);
typedef int16_t (*DePakSetCursorModeProc)(int16_t mode);
typedef int16_t (*DePakGetCursorModeProc)(void);
typedef int16_t (*DePakSetBackGroundModeProc)(int16_t mode);
typedef int16_t (*DePakGetBackGroundModeProc)(void);
typedef int16_t (*DePakSetCursorIntervalProc)(uint16_t interval);
typedef uint16_t (*DePakGetCursorIntervalProc)(void);
typedef int16_t (*DePakGetRunningProc)(void);

// Declarations for a library that implements the contract; the program
// itself never links against these, it only looks them up.
int16_t DePak(const char *commandLine, char *output, uint16_t outputSize);
int16_t DePakCheckArchive(const char *archiveName, int16_t mode);
int16_t DePakConfigDialog(uint16_t ownerWindow, char *output, int16_t mode);
int16_t DePakSetCursorMode(int16_t mode);
int16_t DePakGetCursorMode(void);
int16_t DePakSetBackGroundMode(int16_t mode);
int16_t DePakGetBackGroundMode(void);
int16_t DePakSetCursorInterval(uint16_t interval);
uint16_t DePakGetCursorInterval(void);
int16_t DePakGetRunning(void);
}

// Size of the buffer handed to DePak and DePakConfigDialog, and the output
// size handed to DePak (one less, leaving room for the terminating NUL).
const uint16_t kWorkBufferSize = 65530;
const uint16_t kOutputLimit = 65529;
