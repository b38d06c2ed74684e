// The password asked for on the process's console, with echo off while it
// is typed; without a console, in the cursor mode, in the password window.
#include "depak/library/password_prompt.h"

#include <stdlib.h>
#include <string.h>
#include <wchar.h>
#include <windows.h>

#include "depak/library/windows/ansi_text.h"
#include "depak/library/windows/password_window.h"

namespace {

// In UTF-16 units, counting neither the line end nor the terminator.
const DWORD kMostTyped = 1024;

// typed (wide) in UTF-8, or in the ANSI code page, into line; false when it
// does not fit.
bool NarrowPassword(const wchar_t *typed, bool inUtf8, char *line, size_t size, bool *tooLong) {
  char *utf8 = Utf8FromWide(typed);
  // Both encodings are held to size - 2 bytes: with a size of 256, 254 bytes pass and 255 are too
  // long.
  bool ok = utf8 && strlen(utf8) < size - 1;
  if (ok && inUtf8)
    memcpy(line, utf8, strlen(utf8) + 1);
  else if (ok)
    ok = AnsiFromUtf8(utf8, line, size - 1) && strlen(line) < size - 1;
  *tooLong = utf8 && !ok;
  // free does not clear the heap block, so the password is wiped first.
  if (utf8) {
    WipeSecret(utf8, strlen(utf8));
    free(utf8);
  }
  return ok;
}

// The password window's answer, as the console's would be.
PasswordAnswer AskInWindow(bool confirm, bool inUtf8, char *password, size_t size) {
  wchar_t typed[kMostTyped + 1];
  PasswordAnswer answer = PasswordAnswer::kNobody;
  switch (RunPasswordWindow(confirm, typed, sizeof typed / sizeof *typed)) {
    case PasswordWindowAnswer::kTyped: {
      bool tooLong = false;
      // When the conversion to UTF-8 itself fails, tooLong stays false and the answer is kNobody.
      answer = NarrowPassword(typed, inUtf8, password, size, &tooLong) ? PasswordAnswer::kTyped
               : tooLong                                               ? PasswordAnswer::kTooLong
                                                                       : PasswordAnswer::kNobody;
      break;
    }
    case PasswordWindowAnswer::kDiffered:
      answer = PasswordAnswer::kDiffered;
      break;
    case PasswordWindowAnswer::kCancelled:
    case PasswordWindowAnswer::kNoWindow:
      break;
  }
  // Runs for every answer, since typed may hold a password even when the two entries differed.
  SecureZeroMemory(typed, sizeof typed);
  return answer;
}

// One line typed at the console, in UTF-8 or the ANSI code page; false when
// there is no console or the line does not fit.
bool ReadSecretLine(HANDLE in, HANDLE out, const wchar_t *prompt, bool inUtf8, char *line,
                    size_t size, bool *tooLong) {
  DWORD saved = 0;
  // Fails for a handle that is not a console; saved is also what the input mode is put back to
  // below.
  if (!GetConsoleMode(in, &saved)) return false;
  DWORD written = 0;
  WriteConsoleW(out, prompt, static_cast<DWORD>(wcslen(prompt)), &written, nullptr);
  // Line input makes the read last until Enter, whatever mode the caller's console was in.
  SetConsoleMode(in, (saved | ENABLE_LINE_INPUT) & ~static_cast<DWORD>(ENABLE_ECHO_INPUT));
  wchar_t typed[kMostTyped + 3];
  DWORD got = 0;
  // Room for the longest password plus CR and LF: 1024 units arrive as 1026 and strip to 1024,
  // while 1025 units still count 1025 after stripping and are refused.
  bool read = ReadConsoleW(in, typed, kMostTyped + 2, &got, nullptr) != 0;
  SetConsoleMode(in, saved);
  // With echo off the user's Enter does not move the cursor, so the line break is written here.
  WriteConsoleW(out, L"\r\n", 2, &written, nullptr);
  while (read && got > 0 && (typed[got - 1] == L'\n' || typed[got - 1] == L'\r')) --got;
  *tooLong = read && got > kMostTyped;
  bool ok = read && !*tooLong;
  if (ok) {
    typed[got] = L'\0';
    ok = NarrowPassword(typed, inUtf8, line, size, tooLong);
  }
  WipeSecret(typed, sizeof typed);
  return ok;
}

}  // namespace

// SecureZeroMemory is not optimised away, as a memset of a buffer about to go out of use may be.
void WipeSecret(void *data, size_t size) { SecureZeroMemory(data, size); }

PasswordAnswer AskForPassword(const WorkModes *modes, bool confirm, bool inUtf8, char *password,
                              size_t size) {
  DWORD mode = 0;
  // CONIN$ and CONOUT$ reach the console even when the standard streams are redirected.
  HANDLE in = CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE,
                          FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
  HANDLE out = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE,
                           FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
  bool hasConsole = in != INVALID_HANDLE_VALUE && GetConsoleMode(in, &mode);
  bool tooLong = false;
  PasswordAnswer answer = PasswordAnswer::kTyped;
  // With no console and a cursorMode of 0 the next branch is taken instead, where the failed open
  // or ReadSecretLine gives kNobody.
  if (!hasConsole && modes->cursorMode != 0) {
    answer = AskInWindow(confirm, inUtf8, password, size);
  } else if (in == INVALID_HANDLE_VALUE || out == INVALID_HANDLE_VALUE ||
             !ReadSecretLine(in, out, L"password: ", inUtf8, password, size, &tooLong)) {
    answer = tooLong ? PasswordAnswer::kTooLong : PasswordAnswer::kNobody;
  } else if (confirm) {
    char again[kMostTyped + 1];
    // The second entry gets the same limit as the first when size is the smaller: a size of 256
    // holds both to 254 bytes.
    size_t room = size < sizeof again ? size : sizeof again;
    if (!ReadSecretLine(in, out, L"password again: ", inUtf8, again, room, &tooLong))
      answer = tooLong ? PasswordAnswer::kTooLong : PasswordAnswer::kNobody;
    else if (strcmp(again, password) != 0)
      answer = PasswordAnswer::kDiffered;
    WipeSecret(again, sizeof again);
  }
  if (in != INVALID_HANDLE_VALUE) CloseHandle(in);
  if (out != INVALID_HANDLE_VALUE) CloseHandle(out);
  // The caller's buffer keeps a password only with kTyped; a first entry that the second did not
  // match is erased here.
  if (answer != PasswordAnswer::kTyped) WipeSecret(password, size);
  return answer;
}
