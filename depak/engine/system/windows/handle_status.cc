/*
 * Connects Windows handles with the engine's POSIX-like view: paths become handles, handles become
 * descriptors, and a handle's information becomes a FileStatus. Windows has no mode bits, so
 * permissions are made up from the kind of item and its read-only attribute. Volume serial number
 * and file index together identify a file, as SameFile expects.
 */
#include "depak/engine/system/windows/handle_status.h"

#include <errno.h>
#include <fcntl.h>
#include <io.h>

#include "depak/engine/system/windows/long_path.h"
#include "depak/engine/system/windows/system_error.h"

namespace {

// 100 ns ticks from 1601 to 1970.
const int64_t kTicksTo1970 = 116444736000000000LL;
const int64_t kTicksPerSecond = 10000000;

FileTime TimeOf(const FILETIME &time) {
  int64_t ticks = static_cast<int64_t>((static_cast<uint64_t>(time.dwHighDateTime) << 32) |
                                       time.dwLowDateTime) -
                  kTicksTo1970;
  int64_t seconds = ticks / kTicksPerSecond;
  int64_t rest = ticks % kTicksPerSecond;
  // Division rounds towards zero, so times before 1970 leave a negative rest. One tick before 1970
  // gives seconds 0 and rest -1, which becomes second -1 and 999999900 ns.
  if (rest < 0) {
    --seconds;
    rest += kTicksPerSecond;
  }
  FileTime result;
  result.seconds = seconds;
  result.nanoseconds = static_cast<long>(rest * 100);
  return result;
}

uint64_t Joined(DWORD high, DWORD low) { return (static_cast<uint64_t>(high) << 32) | low; }

// Symbolic links and junctions are links; other reparse points (a file kept
// elsewhere, deduplicated data) are what their attributes say.
bool IsLink(HANDLE handle, DWORD attributes) {
  if (!(attributes & FILE_ATTRIBUTE_REPARSE_POINT)) return false;
  FILE_ATTRIBUTE_TAG_INFO tag = {};
  // An item whose tag cannot be read counts as a link, so that it is not taken for a plain file or
  // folder.
  if (!GetFileInformationByHandleEx(handle, FileAttributeTagInfo, &tag, sizeof tag)) return true;
  return tag.ReparseTag == IO_REPARSE_TAG_SYMLINK || tag.ReparseTag == IO_REPARSE_TAG_MOUNT_POINT;
}

}  // namespace

HANDLE OpenByName(const std::string &path, DWORD access, DWORD share, DWORD disposition,
                  DWORD flags, SECURITY_ATTRIBUTES *security) {
  std::wstring wide;
  if (!LongPathOf(path, &wide)) return INVALID_HANDLE_VALUE;
  HANDLE handle = CreateFileW(wide.c_str(), access, share, security, disposition, flags, nullptr);
  if (handle == INVALID_HANDLE_VALUE) FailFromLastError();
  return handle;
}

int StatusOfHandle(HANDLE handle, FileStatus *status) {
  *status = FileStatus();
  // FILE_TYPE_UNKNOWN can be a true answer or a failure. Clearing the last error first keeps an
  // older one from being read as a failure of this call.
  SetLastError(NO_ERROR);
  DWORD type = GetFileType(handle);
  if (type == FILE_TYPE_UNKNOWN && GetLastError() != NO_ERROR) return FailFromLastError();
  // Pipes and character devices such as NUL succeed with the default FileStatus, since the disk
  // queries below do not apply to them.
  if (type != FILE_TYPE_DISK) return 0;
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(handle, &info)) return FailFromLastError();
  bool folder = (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  bool readOnly = (info.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0;
  // Links are tested before folders because a junction or a link to a folder carries the directory
  // attribute as well.
  if (IsLink(handle, info.dwFileAttributes)) {
    status->kind = FileKind::kLink;
    status->permissions = 0777;
  } else if (folder) {
    status->kind = FileKind::kFolder;
    status->permissions = 0755;
  } else {
    status->kind = FileKind::kRegular;
    status->permissions = readOnly ? 0444 : 0644;
    status->size = Joined(info.nFileSizeHigh, info.nFileSizeLow);
  }
  status->device = info.dwVolumeSerialNumber;
  status->index = Joined(info.nFileIndexHigh, info.nFileIndexLow);
  status->links = info.nNumberOfLinks;
  status->accessed = TimeOf(info.ftLastAccessTime);
  status->modified = TimeOf(info.ftLastWriteTime);
  // Windows keeps no time of the last change of status; the last write stands in.
  status->changed = status->modified;
  return 0;
}

// Takes over the handle in either case: on success closing the descriptor closes it, on failure it
// is closed here. Callers must not close it again. _O_BINARY keeps the C runtime from translating
// line ends.
int DescriptorOf(HANDLE handle, int flags) {
  int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle), flags | _O_BINARY);
  if (fd < 0) {
    CloseHandle(handle);
    errno = EMFILE;
  }
  return fd;
}
