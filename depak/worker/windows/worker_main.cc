// depak-worker.exe: runs one archive command of DEPAK.DLL in a process of
// its own, inside the job object that the library made for it, so that a
// crash, an exit() inside libarchive, unbounded memory or a loop leaves the
// caller's process untouched. It loads the engine beside itself by its full
// path and tells the library its progress, its temporaries and its result
// over the inherited pipe (worker_protocol.h); the text it works on and the
// report it writes are in the inherited shared mapping, so that the lines
// written before a fault survive it. An inherited event asks it to stop
// (Cancel, Ctrl-C: the worker has no console of its own).
#include <errno.h>
#include <fcntl.h>
#include <io.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <windows.h>
// windows.h names a function of its own so; the channel's sender is meant here.
#undef SendMessage

#include <string>

#include "depak/engine/engine_api.h"
#include "depak/result_codes.h"
#include "depak/worker/worker_channel.h"
#include "depak/worker/worker_protocol.h"
#include "depak/worker/worker_tellers.h"

namespace {

// Longer than any path the system gives, \\?\ paths included.
const DWORD kMostPathUnits = 32768;

bool g_finished = false;
HANDLE g_passwordPipe = nullptr;
const size_t kPasswordRoom = kMostPasswordBytes + 2;
DepakEngineRequestStopProc g_requestStop = nullptr;

HANDLE HandleArgument(const char *text) {
  return reinterpret_cast<HANDLE>(static_cast<uintptr_t>(strtoull(text, nullptr, 10)));
}

std::wstring Wide(const std::string &utf8) {
  int units = MultiByteToWideChar(CP_UTF8, 0, utf8.c_str(), -1, nullptr, 0);
  std::wstring wide(units > 0 ? static_cast<size_t>(units) : 1, L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.c_str(), -1, &wide[0], units);
  return wide;
}

// exit() called under the engine: the temporaries go, and the library learns
// what ended the work.
void OnEarlyExit() {
  if (g_finished) return;
  int16_t result = errno == ENOMEM ? kDepakOutOfMemory : kDepakWorkFailed;
  for (const std::string &path : ListedTemporaries())
    if (DeleteFileW(Wide(path).c_str())) SendMessage(kEndedMessage, path.data(), path.size());
  SendResult(kCutShortMessage, result);
}

std::string Utf8(const wchar_t *wide) {
  int bytes = WideCharToMultiByte(CP_UTF8, 0, wide, -1, nullptr, 0, nullptr, nullptr);
  std::string text(bytes > 0 ? static_cast<size_t>(bytes) : 1, '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide, -1, &text[0], bytes, nullptr, nullptr);
  text.resize(text.size() - 1);
  return text;
}

// A fault ends the worker at once with its exception code, which the
// library reads as a crash: no debugger, no box, no report to a server.
LONG WINAPI EndOnFault(EXCEPTION_POINTERS *fault) {
  TerminateProcess(GetCurrentProcess(), fault->ExceptionRecord->ExceptionCode);
  return EXCEPTION_EXECUTE_HANDLER;
}

std::string g_engineProblem;

// depak-engine.dll beside this program, its own imports from the system
// folder only; null with problem set ("PATH: the system's reason").
HMODULE LoadEngine(std::string *problem) {
  std::wstring path(kMostPathUnits, L'\0');
  DWORD length = GetModuleFileNameW(nullptr, &path[0], kMostPathUnits);
  size_t slash = length > 0 && length < kMostPathUnits ? path.rfind(L'\\', length) : path.npos;
  if (slash == std::wstring::npos) {
    *problem = "cannot find the folder of the worker";
    return nullptr;
  }
  path.replace(slash + 1, std::wstring::npos, L"" DEPAK_ENGINE_FILE_NAME);
  HMODULE engine = LoadLibraryExW(path.c_str(), nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
  if (engine) return engine;
  DWORD error = GetLastError();
  wchar_t reason[512];
  DWORD units = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                               error, 0, reason, sizeof reason / sizeof reason[0], nullptr);
  while (units > 0 && (reason[units - 1] == L'\n' || reason[units - 1] == L'\r')) --units;
  reason[units] = L'\0';
  *problem =
      Utf8(path.c_str()) + ": " +
      (units > 0 ? Utf8(reason) : "error " + std::to_string(static_cast<unsigned long>(error)));
  return nullptr;
}

// The password for the bare -p, from its pipe, in a locked page; null when
// the library sent none. One byte more than the library may send is none of its.
char *ReceivePassword(void) {
  if (!g_passwordPipe) return nullptr;
  char *password = static_cast<char *>(
      VirtualAlloc(nullptr, kPasswordRoom, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
  if (password) VirtualLock(password, kPasswordRoom);
  size_t used = 0;
  DWORD got = 0;
  while (password && used <= kMostPasswordBytes &&
         ReadFile(g_passwordPipe, password + used,
                  static_cast<DWORD>(kMostPasswordBytes + 1 - used), &got, nullptr) &&
         got > 0)
    used += got;
  CloseHandle(g_passwordPipe);
  g_passwordPipe = nullptr;
  if (!password) return nullptr;
  if (used > kMostPasswordBytes) used = 0;
  password[used] = '\0';
  return password;
}

void ForgetPassword(const char *password) {
  if (!password) return;
  SecureZeroMemory(const_cast<char *>(password), kPasswordRoom);
  VirtualFree(const_cast<char *>(password), 0, MEM_RELEASE);
}

template <typename Proc>
Proc EngineEntry(HMODULE engine, const char *name) {
  return engine ? reinterpret_cast<Proc>(
                      reinterpret_cast<void (*)(void)>(GetProcAddress(engine, name)))
                : nullptr;
}

DWORD WINAPI WaitForStop(LPVOID stopEvent) {
  if (WaitForSingleObject(static_cast<HANDLE>(stopEvent), INFINITE) == WAIT_OBJECT_0 &&
      g_requestStop)
    g_requestStop();
  return 0;
}

// The text (textSize bytes and a NUL) and, after it, the report
// (outputSize + 1 bytes) in the mapping; null when it cannot be mapped.
char *MapShared(HANDLE mapping, size_t textSize, size_t outputSize) {
  void *view =
      MapViewOfFile(mapping, FILE_MAP_READ | FILE_MAP_WRITE, 0, 0, textSize + 1 + outputSize + 1);
  if (!view) return nullptr;
  char *text = static_cast<char *>(view);
  text[textSize] = '\0';
  return text;
}

int16_t Run(HMODULE engine, char **argv, DepakEngineOptions *options) {
  options->compressionLevel = atoi(argv[2]);
  options->overwriteByDefault = atoi(argv[3]);
  if (atoi(argv[4]) != 0) options->progress = TellProgress;
  unsigned long outputSize = strtoul(argv[5], nullptr, 10);
  options->nameCodePage = atoi(argv[6]);
  options->compressionMemoryBase = strtoull(argv[7], nullptr, 10);
  unsigned long commandSize = strtoul(argv[8], nullptr, 10);
  char *command = outputSize <= UINT16_MAX && commandSize <= kMostPathUnits * 4
                      ? MapShared(HandleArgument(argv[10]), commandSize, outputSize)
                      : nullptr;
  if (!command) return kDepakInternalError;
  char *output = command + commandSize + 1;
  auto run = EngineEntry<DepakEngineRunProc>(engine, "DepakEngineRun");
  if (!engine) {
    snprintf(output, outputSize + 1, "cannot load the archive engine: %s\n",
             g_engineProblem.c_str());
    return kDepakEngineUnavailable;
  }
  if (!run || !g_requestStop) {
    snprintf(output, outputSize + 1, "archive engine lacks its entry points\n");
    return kDepakEngineUnavailable;
  }
  options->password = ReceivePassword();
  int16_t result = run(command, output, static_cast<uint16_t>(outputSize), options);
  ForgetPassword(options->password);
  options->password = nullptr;
  return result;
}

// The report goes over the channel, line by line, as the engine makes it.
int16_t Stream(HMODULE engine, char **argv, DepakEngineOptions *options) {
  options->compressionLevel = atoi(argv[2]);
  options->overwriteByDefault = atoi(argv[3]);
  if (atoi(argv[4]) != 0) options->progress = TellProgress;
  options->nameCodePage = atoi(argv[5]);
  // The library gave this worker the caller's standard input and output.
  options->standardStreams = atoi(argv[6]) == 1;
  options->compressionMemoryBase = strtoull(argv[7], nullptr, 10);
  unsigned long commandSize = strtoul(argv[8], nullptr, 10);
  char *command = commandSize <= kMostPathUnits * 4
                      ? MapShared(HandleArgument(argv[10]), commandSize, 0)
                      : nullptr;
  if (!command) return kDepakInternalError;
  auto stream = EngineEntry<DepakEngineStreamProc>(engine, "DepakEngineStream");
  std::string line;
  if (!engine)
    line = "cannot load the archive engine: " + g_engineProblem + "\n";
  else if (!stream || !g_requestStop)
    line = "archive engine lacks its entry points\n";
  if (!line.empty()) {
    TellReportText(nullptr, line.data(), line.size(), 1);
    return kDepakEngineUnavailable;
  }
  options->password = ReceivePassword();
  int16_t result = stream(command, TellReportText, nullptr, options);
  ForgetPassword(options->password);
  options->password = nullptr;
  return result;
}

int16_t Check(HMODULE engine, char **argv, DepakEngineOptions *options) {
  if (atoi(argv[2]) != 0) options->progress = TellProgress;
  options->nameCodePage = atoi(argv[4]);
  unsigned long nameSize = strtoul(argv[5], nullptr, 10);
  char *name =
      nameSize <= kMostPathUnits * 4 ? MapShared(HandleArgument(argv[7]), nameSize, 0) : nullptr;
  auto check = EngineEntry<DepakEngineCheckProc>(engine, "DepakEngineCheck");
  return check && name ? check(name, static_cast<int16_t>(atoi(argv[3])), options) : 0;
}

}  // namespace

int main(int argc, char **argv) {
  bool running = argc == kWindowsRunArguments && strcmp(argv[1], kWorkerRun) == 0;
  bool checking = argc == kWindowsCheckArguments && strcmp(argv[1], kWorkerCheck) == 0;
  bool streaming = argc == kWindowsStreamArguments && strcmp(argv[1], kWorkerStream) == 0;
  if (!running && !checking && !streaming) return 2;
  // No box of the system's own for a fault or a missing file: the library reports it.
  SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
  SetUnhandledExceptionFilter(EndOnFault);
  // The channel becomes the descriptor that the shared sender writes to.
  int channel = _open_osfhandle(reinterpret_cast<intptr_t>(HandleArgument(argv[argc - 4])),
                                _O_WRONLY | _O_BINARY);
  if (channel < 0 || (channel != kWorkerChannelFd && _dup2(channel, kWorkerChannelFd) != 0))
    return 2;
  HMODULE engine = LoadEngine(&g_engineProblem);
  g_requestStop = EngineEntry<DepakEngineRequestStopProc>(engine, "DepakEngineRequestStop");
  HANDLE stopper =
      CreateThread(nullptr, 0, WaitForStop, HandleArgument(argv[argc - 2]), 0, nullptr);
  if (stopper) CloseHandle(stopper);
  g_passwordPipe = HandleArgument(argv[argc - 1]);
  atexit(OnEarlyExit);
  DepakEngineOptions options = {-1,      0, nullptr, nullptr, TellTemporary, nullptr, 1,
                                nullptr, 0, 0,       0};
  int16_t result = running     ? Run(engine, argv, &options)
                   : streaming ? Stream(engine, argv, &options)
                               : Check(engine, argv, &options);
  g_finished = true;
  SendResult(kResultMessage, result);
  // Everything is said and written: tearing down libarchive would only keep the caller waiting.
  TerminateProcess(GetCurrentProcess(), 0);
  return 0;
}
