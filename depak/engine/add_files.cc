#include "depak/engine/add_files.h"

#include <archive.h>
#include <archive_entry.h>
#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <unistd.h>

#include <memory>

#include "depak/engine/commands.h"
#include "depak/engine/disk_tree.h"
#include "depak/engine/entry_name.h"
#include "depak/engine/interruption.h"
#include "depak/engine/outcome.h"
#include "depak/engine/progress_meter.h"
#include "depak/engine/replacement_archive.h"
#include "depak/engine/report.h"
#include "depak/engine/scoped_fd.h"
#include "depak/engine/system/entry_names.h"
#include "depak/result_codes.h"

namespace {

struct EntryDeleter {
  void operator()(archive_entry *entry) const { archive_entry_free(entry); }
};
using EntryPointer = std::unique_ptr<archive_entry, EntryDeleter>;

bool CannotRead(const DiskItem &item, const std::string &problem, const EngineRun &run) {
  ReportFailure(run.report, run.outcome, kDepakCannotReadInput, "cannot read file", item.diskPath,
                problem);
  return false;
}

bool CannotWrite(const DiskItem &item, const std::string &problem, const EngineRun &run) {
  ReportFailure(run.report, run.outcome, kDepakCannotWrite, "cannot add file", item.diskPath,
                problem);
  return false;
}

bool FillLinkTarget(archive_entry *entry, const DiskItem &item, const EngineRun &run) {
  std::string target(static_cast<size_t>(item.info.st_size) + 1, '\0');
  ssize_t length = readlink(item.diskPath.c_str(), &target[0], target.size());
  if (length < 0 || static_cast<size_t>(length) >= target.size())
    return CannotRead(item, length < 0 ? strerror(errno) : "link changed while read", run);
  target.resize(static_cast<size_t>(length));
  SetEntrySymlink(entry, target.c_str());
  return true;
}

// Copies exactly the size that the entry's header announced.
bool AddFileData(ReplacementArchive *output, const DiskItem &item, int fd, uint64_t size,
                 std::vector<char> *buffer, uint64_t *bytesDone, const EngineRun &run) {
  uint64_t left = size;
  while (left > 0) {
    if (StopsForInterruption(run.report, run.outcome)) return false;
    size_t want = left < buffer->size() ? static_cast<size_t>(left) : buffer->size();
    ssize_t got = read(fd, buffer->data(), want);
    std::string problem;
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0)
      return CannotRead(item, got < 0 ? strerror(errno) : "file shrank while read", run);
    if (!output->WriteData(buffer->data(), static_cast<size_t>(got), &problem))
      return CannotWrite(item, problem, run);
    left -= static_cast<uint64_t>(got);
    *bytesDone += static_cast<uint64_t>(got);
    run.progress->BytesAt(*bytesDone);
  }
  return true;
}

// The walked regular file, opened without waiting; -1 when it is skipped or cannot be read
// (reported). Whatever took its place since the walk (a FIFO or a device would block or have
// effects of their own) is left out.
int OpenWalkedFile(const DiskItem &item, struct stat *info, bool *skipped, const EngineRun &run) {
  int fd = open(item.diskPath.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC);
  int error = fd < 0 ? errno : fstat(fd, info) != 0 ? errno : 0;
  // ENXIO: a socket.
  *skipped = error == ENXIO || (error == 0 && !S_ISREG(info->st_mode));
  if (*skipped) {
    run.report->Line("skipped special file", item.diskPath);
  } else if (error != 0) {
    CannotRead(item, strerror(error), run);
  } else if (!SameFile(*info, item.info)) {
    CannotRead(item, "replaced while read", run);
  } else {
    return fd;
  }
  if (fd >= 0) close(fd);
  return -1;
}

}  // namespace

bool PrepareAddRoots(const std::vector<CommandName> &names, std::vector<AddRoot> *roots,
                     const EngineRun &run) {
  bool allUsable = true;
  for (const CommandName &name : names) {
    std::string entryName = CleanEntryName(name.text);
    if (IsAbsoluteName(entryName)) entryName.erase(0, 1);
    if (HasDotDotComponent(entryName)) {
      ReportFailure(run.report, run.outcome, kDepakRefusedPath, "refused name with ..", name.text);
      allUsable = false;
    }
    roots->push_back(AddRoot{name.text, entryName});
  }
  return allUsable;
}

bool SameFile(const struct stat &a, const struct stat &b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

bool BecomesEntry(const DiskItem &item) {
  mode_t type = item.info.st_mode & S_IFMT;
  return !item.entryName.empty() && (type == S_IFREG || type == S_IFDIR || type == S_IFLNK);
}

AddResult AddDiskItem(ReplacementArchive *output, const DiskItem &item, std::vector<char> *buffer,
                      uint64_t *bytesDone, const EngineRun &run) {
  if (StopsForInterruption(run.report, run.outcome)) return AddResult::kFailed;
  run.progress->StartEntry(item.entryName.c_str());
  struct stat info = item.info;
  ScopedFd file;
  if (S_ISREG(item.info.st_mode)) {
    bool skipped = false;
    file.Reset(OpenWalkedFile(item, &info, &skipped, run));
    if (skipped) return AddResult::kSkipped;
    if (file.get() < 0) return AddResult::kFailed;
  }
  EntryPointer entry(archive_entry_new());
  if (!entry) {
    CannotWrite(item, strerror(ENOMEM), run);
    return AddResult::kFailed;
  }
  archive_entry_copy_stat(entry.get(), &info);
  bool folder = S_ISDIR(info.st_mode);
  SetEntryPathname(entry.get(), (item.entryName + (folder ? "/" : "")).c_str());
  if (!S_ISREG(info.st_mode)) archive_entry_set_size(entry.get(), 0);
  if (S_ISLNK(info.st_mode) && !FillLinkTarget(entry.get(), item, run)) return AddResult::kFailed;
  std::string problem;
  if (!output->WriteHeader(entry.get(), &problem)) {
    CannotWrite(item, problem, run);
    return AddResult::kFailed;
  }
  bool dataAdded = !S_ISREG(info.st_mode) ||
                   AddFileData(output, item, file.get(), static_cast<uint64_t>(info.st_size),
                               buffer, bytesDone, run);
  return dataAdded ? AddResult::kAdded : AddResult::kFailed;
}
