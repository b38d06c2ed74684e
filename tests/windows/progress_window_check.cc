// Runs the progress window as the library does during archive work, for the
// tests under Wine:
//   progress_window_check headless  no desktop: nothing starts, nothing hangs
//   progress_window_check quick     a long name shows its end; work that ends
//                                   before the window is due:
//                                   it never shows, and leaves no handle behind
//   progress_window_check cancel    work that runs until Cancel is pressed
//                                   (by the test, from outside), then winds
//                                   down for a while as the engine would
// Prints what went wrong and exits 1, or exits 0.
#include <fcntl.h>
#include <io.h>
#include <stdio.h>
#include <string.h>
#include <windows.h>

#include "depak/library/windows/progress_window.h"
#include "depak/library/windows/window_resources.h"

namespace {

const wchar_t kTitle[] = L"DEPAK - working";
const char kName[] = "docs/na\xc3\xafve \xe6\x97\xa5\xe6\x9c\xac.txt";  // "docs/naïve 日本.txt"
const int kWindDownMs = 2000;
const int kUpdateMs = 10;

volatile LONG g_stopRequests;

void CountStopRequest(void) { InterlockedIncrement(&g_stopRequests); }

int g_failures;

void Expect(bool holds, const char *what) {
  if (holds) return;
  printf("failed: %s\n", what);
  ++g_failures;
}

void Headless(void) {
  ProgressWindow window;
  Expect(!ProgressWindowStart(&window, 100, CountStopRequest), "no window without a desktop");
  ProgressWindowUpdate(&window, 1, 2, 3, 4, kName);
  ProgressWindowFinish(&window);
  ProgressWindow zeroed = {};
  ProgressWindowFinish(&zeroed);
}

// A name longer than the window takes shows its end, after an ellipsis.
void LongName(void) {
  ProgressWindow window;
  if (!ProgressWindowStart(&window, 100, CountStopRequest)) {
    Expect(false, "the window starts on a desktop");
    return;
  }
  char name[3 * kProgressNameUnits];
  memset(name, 'd', sizeof name);
  // A character of two bytes where the cut would fall, which must stay whole.
  const size_t cut = sizeof name - 1 - (kProgressNameUnits - 2);
  name[cut - 1] = '\xc3';
  name[cut] = '\xaf';
  strcpy(name + sizeof name - 9, "/end.txt");
  ProgressWindowUpdate(&window, 1, 1, 0, 0, name);
  Sleep(500);  // for the window's thread to take the state
  wchar_t shown[2 * kProgressNameUnits] = L"";
  GetDlgItemTextW(window.window, DEPAK_PROGRESS_NAME, shown, 2 * kProgressNameUnits);
  ProgressWindowFinish(&window);
  size_t length = wcslen(shown);
  Expect(length > 8 && length < kProgressNameUnits, "a long name is cut to fit");
  Expect(shown[0] == L'\u2026' && shown[1] == L'd', "the cut shows, at a whole character");
  Expect(length > 8 && wcscmp(shown + length - 8, L"/end.txt") == 0, "the name's end stays");
}

void Quick(void) {
  DWORD handlesBefore = 0, handlesAfter = 0;
  for (int round = 0; round < 20; ++round) {
    if (round == 1) GetProcessHandleCount(GetCurrentProcess(), &handlesBefore);
    ProgressWindow window;
    if (!ProgressWindowStart(&window, 5000, CountStopRequest)) {
      Expect(false, "the window starts on a desktop");
      return;
    }
    for (int entry = 1; entry <= 5; ++entry) ProgressWindowUpdate(&window, entry, 5, 0, 0, kName);
    HWND made = FindWindowW(nullptr, kTitle);
    Expect(made != nullptr && !IsWindowVisible(made), "made, but hidden until the interval");
    ProgressWindowFinish(&window);
    Expect(FindWindowW(nullptr, kTitle) == nullptr, "gone after finish");
  }
  GetProcessHandleCount(GetCurrentProcess(), &handlesAfter);
  if (handlesAfter != handlesBefore)
    printf("handles before %lu, after %lu\n", handlesBefore, handlesAfter);
  Expect(handlesAfter == handlesBefore, "no handle left behind");
  Expect(g_stopRequests == 0, "no stop asked for without Cancel");
}

void Cancel(void) {
  ProgressWindow window;
  if (!ProgressWindowStart(&window, 100, CountStopRequest)) {
    Expect(false, "the window starts on a desktop");
    return;
  }
  const uint64_t kEntries = 400, kEntryBytes = 1000000;
  uint64_t entry = 0;
  ULONGLONG stoppedAt = 0;
  while (stoppedAt == 0 || GetTickCount64() - stoppedAt < kWindDownMs) {
    if (stoppedAt == 0 && g_stopRequests != 0) stoppedAt = GetTickCount64();
    if (entry < kEntries * 3 / 4) ++entry;
    ProgressWindowUpdate(&window, entry, kEntries, entry * kEntryBytes, kEntries * kEntryBytes,
                         kName);
    Sleep(kUpdateMs);
  }
  HWND shown = FindWindowW(nullptr, kTitle);
  ProgressWindowFinish(&window);
  Expect(shown != nullptr && !IsWindow(shown), "gone after finish");
  printf("stop requests: %ld\n", g_stopRequests);
  Expect(g_stopRequests == 1, "Cancel asks for a stop exactly once");
}

}  // namespace

int main(int argc, char **argv) {
  // Lines end in "\n" alone, as the tests on Linux read them.
  _setmode(_fileno(stdout), _O_BINARY);
  const char *mode = argc == 2 ? argv[1] : "";
  if (strcmp(mode, "headless") == 0) {
    Headless();
  } else if (strcmp(mode, "quick") == 0) {
    LongName();
    Quick();
  } else if (strcmp(mode, "cancel") == 0) {
    Cancel();
  } else {
    fprintf(stderr, "usage: progress_window_check headless|quick|cancel\n");
    return 2;
  }
  fflush(stdout);
  return g_failures == 0 ? 0 : 1;
}
