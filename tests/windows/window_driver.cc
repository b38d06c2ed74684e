// Drives a window of another Windows program for the tests, as a user would:
//   window_driver TITLE STEP...
// finds the top-level window of that title and carries out each step in turn:
//   wait:MS            until the window is shown, for at most MS milliseconds
//   gone:MS            until no window of that title is left
//   select:ID:INDEX    picks item INDEX of the combo box ID
//   check:ID:0|1       sets the check box ID
//   press:ID           the button ID, as the dialog sees a click (WM_COMMAND),
//                      returning once the dialog has handled it
//   show:ID            prints "ID=VALUE": a combo box's item, a check box's
//                      state, a progress bar's position, else the text (UTF-8)
// Exits 0 when every step succeeded, else 1 with the failed step on stderr.
#include <windows.h>

// After windows.h, whose types it uses.
#include <commctrl.h>
#include <fcntl.h>
#include <io.h>
#include <stdio.h>
#include <string.h>

namespace {

const DWORD kPollMs = 50;

HWND FindShown(const wchar_t *title) {
  HWND window = FindWindowW(nullptr, title);
  return window != nullptr && IsWindowVisible(window) ? window : nullptr;
}

bool WaitUntil(const wchar_t *title, DWORD timeoutMs, bool shown) {
  for (ULONGLONG start = GetTickCount64();; Sleep(kPollMs)) {
    bool present = shown ? FindShown(title) != nullptr : FindWindowW(nullptr, title) != nullptr;
    if (present == shown) return true;
    if (GetTickCount64() - start > timeoutMs) return false;
  }
}

bool IsClass(HWND control, const wchar_t *name) {
  wchar_t className[64];
  return GetClassNameW(control, className, ARRAYSIZE(className)) > 0 &&
         lstrcmpiW(className, name) == 0;
}

bool IsCheckBox(HWND control) {
  LONG_PTR type = GetWindowLongPtrW(control, GWL_STYLE) & BS_TYPEMASK;
  return IsClass(control, L"Button") && (type == BS_CHECKBOX || type == BS_AUTOCHECKBOX);
}

void Show(HWND control, int id) {
  if (IsClass(control, L"ComboBox")) {
    printf("%d=%d\n", id, static_cast<int>(SendMessageW(control, CB_GETCURSEL, 0, 0)));
  } else if (IsCheckBox(control)) {
    printf("%d=%d\n", id, static_cast<int>(SendMessageW(control, BM_GETCHECK, 0, 0)));
  } else if (IsClass(control, PROGRESS_CLASSW)) {
    printf("%d=%d\n", id, static_cast<int>(SendMessageW(control, PBM_GETPOS, 0, 0)));
  } else {
    wchar_t text[1024];
    char utf8[4096];
    GetWindowTextW(control, text, ARRAYSIZE(text));
    WideCharToMultiByte(CP_UTF8, 0, text, -1, utf8, sizeof utf8, nullptr, nullptr);
    printf("%d=%s\n", id, utf8);
  }
  fflush(stdout);
}

// One step on the window of that title; false when it failed.
bool Step(const wchar_t *title, const char *step) {
  char verb[16] = "";
  int first = 0, second = 0;
  int fields = sscanf(step, "%15[a-z]:%d:%d", verb, &first, &second);
  if (strcmp(verb, "wait") == 0 && fields == 2) return WaitUntil(title, first, true);
  if (strcmp(verb, "gone") == 0 && fields == 2) return WaitUntil(title, first, false);
  HWND window = FindShown(title);
  HWND control = window != nullptr ? GetDlgItem(window, first) : nullptr;
  if (control == nullptr) return false;
  if (strcmp(verb, "select") == 0 && fields == 3) {
    return SendMessageW(control, CB_SETCURSEL, second, 0) == second;
  }
  if (strcmp(verb, "check") == 0 && fields == 3) {
    SendMessageW(control, BM_SETCHECK, second ? BST_CHECKED : BST_UNCHECKED, 0);
    return true;
  }
  if (strcmp(verb, "press") == 0 && fields == 2) {
    // Sent, not posted, so that a later step sees what the click changed.
    DWORD_PTR answer = 0;
    return SendMessageTimeoutW(window, WM_COMMAND, MAKEWPARAM(first, BN_CLICKED),
                               reinterpret_cast<LPARAM>(control), SMTO_ABORTIFHUNG, 10000,
                               &answer) != 0;
  }
  if (strcmp(verb, "show") == 0 && fields == 2) {
    Show(control, first);
    return true;
  }
  return false;
}

}  // namespace

int main(int argc, char **argv) {
  // Lines end in "\n" alone, as the tests on Linux read them.
  _setmode(_fileno(stdout), _O_BINARY);
  if (argc < 3) {
    fprintf(stderr, "usage: window_driver TITLE STEP...\n");
    return 1;
  }
  wchar_t title[256];
  if (MultiByteToWideChar(CP_UTF8, 0, argv[1], -1, title, ARRAYSIZE(title)) == 0) return 1;
  for (int i = 2; i < argc; ++i) {
    if (!Step(title, argv[i])) {
      fprintf(stderr, "window_driver: step %s failed on \"%s\"\n", argv[i], argv[1]);
      return 1;
    }
  }
  return 0;
}
