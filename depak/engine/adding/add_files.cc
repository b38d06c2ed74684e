/*
 * Turns named paths into walk roots and walked items into archive entries. PrepareDiskItem opens
 * and describes an item and ReadFileData hands over its bytes; both leave a problem with their
 * caller instead of reporting it. AddDiskItem joins them: between the two it asks shapes about
 * hard links and holes, then writes the header, and it reports what went wrong. The header's size
 * comes from the opened file, and the data must match it exactly. The buffer and bytesDone are the
 * caller's, and bytesDone grows from item to item.
 */
#include "depak/engine/adding/add_files.h"

#include <archive.h>
#include <archive_entry.h>
#include <errno.h>
#include <string.h>
#include <unistd.h>

#include <memory>

#include "depak/engine/command.h"
#include "depak/engine/adding/disk_tree.h"
#include "depak/engine/adding/disk_shapes.h"
#include "depak/engine/names/entry_name.h"
#include "depak/engine/interruption.h"
#include "depak/engine/report/outcome.h"
#include "depak/engine/report/progress_meter.h"
#include "depak/engine/update/replacement_archive.h"
#include "depak/engine/report/report.h"
#include "depak/engine/system/scoped_fd.h"
#include "depak/engine/system/caller_names.h"
#include "depak/engine/system/entry_names.h"
#include "depak/engine/system/file_io.h"
#include "depak/engine/system/input_file.h"
#include "depak/engine/system/link_reading.h"
#include "depak/result_codes.h"

namespace {

// The middle text is kept as a bare pointer, so it must outlive the problem, as a literal does.
AddProblem CannotRead(const std::string &detail) {
  return AddProblem{kDepakCannotReadInput, "cannot read file", detail};
}

bool FillLinkTarget(archive_entry *entry, const DiskItem &item, AddProblem *problem) {
  std::string target;
  // EAGAIN gets its own text, since strerror's would not tell that the link changed.
  int error = ReadLinkTarget(item.diskPath, item.info.size, &target);
  if (error != 0) {
    *problem = CannotRead(error == EAGAIN ? "link changed while read" : strerror(error));
    return false;
  }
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
  // PrepareDiskItem sets this back to 0 for folders and links.
  archive_entry_set_size(entry, static_cast<la_int64_t>(status.size));
  archive_entry_set_mode(entry, TypeBitsOf(status.kind) | static_cast<mode_t>(status.permissions));
}

// The walked regular file, opened without waiting; -1 when it is skipped or
// cannot be read. Whatever took its place since the walk (a FIFO or a device
// would block or have effects of their own) is left out.
int OpenWalkedFile(const DiskItem &item, FileStatus *info, bool *skipped, AddProblem *problem) {
  int fd = OpenInputFile(item.diskPath, InputUse::kFileToAdd, info);
  // errno counts only after a failed open and is kept before another call can change it.
  int error = fd < 0 ? errno : 0;
  // ENXIO: a socket.
  *skipped = error == ENXIO || (error == 0 && info->kind != FileKind::kRegular);
  // Nothing to set here: a skip is no problem, and PrepareDiskItem supplies its line for the
  // report.
  if (*skipped) {
  } else if (error != 0) {
    *problem = CannotRead(strerror(error));
  } else if (!SameFile(*info, item.info)) {
    *problem = CannotRead("replaced while read");
  } else {
    return fd;
  }
  // Closes a file that opened but is not the regular file walked.
  if (fd >= 0) close(fd);
  return -1;
}

}  // namespace

AddProblem CannotAddFile(const std::string &detail) {
  return AddProblem{kDepakCannotWrite, "cannot add file", detail};
}

// The header only declares archive_entry, so the call into libarchive is made here.
void EntryDeleter::operator()(archive_entry *entry) const { archive_entry_free(entry); }

void ReportAddProblem(const AddProblem &problem, const std::string &diskPath,
                      const EngineRun &run) {
  ReportFailure(run.report, run.outcome, problem.code, problem.what, diskPath, problem.detail);
}

bool PrepareAddRoots(const std::vector<CommandName> &names, std::vector<AddRoot> *roots,
                     const EngineRun &run) {
  // One bad name does not end the loop, so the others are still checked and reported in the same
  // run.
  bool allUsable = true;
  for (const CommandName &name : names) {
    std::string entryName = CleanEntryName(name.text.substr(NameRootLength(name.text)));
    if (HasDotDotComponent(entryName)) {
      ReportFailure(run.report, run.outcome, kDepakRefusedPath, "refused name with ..", name.text);
      allUsable = false;
    }
    // Added even when refused: the roots are usable only if the result is true.
    roots->push_back(AddRoot{name.text, entryName});
  }
  return allUsable;
}

bool BecomesEntry(const DiskItem &item) {
  return !item.entryName.empty() && item.info.kind != FileKind::kOther;
}

