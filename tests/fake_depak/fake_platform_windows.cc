/*
 * Does the file and heap work through Win32 calls, opening and closing the file for each record.
 */
#include <string.h>
#include <windows.h>

#include "tests/fake_depak/fake_platform.h"

bool AppendRecord(const char *path, const std::string &record) {
  // FILE_APPEND_DATA without FILE_WRITE_DATA puts each write at the file's end; the share flags
  // let several runs hold it open.
  HANDLE file = CreateFileA(path, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  BOOL wrote = WriteFile(file, record.data(), static_cast<DWORD>(record.size()), &written, nullptr);
  CloseHandle(file);
  return wrote && written == record.size();
}

// The program allocates from the process heap, not from the C runtime's.
void DirtyProgramHeap(size_t size) {
  void *block = HeapAlloc(GetProcessHeap(), 0, size);
  if (block == nullptr) return;
  memset(block, 0xA5, size);
  HeapFree(GetProcessHeap(), 0, block);
}
