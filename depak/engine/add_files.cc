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
#include "depak/engine/entry_writer.h"
#include "depak/engine/outcome.h"
#include "depak/engine/progress_meter.h"
#include "depak/engine/report.h"
#include "depak/result_codes.h"

namespace {

struct EntryDeleter {
  void operator()(archive_entry *entry) const { archive_entry_free(entry); }
};
using EntryPointer = std::unique_ptr<archive_entry, EntryDeleter>;

bool CannotRead(const DiskItem &item, const std::string &problem, const EngineRun &run) {
  run.report->Line("cannot read file", item.diskPath, problem);
  run.outcome->Fail(kDepakCannotReadInput);
  return false;
}

bool CannotWrite(const DiskItem &item, const std::string &problem, const EngineRun &run) {
  run.report->Line("cannot add file", item.diskPath, problem);
  run.outcome->Fail(kDepakCannotWrite);
  return false;
}

bool FillLinkTarget(archive_entry *entry, const DiskItem &item, const EngineRun &run) {
  std::string target(static_cast<size_t>(item.info.st_size) + 1, '\0');
  ssize_t length = readlink(item.diskPath.c_str(), &target[0], target.size());
  if (length < 0 || static_cast<size_t>(length) >= target.size())
    return CannotRead(item, length < 0 ? strerror(errno) : "link changed while read", run);
  target.resize(static_cast<size_t>(length));
  archive_entry_copy_symlink(entry, target.c_str());
  return true;
}

// Copies exactly the size that the entry's header announced.
bool AddFileData(archive *writer, const DiskItem &item, std::vector<char> *buffer,
                 uint64_t *bytesDone, const EngineRun &run) {
  int fd = open(item.diskPath.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return CannotRead(item, strerror(errno), run);
  uint64_t left = static_cast<uint64_t>(item.info.st_size);
  bool copied = true;
  while (copied && left > 0) {
    size_t want = left < buffer->size() ? static_cast<size_t>(left) : buffer->size();
    ssize_t got = read(fd, buffer->data(), want);
    std::string problem;
    if (got <= 0) {
      copied = CannotRead(item, got < 0 ? strerror(errno) : "file shrank while read", run);
    } else if (!WriteEntryData(writer, buffer->data(), static_cast<size_t>(got), &problem)) {
      copied = CannotWrite(item, problem, run);
    } else {
      left -= static_cast<uint64_t>(got);
      *bytesDone += static_cast<uint64_t>(got);
      run.progress->BytesAt(*bytesDone);
    }
  }
  close(fd);
  return copied;
}

}  // namespace

bool PrepareAddRoots(const std::vector<CommandName> &names, std::vector<AddRoot> *roots,
                     const EngineRun &run) {
  bool allUsable = true;
  for (const CommandName &name : names) {
    std::string entryName = CleanEntryName(name.text);
    if (IsAbsoluteName(entryName)) entryName.erase(0, 1);
    if (HasDotDotComponent(entryName)) {
      run.report->Line("refused name with ..", name.text);
      run.outcome->Fail(kDepakRefusedPath);
      allUsable = false;
    }
    roots->push_back(AddRoot{name.text, entryName});
  }
  return allUsable;
}

bool BecomesEntry(const DiskItem &item) {
  mode_t type = item.info.st_mode & S_IFMT;
  return !item.entryName.empty() && (type == S_IFREG || type == S_IFDIR || type == S_IFLNK);
}

bool AddDiskItem(archive *writer, const WriteFormat &format, const DiskItem &item,
                 std::vector<char> *buffer, uint64_t *bytesDone, const EngineRun &run) {
  run.progress->StartEntry(item.entryName.c_str());
  EntryPointer entry(archive_entry_new());
  if (!entry) return CannotWrite(item, strerror(ENOMEM), run);
  archive_entry_copy_stat(entry.get(), &item.info);
  bool folder = S_ISDIR(item.info.st_mode);
  archive_entry_copy_pathname(entry.get(), (item.entryName + (folder ? "/" : "")).c_str());
  if (!S_ISREG(item.info.st_mode)) archive_entry_set_size(entry.get(), 0);
  if (S_ISLNK(item.info.st_mode) && !FillLinkTarget(entry.get(), item, run)) return false;
  std::string problem;
  if (!WriteEntryHeader(writer, format, entry.get(), &problem))
    return CannotWrite(item, problem, run);
  return !S_ISREG(item.info.st_mode) || AddFileData(writer, item, buffer, bytesDone, run);
}