AddResult PrepareDiskItem(const DiskItem &item, PreparedItem *prepared, std::string *skipLine,
                          AddProblem *problem) {
  // Starts as the walk's status; opening a regular file fills it again, so entry and size describe
  // the file that will be read.
  FileStatus info = item.info;
  if (item.info.kind == FileKind::kRegular) {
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
  CopyStatus(entry, info);
  bool folder = info.kind == FileKind::kFolder;
  SetEntryPathname(entry, (item.entryName + (folder ? "/" : "")).c_str());
  // CopyStatus took the disk's size, but no data follows for folders and links.
  if (info.kind != FileKind::kRegular) archive_entry_set_size(entry, 0);
  if (info.kind == FileKind::kLink && !FillLinkTarget(entry, item, problem))
    return AddResult::kFailed;
  prepared->size = info.kind == FileKind::kRegular ? info.size : 0;
  prepared->mayHaveHoles = info.mayHaveHoles;
  return AddResult::kAdded;
}

bool ReadFileData(int file, uint64_t size, std::vector<char> *buffer,
                  const std::function<bool(const char *data, size_t size)> &put,
                  AddProblem *problem, bool *interrupted) {
  *interrupted = false;
  if (file < 0) return size == 0;  // a folder or link: no data
  uint64_t at = 0;
  // Reaching size is not enough to stop: only a read that comes back short at that point shows
  // that the file ends there.
  bool endSeen = false;
  while (!endSeen) {
    if (WorkInterrupted()) {
      *interrupted = true;
      return false;
    }
    // A byte asked beyond the end tells in the same read whether the file
    // grew, which would be stored cut to the size its header announced.
    uint64_t left = size - at;
    // With a buffer of 4, a size of 10 asks for 4, 4 and 3 bytes, and getting 2 last ends it. A
    // size of 8 asks for 4 and 4, then for 1, and getting 0 ends it. The buffer must not be empty.
    size_t want = left < buffer->size() ? static_cast<size_t>(left) + 1 : buffer->size();
    ssize_t got = ReadFileAt(file, buffer->data(), want, at);
    // The offset has not moved, so the same range is read again.
    if (got < 0 && errno == EINTR) continue;
    // An empty read is an error only before size is reached; at size it is the awaited sign of the
    // end.
    if (got < 0 || (got == 0 && left > 0)) {
      *problem = CannotRead(got < 0 ? strerror(errno) : "file shrank while read");
      return false;
    }
    if (static_cast<uint64_t>(got) > left) {
      *problem = CannotRead("file grew while read");
      return false;
    }
    // An empty block is never given to put; when put fails, interrupted stays false and the
    // problem is put's own.
    if (got > 0 && !put(buffer->data(), static_cast<size_t>(got))) return false;
    at += static_cast<uint64_t>(got);
    // A regular file reads short at its end; anywhere else, read again.
    endSeen = at == size && static_cast<size_t>(got) < want;
  }
  return true;
}

AddResult AddDiskItem(ReplacementArchive *output, const DiskItem &item, DiskShapes *shapes,
                      std::vector<char> *buffer, uint64_t *bytesDone, const EngineRun &run) {
  if (StopsForInterruption(run.report, run.outcome)) return AddResult::kFailed;
  run.progress->StartEntry(item.entryName.c_str());
  // Owns the entry and the open file, so every return below releases both.
  PreparedItem prepared;
  std::string skipLine;
  AddProblem problem;
  AddResult result = PrepareDiskItem(item, &prepared, &skipLine, &problem);
  if (result == AddResult::kSkipped) run.report->Line(skipLine.c_str(), item.diskPath);
  if (result != AddResult::kAdded) {
    if (result == AddResult::kFailed) ReportAddProblem(problem, item.diskPath, run);
    return result;
  }
  std::vector<DataRange> holes;
  if (shapes->LinkToEarlierName(prepared.entry.get())) {
    // The data went with the file's first name.
    prepared.file.Reset(-1);
    // With no file and a size of 0 ReadFileData succeeds at once, so the entry ends with its
    // header.
    prepared.size = 0;
  } else if (prepared.file.get() >= 0 && prepared.mayHaveHoles) {
    // Must come before WriteHeader, since the holes are marked in the entry that it writes.
    int error = shapes->MarkHoles(prepared.entry.get(), prepared.file.get(), prepared.size, &holes);
    if (error != 0) {
      ReportAddProblem(CannotRead(strerror(error)), item.diskPath, run);
      return AddResult::kFailed;
    }
  }
  std::string written;
  if (!output->WriteHeader(prepared.entry.get(), &written)) {
    ReportAddProblem(CannotAddFile(written), item.diskPath, run);
    return AddResult::kFailed;
  }
  bool interrupted = false;
  // The file offset of the next block, counted here because ReadFileData hands over only the
  // bytes.
  uint64_t at = 0;
  bool copied = ReadFileData(
      prepared.file.get(), prepared.size, buffer,
      [&](const char *data, size_t size) {
        // The writer leaves the holes out: what was written into one since
        // the file was asked would be lost.
        if (!ZerosInHoles(holes, at, data, size)) {
          problem = CannotRead("file changed while read");
          return false;
        }
        at += size;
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
  // An interruption is reported by StopsForInterruption; problem is for the other failures,
  // whether from reading or from the callback.
  if (!interrupted || !StopsForInterruption(run.report, run.outcome))
    ReportAddProblem(problem, item.diskPath, run);
  return AddResult::kFailed;
}
