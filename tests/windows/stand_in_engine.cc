// A stand-in depak-engine.dll for the tests of our DEPAK.DLL on Windows. It
// does no archive work; it reports what the library arranged around the call
// and what text reached it. When DEPAK_STAND_IN_LOG names a file, each load
// of it into a process appends "loaded" there.
//
// Command lines of DepakEngineRun:
//   observe               "level=L overwrite=O progress=P class=C worker=W",
//                         C the process's priority class in hex, W 1 when
//                         no DEPAK.DLL is loaded in the engine's process
//   echo TEXT             "hex=" and the bytes of the whole command line in hex
//   say HEX               the bytes HEX stands for, as the report
//   wait STARTED RELEASE  make the file STARTED, return once RELEASE exists
//                         (15 when DepakEngineRequestStop came first)
//   result N              return N
//   overrun               fill all outputSize + 1 bytes, no NUL
//   crash                 report "about to crash", then write through a null pointer
//   stall                 report "stalling", then sleep for good, reading and writing nothing
//   hog MB                take MB megabytes in blocks of one, touching each, and
//                         hold them a second: 10 (out of memory) when a block
//                         is refused
//   announce PATH...      tell of each PATH as a temporary just made, then
//                         crash; a PATH after "+" is made first, one after
//                         "=" is told as a folder the command may write in
//                         (the list of folders ends before the first
//                         temporary)
// DepakEngineCheck returns 1 when the file archiveName (UTF-8) exists, else 0.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <windows.h>

#include <string>

#include "depak/engine/engine_api.h"
#include "depak/result_codes.h"

namespace {

const DWORD kWaitLimitMs = 60000;
const DWORD kPollMs = 5;
const DWORD kHoldMs = 1000;

volatile LONG g_stopRequested;

std::wstring Wide(const char *utf8) {
  int units = MultiByteToWideChar(CP_UTF8, 0, utf8, -1, nullptr, 0);
  std::wstring wide(units > 0 ? units : 1, L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8, -1, &wide[0], units);
  wide.resize(wide.size() - 1);
  return wide;
}

bool Exists(const char *utf8Path) {
  return GetFileAttributesW(Wide(utf8Path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

void Observe(const DepakEngineOptions *options, char *output, size_t outputRoom) {
  snprintf(output, outputRoom, "level=%d overwrite=%d progress=%d class=%lx worker=%d\n",
           options->compressionLevel, options->overwriteByDefault, options->progress ? 1 : 0,
           GetPriorityClass(GetCurrentProcess()), GetModuleHandleW(L"DEPAK.DLL") ? 0 : 1);
}

void Crash(void) {
  volatile int *nowhere = nullptr;
  *nowhere = 1;
}

int16_t Hog(long megabytes) {
  const size_t block = 1 << 20;
  for (long i = 0; i < megabytes; ++i) {
    char *taken = static_cast<char *>(malloc(block));
    if (!taken) return kDepakOutOfMemory;
    memset(taken, 1, block);
  }
  // Held a while, as work that goes on with it would.
  Sleep(kHoldMs);
  return kDepakOk;
}

void Announce(const char *commandLine, const DepakEngineOptions *options) {
  std::string paths = strchr(commandLine, ' ') ? strchr(commandLine, ' ') + 1 : "";
  bool foldersOpen = true;
  for (size_t start = 0; start < paths.size();) {
    size_t end = paths.find(' ', start);
    if (end == std::string::npos) end = paths.size();
    std::string path = paths.substr(start, end - start);
    start = end + 1;
    if (path[0] == '=') {
      options->temporary(options->temporaryContext, path.c_str() + 1, 2);
      continue;
    }
    if (foldersOpen) options->temporary(options->temporaryContext, "", 2);
    foldersOpen = false;
    if (path[0] == '+') {
      path.erase(0, 1);
      CloseHandle(CreateFileW(Wide(path.c_str()).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_NORMAL, nullptr));
    }
    options->temporary(options->temporaryContext, path.c_str(), 1);
  }
  Crash();
}

void Echo(const char *commandLine, char *output, size_t outputRoom) {
  std::string text = "hex=";
  char digits[4];
  for (const char *byte = commandLine; *byte; ++byte) {
    snprintf(digits, sizeof digits, "%02x", static_cast<unsigned char>(*byte));
    text += digits;
  }
  snprintf(output, outputRoom, "%s\n", text.c_str());
}

void Say(const char *hex, char *output, size_t outputRoom) {
  size_t used = 0;
  unsigned value;
  while (used + 1 < outputRoom && sscanf(hex, "%2x", &value) == 1) {
    output[used++] = static_cast<char>(value);
    hex += 2;
  }
  output[used] = '\0';
}

int16_t Wait(const char *started, const char *release, char *output, size_t outputRoom) {
  CloseHandle(CreateFileW(Wide(started).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                          FILE_ATTRIBUTE_NORMAL, nullptr));
  for (DWORD waited = 0; waited < kWaitLimitMs; waited += kPollMs) {
    if (g_stopRequested) return kDepakInterrupted;
    if (Exists(release)) {
      snprintf(output, outputRoom, "released\n");
      return kDepakOk;
    }
    Sleep(kPollMs);
  }
  snprintf(output, outputRoom, "timed out\n");
  return kDepakInternalError;
}

void NoteLoad(void) {
  const char *log = getenv("DEPAK_STAND_IN_LOG");
  FILE *file = log ? fopen(log, "ab") : nullptr;
  if (!file) return;
  fputs("loaded\n", file);
  fclose(file);
}

}  // namespace

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) NoteLoad();
  return TRUE;
}

extern "C" int16_t DepakEngineRun(const char *commandLine, char *output, uint16_t outputSize,
                                  const DepakEngineOptions *options) {
  g_stopRequested = 0;
  char verb[16] = "", first[1024] = "", second[1024] = "";
  sscanf(commandLine, "%15s %1023s %1023s", verb, first, second);
  size_t room = outputSize + 1u;
  output[0] = '\0';
  if (strcmp(verb, "observe") == 0) {
    Observe(options, output, room);
  } else if (strcmp(verb, "echo") == 0) {
    Echo(commandLine, output, room);
  } else if (strcmp(verb, "say") == 0) {
    Say(first, output, room);
  } else if (strcmp(verb, "wait") == 0) {
    return Wait(first, second, output, room);
  } else if (strcmp(verb, "result") == 0) {
    return static_cast<int16_t>(atoi(first));
  } else if (strcmp(verb, "overrun") == 0) {
    memset(output, 'x', room);
  } else if (strcmp(verb, "crash") == 0) {
    snprintf(output, room, "about to crash\n");
    Crash();
  } else if (strcmp(verb, "stall") == 0) {
    snprintf(output, room, "stalling\n");
    Sleep(INFINITE);
  } else if (strcmp(verb, "hog") == 0) {
    return Hog(atol(first));
  } else if (strcmp(verb, "announce") == 0) {
    Announce(commandLine, options);
  } else {
    return kDepakBadCommandLine;
  }
  return kDepakOk;
}

extern "C" int16_t DepakEngineCheck(const char *archiveName, int16_t, const DepakEngineOptions *) {
  return Exists(archiveName) ? 1 : 0;
}

extern "C" void DepakEngineRequestStop(void) { g_stopRequested = 1; }
