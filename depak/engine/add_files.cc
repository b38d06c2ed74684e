/*
 * Turns the paths named on the command line into walk roots, and a walked item into an archive
 * entry. AddDiskItem opens a regular file again, checks that it is still the one walked, fills the
 * entry from the status of the open file, then writes the header and after it the data. Failures
 * are reported to run where they occur, and the return value tells the caller only that there was
 * one. The buffer and bytesDone belong to the caller, and bytesDone grows from item to item.
 */
#include "depak/engine/add_files.h"

#include <archive.h>
#include <archive_entry.h>
#include <errno.h>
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
#include "depak/engine/system/caller_names.h"
#include "depak/engine/system/entry_names.h"
#include "depak/engine/system/input_file.h"
#include "depak/engine/system/link_reading.h"
#include "depak/result_codes.h"

namespace {

struct EntryDeleter {
  void operator()(archive_entry *entry) const { archive_entry_free(entry); }
};
using EntryPointer = std::unique_ptr<archive_entry, EntryDeleter>;

// Returns false so that a caller can report and fail in one statement.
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
  std::string target;
  int error = ReadLinkTarget(item.diskPath, item.info.size, &target);
  // EAGAIN is how ReadLinkTarget tells of a changed link, so strerror's text for it would mislead.
  if (error != 0)
    return CannotRead(item, error == EAGAIN ? "link changed while read" : strerror(error), run);
  SetEntrySymlink(entry, target.c_str());
  return true;
}

mode_t TypeBitsOf(FileKind kind) {
  switch (kind) {
    case FileKind::kRegular:
      return AE_IFREG;
    case FileKind::kFolder:
      return AE_IFDIR;
    case FileKind::kLink:
      return AE_IFLNK;
    case FileKind::kOther:
      break;
  }
  // No type bits; BecomesEntry is false for such an item.
  return 0;
}

// All that the file's status tells, as an entry records it.
void CopyStatus(archive_entry *entry, const FileStatus &status) {
  archive_entry_set_atime(entry, status.accessed.seconds, status.accessed.nanoseconds);
  archive_entry_set_ctime(entry, status.changed.seconds, status.changed.nanoseconds);
  archive_entry_set_mtime(entry, status.modified.seconds, status.modified.nanoseconds);
  archive_entry_set_dev(entry, static_cast<dev_t>(status.device));
  archive_entry_set_gid(entry, static_cast<la_int64_t>(status.group));
  archive_entry_set_uid(entry, static_cast<la_int64_t>(status.owner));
  archive_entry_set_ino(entry, static_cast<la_int64_t>(status.index));
  archive_entry_set_nlink(entry, static_cast<unsigned int>(status.links));
  archive_entry_set_rdev(entry, static_cast<dev_t>(status.specialDevice));
  // For a folder or link AddDiskItem sets the size back to 0 afterwards.
  archive_entry_set_size(entry, static_cast<la_int64_t>(status.size));
  archive_entry_set_mode(entry, TypeBitsOf(status.kind) | static_cast<mode_t>(status.permissions));
}

// Copies exactly the size that the entry's header announced.
bool AddFileData(ReplacementArchive *output, const DiskItem &item, int fd, uint64_t size,
                 std::vector<char> *buffer, uint64_t *bytesDone, const EngineRun &run) {
  uint64_t left = size;
  while (left > 0) {
    if (StopsForInterruption(run.report, run.outcome)) return false;
    // The last block is cut to what is left: with 10 bytes and a buffer of 4 the reads ask for 4,
    // 4 and 2.
    size_t want = left < buffer->size() ? static_cast<size_t>(left) : buffer->size();
    ssize_t got = read(fd, buffer->data(), want);
    std::string problem;
    // A signal before a byte was read loses nothing: the loop looks for an interruption and reads
    // again.
    if (got < 0 && errno == EINTR) continue;
    // An end here comes before the announced size is reached, so the entry cannot be completed.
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
int OpenWalkedFile(const DiskItem &item, FileStatus *info, bool *skipped, const EngineRun &run) {
  int fd = OpenInputFile(item.diskPath, InputUse::kFileToAdd, info);
  // errno is kept at once, since later calls may change it.
  int error = fd < 0 ? errno : 0;
  // ENXIO: a socket.
  *skipped = error == ENXIO || (error == 0 && info->kind != FileKind::kRegular);
  if (*skipped) {
    run.report->Line("skipped special file", item.diskPath);
  } else if (error != 0) {
    CannotRead(item, strerror(error), run);
  } else if (!SameFile(*info, item.info)) {
    // Another regular file now has this path.
    CannotRead(item, "replaced while read", run);
  } else {
    return fd;
  }
  // A file that was opened but turned down is closed here; on success the descriptor passes to the
  // caller.
  if (fd >= 0) close(fd);
  return -1;
}

}  // namespace

bool PrepareAddRoots(const std::vector<CommandName> &names, std::vector<AddRoot> *roots,
                     const EngineRun &run) {
  // The loop goes on after a refused name, so one run reports them all.
  bool allUsable = true;
  for (const CommandName &name : names) {
    std::string entryName = CleanEntryName(name.text.substr(NameRootLength(name.text)));
    if (HasDotDotComponent(entryName)) {
      ReportFailure(run.report, run.outcome, kDepakRefusedPath, "refused name with ..", name.text);
      allUsable = false;
    }
    // A refused name is added too; the false result is what marks the list as unusable.
    roots->push_back(AddRoot{name.text, entryName});
  }
  return allUsable;
}

bool BecomesEntry(const DiskItem &item) {
  return !item.entryName.empty() && item.info.kind != FileKind::kOther;
}

AddResult AddDiskItem(ReplacementArchive *output, const DiskItem &item, std::vector<char> *buffer,
                      uint64_t *bytesDone, const EngineRun &run) {
  if (StopsForInterruption(run.report, run.outcome)) return AddResult::kFailed;
  run.progress->StartEntry(item.entryName.c_str());
  // For a regular file the status at opening replaces the walk's, so the header announces the size
  // of what will be read.
  FileStatus info = item.info;
  ScopedFd file;
  if (item.info.kind == FileKind::kRegular) {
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
  CopyStatus(entry.get(), info);
  bool folder = info.kind == FileKind::kFolder;
  // A folder docs is stored as docs/.
  SetEntryPathname(entry.get(), (item.entryName + (folder ? "/" : "")).c_str());
  // No data follows for folders and links, so the size that CopyStatus took must not be announced.
  if (info.kind != FileKind::kRegular) archive_entry_set_size(entry.get(), 0);
  if (info.kind == FileKind::kLink && !FillLinkTarget(entry.get(), item, run))
    return AddResult::kFailed;
  std::string problem;
  if (!output->WriteHeader(entry.get(), &problem)) {
    CannotWrite(item, problem, run);
    return AddResult::kFailed;
  }
  // For anything but a regular file the header is the whole entry.
  bool dataAdded = info.kind != FileKind::kRegular ||
                   AddFileData(output, item, file.get(), info.size, buffer, bytesDone, run);
  return dataAdded ? AddResult::kAdded : AddResult::kFailed;
}
