// A stand-in depak-engine.dll for the tests of our DEPAK.DLL on Windows. It
// does no archive work; it reports what the library arranged around the call
// and what text reached it. When DEPAK_STAND_IN_LOG names a file, each load
// of it into a process appends "loaded" there.
//
// Command lines of DepakEngineRun:
//   observe               "level=L overwrite=O progress=P class=C running=R",
//                         C the process's priority class in hex, R what the
//                         DePakGetRunning of the DEPAK.DLL beside it answers
//   echo TEXT             "hex=" and the bytes of the whole command line in hex
//   say HEX               the bytes HEX stands for, as the report
//   wait STARTED RELEASE  make the file STARTED, return once RELEASE exists
//                         (15 when DepakEngineRequestStop came first)
//   result N              return N
//   overrun               fill all outputSize + 1 bytes, no NUL
// DepakEngineCheck returns 1 when the file archiveName (UTF-8) exists, else 0.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <windows.h>

#include <string>

#include "archiver/depak_entry_points.h"
#include "depak/engine/engine_api.h"
#include "depak/result_codes.h"

namespace {

const DWORD kWaitLimitMs = 60000;
const DWORD kPollMs = 5;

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

int RunningSeenByLibrary(void) {
  HMODULE library = GetModuleHandleW(L"DEPAK.DLL");
  DePakGetRunningProc getRunning =
      library ? reinterpret_cast<DePakGetRunningProc>(
                    reinterpret_cast<void (*)(void)>(GetProcAddress(library, "DePakGetRunning")))
              : nullptr;
  return getRunning ? getRunning() : -1;
}

void Observe(const DepakEngineOptions *options, char *output, size_t outputRoom) {
  snprintf(output, outputRoom, "level=%d overwrite=%d progress=%d class=%lx running=%d\n",
           options->compressionLevel, options->overwriteByDefault, options->progress ? 1 : 0,
           GetPriorityClass(GetCurrentProcess()), RunningSeenByLibrary());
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
  } else {
    return kDepakBadCommandLine;
  }
  return kDepakOk;
}

extern "C" int16_t DepakEngineCheck(const char *archiveName, int16_t, const DepakEngineOptions *) {
  return Exists(archiveName) ? 1 : 0;
}

extern "C" void DepakEngineRequestStop(void) { g_stopRequested = 1; }
