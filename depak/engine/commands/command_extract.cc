// x ARCHIVE [PATTERN...] extracts with paths, e without them (each entry
// under the last part of its name, folders left out).
//
// What existed before the command began is the user's: without -y it is
// kept, and the system's no-replace rename makes sure of it. What this
// extraction itself made is the archive's, so a later entry of the same
// name replaces it: the archive's last copy wins, as an appended tar means.
// For e, entries of different folders may share a last name: the later one
// replaces the file of the earlier, which the report says as a warning.
#include <archive_entry.h>
#include <errno.h>
#include <string.h>

#include <map>
#include <set>
#include <utility>

#include "depak/engine/commands/commands.h"
#include "depak/engine/commands/settings_in_effect.h"
#include "depak/engine/extraction/extract_guard.h"
#include "depak/engine/extraction/extract_tree.h"
#include "depak/engine/extraction/extracted_item.h"
#include "depak/engine/interruption.h"
#include "depak/engine/names/entry_name.h"
#include "depak/engine/names/name_filter.h"
#include "depak/engine/reading/archive_input.h"
#include "depak/engine/reading/zip_data_precheck.h"
#include "depak/engine/report/outcome.h"
#include "depak/engine/report/progress_meter.h"
#include "depak/engine/report/report.h"
#include "depak/engine/system/entry_names.h"
#include "depak/engine/system/file_status.h"
#include "depak/engine/system/folder_walk.h"
#include "depak/engine/system/item_placement.h"
#include "depak/result_codes.h"

namespace {

// What became of the data that a hard link carries.
enum class LinkData { kNotForTarget, kWritten, kFailed };

// What a name holds before an entry is extracted there.
enum class Occupant { kNothing, kMadeHere, kUsers };

bool HasData(archive_entry *entry) {
  return archive_entry_size_is_set(entry) && archive_entry_size(entry) > 0;
}

bool IsRegularFile(archive_entry *entry) {
  mode_t type = archive_entry_filetype(entry);
  return type == AE_IFREG || type == 0;
}

// Access and modification times; one the archive does not hold is left to
// the system (the time of extraction).
ItemTimes EntryTimes(archive_entry *entry) {
  ItemTimes times;
  times.access = {archive_entry_atime_is_set(entry) != 0,
                  static_cast<int64_t>(archive_entry_atime(entry)),
                  static_cast<int32_t>(archive_entry_atime_nsec(entry))};
  times.modification = {archive_entry_mtime_is_set(entry) != 0,
                        static_cast<int64_t>(archive_entry_mtime(entry)),
                        static_cast<int32_t>(archive_entry_mtime_nsec(entry))};
  return times;
}

// "x archive out" where "-o out" was meant: the pattern names a folder here.
std::string FolderPatternHint(const std::string &pattern) {
  FileStatus status;
  if (StatusOfTarget(pattern, &status) != 0 || status.kind != FileKind::kFolder) return "";
  return "a folder of that name exists; to extract into it, use -o " + pattern;
}

class ExtractCommand {
 public:
  explicit ExtractCommand(const EngineRun &run)
      : run_(run),
        flatten_(run.command.letter == 'e'),
        overwrite_(OverwritesExisting(run)),
        prefetch_(input_, run.command.threads, true) {}
  void Run();

 private:
  void Extract(archive_entry *entry, const std::string &name);
  void ExtractFolder(archive_entry *entry, const std::string &outName, int folderFd,
                     const std::string &last, Occupant occupant, const FileStatus &existing);
  bool MakeItem(archive_entry *entry, const std::string &outName, const std::string &linkName,
                Occupant occupant, ExtractedItem *item);
  bool WriteFile(archive_entry *entry, const std::string &outName, bool flush, ExtractedItem *item);
  bool LinkTo(const std::string &linkName, const std::string &outName, ExtractedItem *item);
  LinkData RewriteLinkTarget(archive_entry *entry, const std::string &linkName);
  Occupant OccupantOf(int folderFd, const std::string &last, const std::string &outName,
                      FileStatus *existing);
  bool MadeHere(const FileStatus &status) const;
  void Placed(const FileStatus &status, const std::string &outName, const std::string &name,
              bool replacedMadeHere);
  void Kept(const std::string &outName);
  void Refuse(const char *why, archive_entry *entry);
  void CannotWrite(const std::string &name, int error);
  std::string DestinationText() const;

