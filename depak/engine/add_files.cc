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
#include "depak/engine/system/file_io.h"
#include "depak/result_codes.h"

namespace {

AddProblem CannotRead(const std::string &detail) {
  return AddProblem{kDepakCannotReadInput, "cannot read file", detail};
}

bool FillLinkTarget(archive_entry *entry, const DiskItem &item, AddProblem *problem) {
  std::string target(static_cast<size_t>(item.info.st_size) + 1, '\0');
  ssize_t length = readlink(item.diskPath.c_str(), &target[0], target.size());
  if (length < 0 || static_cast<size_t>(length) >= target.size()) {
    *problem = CannotRead(length < 0 ? strerror(errno) : "link changed while read");
    return false;
  }
  target.resize(static_cast<size_t>(length));
  SetEntrySymlink(entry, target.c_str());
  return true;
}

// The walked regular file, opened without waiting; -1 when it is skipped or
// cannot be read. Whatever took its place since the walk (a FIFO or a device
// would block or have effects of their own) is left out.
int OpenWalkedFile(const DiskItem &item, struct stat *info, bool *skipped, AddProblem *problem) {
  int fd = open(item.diskPath.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC);
  int error = fd < 0 ? errno : fstat(fd, info) != 0 ? errno : 0;
  // ENXIO: a socket.
  *skipped = error == ENXIO || (error == 0 && !S_ISREG(info->st_mode));
  if (*skipped) {
  } else if (error != 0) {
    *problem = CannotRead(strerror(error));
  } else if (!SameFile(*info, item.info)) {
    *problem = CannotRead("replaced while read");
  } else {
    return fd;
  }
  if (fd >= 0) close(fd);
  return -1;
}

}  // namespace

AddProblem CannotAddFile(const std::string &detail) {
  return AddProblem{kDepakCannotWrite, "cannot add file", detail};
}

void EntryDeleter::operator()(archive_entry *entry) const { archive_entry_free(entry); }

void ReportAddProblem(const AddProblem &problem, const std::string &diskPath,
                      const EngineRun &run) {
  ReportFailure(run.report, run.outcome, problem.code, problem.what, diskPath, problem.detail);
}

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

AddResult PrepareDiskItem(const DiskItem &item, PreparedItem *prepared, std::string *skipLine,
                          AddProblem *problem) {
  struct stat info = item.info;
  if (S_ISREG(item.info.st_mode)) {
    bool skipped = false;
    prepared->file.Reset(OpenWalkedFile(item, &info, &skipped, problem));
    if (skipped) {
      *skipLine = "skipped special file";
      return AddResult::kSkipped;
    }
    if (prepared->file.get() < 0) return AddResult::kFailed;
  }
  prepared->entry.reset(archive_entry_new());
  if (!prepared->entry) {
    *problem = CannotAddFile(strerror(ENOMEM));
    return AddResult::kFailed;
  }
  archive_entry *entry = prepared->entry.get();
  archive_entry_copy_stat(entry, &info);
  bool folder = S_ISDIR(info.st_mode);
  SetEntryPathname(entry, (item.entryName + (folder ? "/" : "")).c_str());
  if (!S_ISREG(info.st_mode)) archive_entry_set_size(entry, 0);
  if (S_ISLNK(info.st_mode) && !FillLinkTarget(entry, item, problem)) return AddResult::kFailed;
  prepared->size = S_ISREG(info.st_mode) ? static_cast<uint64_t>(info.st_size) : 0;
  return AddResult::kAdded;
}

bool ReadFileData(int file, uint64_t size, std::vector<char> *buffer,
                  const std::function<bool(const char *data, size_t size)> &put,
                  AddProblem *problem, bool *interrupted) {
  *interrupted = false;
  if (file < 0) return size == 0;  // a folder or link: no data
  uint64_t at = 0;
  while (at < size) {
    if (WorkInterrupted()) {
      *interrupted = true;
      return false;
    }
    size_t want = size - at < buffer->size() ? static_cast<size_t>(size - at) : buffer->size();
    ssize_t got = ReadFileAt(file, buffer->data(), want, at);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      *problem = CannotRead(got < 0 ? strerror(errno) : "file shrank while read");
      return false;
    }
    if (!put(buffer->data(), static_cast<size_t>(got))) return false;
    at += static_cast<uint64_t>(got);
  }
  // A file that grew would be stored cut to the size its header announced.
  char more;
  ssize_t beyond = ReadFileAt(file, &more, 1, size);
  if (beyond != 0) {
    *problem = CannotRead(beyond < 0 ? strerror(errno) : "file grew while read");
    return false;
  }
  return true;
}

AddResult AddDiskItem(ReplacementArchive *output, const DiskItem &item, std::vector<char> *buffer,
                      uint64_t *bytesDone, const EngineRun &run) {
  if (StopsForInterruption(run.report, run.outcome)) return AddResult::kFailed;
  run.progress->StartEntry(item.entryName.c_str());
  PreparedItem prepared;
  std::string skipLine;
  AddProblem problem;
  AddResult result = PrepareDiskItem(item, &prepared, &skipLine, &problem);
  if (result == AddResult::kSkipped) run.report->Line(skipLine.c_str(), item.diskPath);
  if (result != AddResult::kAdded) {
    if (result == AddResult::kFailed) ReportAddProblem(problem, item.diskPath, run);
    return result;
  }
  std::string written;
  if (!output->WriteHeader(prepared.entry.get(), &written)) {
    ReportAddProblem(CannotAddFile(written), item.diskPath, run);
    return AddResult::kFailed;
  }
  bool interrupted = false;
  bool copied = ReadFileData(
      prepared.file.get(), prepared.size, buffer,
      [&](const char *data, size_t size) {
        if (!output->WriteData(data, size, &written)) {
          problem = CannotAddFile(written);
          return false;
        }
        *bytesDone += size;
        run.progress->BytesAt(*bytesDone);
        return true;
      },
      &problem, &interrupted);
  if (copied) return AddResult::kAdded;
  if (!interrupted || !StopsForInterruption(run.report, run.outcome))
    ReportAddProblem(problem, item.diskPath, run);
  return AddResult::kFailed;
}
