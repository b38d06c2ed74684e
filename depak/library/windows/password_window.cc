/*
 * Asks for a password in a modal dialog and reports how the user left it. RunPasswordWindow puts
 * the caller's buffer and the confirm choice in a PasswordDialog on its stack, which PasswordProc
 * reaches through the dialog's user data. On OK the procedure copies the text straight into that
 * buffer and notes whether the second entry differed; the button's number then comes back as the
 * dialog's result.
 */
#include "depak/library/windows/password_window.h"

#include <windows.h>

#include "depak/library/windows/interactive_desktop.h"
#include "depak/library/windows/own_module.h"
#include "depak/library/windows/window_resources.h"

namespace {

struct PasswordDialog {
  bool confirm;
  wchar_t *password;
  size_t size;
  bool differed;
};

INT_PTR CALLBACK PasswordProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    SetWindowLongPtrW(dialog, DWLP_USER, lParam);
    const PasswordDialog *asked = reinterpret_cast<const PasswordDialog *>(lParam);
    int shown = asked->confirm ? SW_SHOW : SW_HIDE;
    ShowWindow(GetDlgItem(dialog, DEPAK_PASSWORD_AGAIN), shown);
    ShowWindow(GetDlgItem(dialog, DEPAK_PASSWORD_AGAIN_LABEL), shown);
    SendDlgItemMessageW(dialog, DEPAK_PASSWORD_TEXT, EM_LIMITTEXT, asked->size - 1, 0);
    SendDlgItemMessageW(dialog, DEPAK_PASSWORD_AGAIN, EM_LIMITTEXT, asked->size - 1, 0);
    return TRUE;
  }
  // Messages that come before WM_INITDIALOG end here, before the user data is read.
  if (message != WM_COMMAND) return FALSE;
  PasswordDialog *asked = reinterpret_cast<PasswordDialog *>(GetWindowLongPtrW(dialog, DWLP_USER));
  if (LOWORD(wParam) == IDOK) {
    GetDlgItemTextW(dialog, DEPAK_PASSWORD_TEXT, asked->password, static_cast<int>(asked->size));
    if (asked->confirm) {
      wchar_t again[1025] = L"";
      GetDlgItemTextW(dialog, DEPAK_PASSWORD_AGAIN, again,
                      static_cast<int>(sizeof again / sizeof *again));
      asked->differed = wcscmp(again, asked->password) != 0;
      SecureZeroMemory(again, sizeof again);
    }
  }
  if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) {
    // Empties both controls before the dialog closes, so that they no longer hold the password.
    SetDlgItemTextW(dialog, DEPAK_PASSWORD_TEXT, L"");
    SetDlgItemTextW(dialog, DEPAK_PASSWORD_AGAIN, L"");
    EndDialog(dialog, LOWORD(wParam));
    return TRUE;
  }
  return FALSE;
}

}  // namespace

PasswordWindowAnswer RunPasswordWindow(bool confirm, wchar_t *password, size_t size) {
  // One unit is the terminator; a size of 1 would also set a text limit of 0, which an edit
  // control takes as its own maximum.
  if (!HasInteractiveDesktop() || size < 2) return PasswordWindowAnswer::kNoWindow;
  PasswordDialog asked = {confirm, password, size, false};
  password[0] = L'\0';
  // -1 when the window cannot be made, as on a display-less desktop.
  INT_PTR pressed = DialogBoxParamW(OwnModule(), MAKEINTRESOURCEW(DEPAK_PASSWORD_DIALOG), nullptr,
                                    PasswordProc, reinterpret_cast<LPARAM>(&asked));
  if (pressed == -1) return PasswordWindowAnswer::kNoWindow;
  if (pressed != IDOK) return PasswordWindowAnswer::kCancelled;
  // With kDiffered the first entry is still in password, so the caller must wipe it. Two empty
  // entries match and count as typed.
  return asked.differed ? PasswordWindowAnswer::kDiffered : PasswordWindowAnswer::kTyped;
}
