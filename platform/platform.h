// Every call that the core makes on the operating system. The core sees only
// this header and, for calling a library's entry points, entry_point_call.h;
// one half of platform/ implements it for the system it is built for, in the
// manner of the Windows interfaces it stands in for. The one call the other
// way, each half's entry file calling AppMain, is the system's start-up
// starting the program.
#pragma once

#include <stddef.h>
#include <stdint.h>

// A loaded library, 16 bits wide. Values below 32 are the loader's error
// codes and mean that nothing was loaded.
typedef uint16_t ModuleHandle;
const ModuleHandle kFirstModuleHandle = 32;

// An entry point as looked up; cast to its own type before calling.
typedef void (*ProcAddress)(void);

// Loads a library by bare file name from the application's own folder or the
// system's library search, never from the current folder as such.
ModuleHandle PlatformLoadLibrary(const char *fileName);

// The entry point of that name, or null when the library has none. On 32-bit
// Windows a name that is missing is looked for once more in the decorated
// forms that hold the size of its argumentCount arguments.
ProcAddress PlatformGetProcAddress(ModuleHandle module, const char *name, uint16_t argumentCount);

void PlatformFreeLibrary(ModuleHandle module);

// The integer stored under section and key in the profile file of that bare
// name, or defaultValue when there is none.
uint16_t PlatformGetProfileInt(const char *section, const char *key, int16_t defaultValue,
                               const char *fileName);

// Stores value under section and key, creating what is missing. Returns
// false when the file could not be written; the old file is then whole.
bool PlatformWriteProfileString(const char *section, const char *key, const char *value,
                                const char *fileName);

// Message box styles used by the program.
const uint16_t kMessageBoxOk = 0x0000;
const uint16_t kMessageBoxIconHand = 0x0010;
const uint16_t kMessageBoxTaskModal = 0x2000;

// Shows text under title, both code page 932, and returns when it is closed.
void PlatformMessageBox(const char *text, const char *title, uint16_t style);

// Formats into buffer, never past bufferSize bytes, always NUL-terminated.
// Only "%d" with an int and "%s" with a text are used.
void PlatformFormat(char *buffer, size_t bufferSize, const char *format, ...)
    __attribute__((format(printf, 3, 4)));

// The heap: a block of size bytes with undefined content, or null.
void *PlatformHeapAlloc(uint16_t size);
void PlatformHeapFree(void *block);