  const EngineRun &run_;
  const bool flatten_;
  const bool overwrite_;
  ArchiveInput input_;
  // The data of a zip's entries, inflated and checked in threads ahead of
  // their turn; the files are still made one by one here, in the archive's order.
  ZipDataPrecheck prefetch_;
  bool prefetched_ = false;  // prefetchedData_ is the current entry's whole data
  std::string prefetchedData_;
  ExtractTree tree_;
  std::set<std::pair<uint64_t, uint64_t>> madeFiles_;  // device and index of each file made
  std::map<std::string, std::string> flattenedFrom_;   // e: the entry each file was last made of
  uint64_t extracted_ = 0;
  uint64_t replaced_ = 0;  // e: files made that a later entry of the same last name replaced
  uint64_t kept_ = 0;
  bool diskFull_ = false;  // nothing more can be written: the extraction stops
};

void ExtractCommand::Refuse(const char *why, archive_entry *entry) {
  ReportFailure(run_.report, run_.outcome, kDepakRefusedPath, why, EntryPathname(entry));
}

void ExtractCommand::CannotWrite(const std::string &name, int error) {
  diskFull_ = diskFull_ || IsDiskFull(error);
  ReportFailure(run_.report, run_.outcome, IsDiskFull(error) ? kDepakDiskFull : kDepakCannotWrite,
                "cannot write file", name, strerror(error));
}

void ExtractCommand::Kept(const std::string &outName) {
  ++kept_;
  ReportFailure(run_.report, run_.outcome, kDepakNotOverwritten, "kept existing file", outName);
}

bool ExtractCommand::MadeHere(const FileStatus &status) const {
  return madeFiles_.count(std::make_pair(status.device, status.index)) != 0;
}

void ExtractCommand::Placed(const FileStatus &status, const std::string &outName,
                            const std::string &name, bool replacedMadeHere) {
  madeFiles_.emplace(status.device, status.index);
  ++extracted_;
  run_.report->Entry("extracted", outName);
  if (!flatten_) return;
  std::string &madeOf = flattenedFrom_[outName];
  if (replacedMadeHere && !madeOf.empty() && madeOf != name) {
    ++replaced_;
    ReportFailure(
        run_.report, run_.outcome, kDepakWarnings, "warning", outName,
        "replaced the file of " + madeOf + " with " + name + ", which has the same last name");
  }
  madeOf = name;
}

Occupant ExtractCommand::OccupantOf(int folderFd, const std::string &last,
                                    const std::string &outName, FileStatus *existing) {
  if (LookAt(folderFd, last, existing) != 0) return Occupant::kNothing;
  bool made = existing->kind == FileKind::kFolder ? tree_.MadeHere(outName) : MadeHere(*existing);
  return made ? Occupant::kMadeHere : Occupant::kUsers;
}

void ExtractCommand::ExtractFolder(archive_entry *entry, const std::string &outName, int folderFd,
                                   const std::string &last, Occupant occupant,
                                   const FileStatus &existing) {
  if (occupant != Occupant::kNothing && existing.kind != FileKind::kFolder) {
    // A file where the folder belongs goes only when it is not the user's to keep.
    if (occupant == Occupant::kUsers && !overwrite_) return Kept(outName);
    if (RemoveAt(folderFd, last) != 0) return CannotWrite(outName, errno);
    occupant = Occupant::kNothing;
  }
  if (occupant == Occupant::kNothing && !tree_.MakeFolder(folderFd, last, outName))
    return CannotWrite(outName, errno);
  FolderLook look;
  look.mode = archive_entry_perm(entry);
  look.times = EntryTimes(entry);
  tree_.SetLook(outName, look);
  ++extracted_;
  run_.report->Entry("extracted", outName);
}

bool ExtractCommand::WriteFile(archive_entry *entry, const std::string &outName, bool flush,
                               ExtractedItem *item) {
  if (!item->MakeFile()) {
    CannotWrite(outName, errno);
    return false;
  }
  int writeError = 0;
  std::string problem;
  auto write = [&](const void *block, size_t size, int64_t offset, std::string *) {
    if (item->WriteAt(block, size, offset)) return true;
    writeError = errno;
    return false;
  };
  DataResult result;
  if (!prefetched_) {
    result = input_.ReadData(write, run_.progress, &problem);
  } else if (WorkInterrupted()) {
    result = DataResult::kInterrupted;
  } else if (!write(prefetchedData_.data(), prefetchedData_.size(), 0, &problem)) {
    result = DataResult::kSinkFailed;
  } else {
    result = input_.SkipData(run_.progress, &problem);
  }
  if (result == DataResult::kInterrupted) {
    StopsForInterruption(run_.report, run_.outcome);
    return false;
  }
  if (result == DataResult::kDamaged) {
    DataFailure failure = input_.FailureOfData();
    ReportFailure(run_.report, run_.outcome, failure.result, failure.what, outName, problem);
    return false;
  }
  if (result == DataResult::kSinkFailed ||
      !item->FinishFile(archive_entry_size(entry), ExtractedMode(archive_entry_perm(entry)),
                        EntryTimes(entry), flush)) {
    CannotWrite(outName, writeError != 0 ? writeError : errno);
    return false;
  }
  return true;
}

bool ExtractCommand::LinkTo(const std::string &linkName, const std::string &outName,
                            ExtractedItem *item) {
  ScopedFd targetFolder;
  std::string targetLast;
  WalkStatus walk = tree_.OpenParent(linkName, false, &targetFolder, &targetLast);
  FileStatus target;
  if (walk == WalkStatus::kOpened && LookAt(targetFolder.get(), targetLast, &target) != 0)
    walk = WalkStatus::kMissing;
  if (walk == WalkStatus::kOpened && target.kind != FileKind::kRegular)
    walk = target.kind == FileKind::kLink ? WalkStatus::kThroughLink : WalkStatus::kNotFolder;
  switch (walk) {
    case WalkStatus::kOpened:
      if (item->MakeHardLink(targetFolder.get(), targetLast)) return true;
      CannotWrite(outName, errno);
      return false;
    case WalkStatus::kThroughLink:
      ReportFailure(run_.report, run_.outcome, kDepakRefusedPath, "refused hard link to outside",
                    outName);
      return false;
    case WalkStatus::kNotFolder:
      ReportFailure(run_.report, run_.outcome, kDepakRefusedPath,
                    "refused hard link to what is not a file", outName);
      return false;
    case WalkStatus::kMissing:
      ReportFailure(run_.report, run_.outcome, kDepakCannotWrite, "cannot write file", outName,
                    "the file it links to is not there");
      return false;
    case WalkStatus::kFailed:
      break;
  }
  CannotWrite(outName, errno);
  return false;
}

// A hard link that carries the data of its file (as cpio's last link does)
// gives that data to the file it links to, but only when this extraction
// made that file: a file kept for the user is never written through a link.
LinkData ExtractCommand::RewriteLinkTarget(archive_entry *entry, const std::string &linkName) {
  ScopedFd folder;
  std::string last;
  FileStatus target;
  if (tree_.OpenParent(linkName, false, &folder, &last) != WalkStatus::kOpened ||
      LookAt(folder.get(), last, &target) != 0 || target.kind != FileKind::kRegular ||
      !MadeHere(target))
    return LinkData::kNotForTarget;
  ExtractedItem item(folder.get());
  if (!WriteFile(entry, linkName, false, &item)) return LinkData::kFailed;
  if (item.Place(last, true) != PlaceResult::kPlaced) {
    CannotWrite(linkName, errno);
    return LinkData::kFailed;
  }
  madeFiles_.emplace(item.placed().device, item.placed().index);
  return LinkData::kWritten;
}

bool ExtractCommand::MakeItem(archive_entry *entry, const std::string &outName,
                              const std::string &linkName, Occupant occupant, ExtractedItem *item) {
  bool replacesUsers = occupant == Occupant::kUsers;
  if (!linkName.empty()) {
    LinkData data = HasData(entry) && linkName != outName ? RewriteLinkTarget(entry, linkName)
                                                          : LinkData::kWritten;
    if (data == LinkData::kNotForTarget) return WriteFile(entry, outName, replacesUsers, item);
    return data == LinkData::kWritten && LinkTo(linkName, outName, item);
  }
  if (archive_entry_filetype(entry) != AE_IFLNK)
    return WriteFile(entry, outName, replacesUsers, item);
  const char *target = EntrySymlink(entry);
  if (item->MakeSymlink(target ? target : "", EntryTimes(entry))) return true;
  CannotWrite(outName, errno);
  return false;
}

void ExtractCommand::Extract(archive_entry *entry, const std::string &name) {
  bool folder = archive_entry_filetype(entry) == AE_IFDIR;
  if (flatten_ && folder) return;
  std::string outName = flatten_ ? LastComponent(name) : name;
  if (outName.empty()) return;  // the archive's own "./"
  const char *hardlink = EntryHardlink(entry);
  std::string linkName = hardlink ? CleanEntryName(hardlink) : std::string();
  if (flatten_) linkName = LastComponent(linkName);
  if (const char *refusal = NameRefusal(name, hardlink)) return Refuse(refusal, entry);
  if (!hardlink && !folder && !IsRegularFile(entry) && archive_entry_filetype(entry) != AE_IFLNK)
    return Refuse("refused special file", entry);

  ScopedFd folderFd;
  std::string last;
  switch (tree_.OpenParent(outName, true, &folderFd, &last)) {
    case WalkStatus::kOpened:
      break;
    case WalkStatus::kThroughLink:
      return Refuse("refused path through a symbolic link", entry);
    case WalkStatus::kNotFolder:
      return CannotWrite(outName, ENOTDIR);
    case WalkStatus::kMissing:
    case WalkStatus::kFailed:
      return CannotWrite(outName, errno);
  }
  FileStatus existing;
  Occupant occupant = OccupantOf(folderFd.get(), last, outName, &existing);
  if (folder) return ExtractFolder(entry, outName, folderFd.get(), last, occupant, existing);
  if (occupant == Occupant::kUsers && !overwrite_) return Kept(outName);
  if (occupant != Occupant::kNothing && existing.kind == FileKind::kFolder)
    return CannotWrite(outName, EISDIR);

  ExtractedItem item(folderFd.get());
  if (!MakeItem(entry, outName, linkName, occupant, &item)) return;
  switch (item.Place(last, occupant != Occupant::kNothing)) {
    case PlaceResult::kPlaced:
      return Placed(item.placed(), outName, name, occupant == Occupant::kMadeHere);
    case PlaceResult::kExists:
      // Made by someone else since it was looked at: still the user's.
      return Kept(outName);
    case PlaceResult::kFailed:
      return CannotWrite(outName, errno);
  }
}

std::string ExtractCommand::DestinationText() const {
  return run_.command.destination.empty() ? "." : run_.command.destination;
}

void ExtractCommand::Run() {
  if (!OpenArchiveToRead(run_, &input_)) return;
  if (!tree_.Open(run_.command.destination)) {
    ReportFailure(run_.report, run_.outcome, IsDiskFull(errno) ? kDepakDiskFull : kDepakCannotWrite,
                  "cannot enter destination folder", DestinationText(), strerror(errno));
    return;
  }
  run_.progress->SetTotals(0, input_.fileInfo().size);
  NameFilter filter(run_.command.names, run_.command.exclusions);
  while (archive_entry *entry = input_.Next(run_.report, run_.outcome)) {
    std::string name = CleanEntryName(EntryPathname(entry));
    bool selected = filter.Matches(name);
    // Let go of the last entry's data: the swap hands the threads an empty string.
    std::string().swap(prefetchedData_);
    prefetched_ = prefetch_.FoundWhole(entry, selected, &prefetchedData_);
    if (!selected) continue;
    Extract(entry, name);
    run_.progress->EntryDone();
    if (diskFull_) {
      run_.report->Line("extraction stopped: the disk is full");
      break;
    }
  }
  if (!tree_.Finish()) {
    ReportFailure(run_.report, run_.outcome, kDepakCannotWrite,
                  "cannot set the mode and times of the folders made in", DestinationText());
  }
  // Patterns that a stopped extraction never reached are not reported as unused.
  bool readToTheEnd = !diskFull_ && !WorkInterrupted();
  bool here = run_.command.destination.empty();
  if (readToTheEnd &&
      !filter.ReportUnused(run_.report, here ? FolderPatternHint : NameFilter::Hint()))
    run_.outcome->Fail(kDepakNothingMatched);
  std::string keptHint =
      kept_ == 0 ? "" : " (kept " + std::to_string(kept_) + " existing; -y overwrites)";
  uint64_t filesLeft = extracted_ - replaced_;
  std::string files =
      replaced_ == 0 ? ""
                     : " as " + std::to_string(filesLeft) + (filesLeft == 1 ? " file" : " files");
  run_.report->Line("extracted " + EntryCount(extracted_) + " to " +
                    EscapedName(DestinationText()) + files + keptHint);
}

}  // namespace

void RunExtract(const EngineRun &run) { ExtractCommand(run).Run(); }
