// Starts a Windows program with a command line read byte for byte from a
// file, waits for it and prints its full exit code as "exit-code N" on
// standard output. The tests on Linux run ovak.exe through it under Wine,
// which hands over no argument bytes unchanged and reports no full exit code.
//   runner PROGRAM COMMAND-FILE
// With OVAK_RUNNER_WIDE=1 in the environment the file is UTF-8 and the
// program gets it through CreateProcessW, as a caller whose text is Unicode
// gives it; the system then makes the program's ANSI command line of it.

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <windows.h>

#include <string>

namespace {

const int kRunnerFailed = 125;

bool ReadWholeFile(const char *path, std::string *content) {
  FILE *file = fopen(path, "rb");
  if (file == nullptr) return false;
  char chunk[4096];
  size_t got;
  while ((got = fread(chunk, 1, sizeof chunk, file)) > 0) content->append(chunk, got);
  bool read = ferror(file) == 0;
  fclose(file);
  return read;
}

std::wstring Wide(const char *text, UINT codePage) {
  int units = MultiByteToWideChar(codePage, 0, text, -1, nullptr, 0);
  std::wstring wide(units > 0 ? static_cast<size_t>(units) : 1, L'\0');
  MultiByteToWideChar(codePage, 0, text, -1, &wide[0], units);
  return wide;
}

int Fail(const char *what, const char *name) {
  fprintf(stderr, "runner: %s %s (error %lu)\n", what, name, GetLastError());
  return kRunnerFailed;
}

}  // namespace

int main(int argc, char **argv) {
  if (argc != 3) {
    fprintf(stderr, "usage: runner PROGRAM COMMAND-FILE\n");
    return kRunnerFailed;
  }
  std::string arguments;
  if (!ReadWholeFile(argv[2], &arguments)) return Fail("cannot read", argv[2]);
  // The program's name comes first, quoted, as a caller on Windows gives it.
  std::string commandLine = "\"" + std::string(argv[1]) + "\" " + arguments;

  PROCESS_INFORMATION process = {};
  const char *wide = getenv("OVAK_RUNNER_WIDE");
  if (wide && strcmp(wide, "1") == 0) {
    std::wstring program = Wide(argv[1], CP_ACP), line = Wide(commandLine.c_str(), CP_UTF8);
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    if (!CreateProcessW(program.c_str(), &line[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &process))
      return Fail("cannot start", argv[1]);
  } else {
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    if (!CreateProcessA(argv[1], &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &process))
      return Fail("cannot start", argv[1]);
  }
  CloseHandle(process.hThread);
  DWORD exitCode = 0;
  bool waited = WaitForSingleObject(process.hProcess, INFINITE) == WAIT_OBJECT_0 &&
                GetExitCodeProcess(process.hProcess, &exitCode);
  CloseHandle(process.hProcess);
  if (!waited) return Fail("cannot wait for", argv[1]);
  printf("exit-code %lu\n", exitCode);
  return 0;
}
