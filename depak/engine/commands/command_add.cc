// a ARCHIVE PATH...: the new archive holds the old one's entries, less those
// that a new file of the same name replaces, then the new files. With -u, -f
// or -FS only the files newer than their entries (or new) go in, and an
// archive that nothing changes is not written at all. An archive that is a
// stream holds the new files only.
#include <archive.h>
#include <errno.h>

#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "depak/engine/adding/add_files.h"
#include "depak/engine/adding/compression_threads.h"
#include "depak/engine/adding/disk_shapes.h"
#include "depak/engine/adding/disk_tree.h"
#include "depak/engine/adding/parallel_zip_entries.h"
#include "depak/engine/adding/walked_items.h"
#include "depak/engine/commands/commands.h"
#include "depak/engine/commands/settings_in_effect.h"
#include "depak/engine/commands/split_name_hint.h"
#include "depak/engine/formats/write_format.h"
#include "depak/engine/interruption.h"
#include "depak/engine/names/name_filter.h"
#include "depak/engine/reading/archive_input.h"
#include "depak/engine/report/outcome.h"
#include "depak/engine/report/progress_meter.h"
#include "depak/engine/report/report.h"
#include "depak/engine/system/allocator.h"
#include "depak/engine/system/file_status.h"
#include "depak/engine/threads/thread_budget.h"
#include "depak/engine/update/old_entries.h"
#include "depak/engine/update/replacement_archive.h"
#include "depak/engine/update/zip_raw_output.h"
#include "depak/engine/update/zip_update.h"
#include "depak/result_codes.h"

namespace {

const size_t kFileBlockSize = 64 * 1024;
// What the plan may hold of the walked items to write them from; a larger
// tree is walked again instead.
const uint64_t kMostWalkedBytes = 64ull << 20;

struct NewEntry {
  bool replacesOld = false;
  bool written = false;
  bool leftAlone = false;  // -u, -f, -FS: not written; its old entry, if any, stays
  bool folder = false;
  uint64_t size = 0;
  int64_t modified = 0;
};

// What the files to add come to, learnt by walking them once before
// anything is written: their names, so that old entries of the same name
// are left out, and the totals for the progress callback. What the walk
// saw is kept, in its order, unless that takes too much memory.
struct AddPlan {
  std::unordered_map<std::string, NewEntry> entries;
  uint64_t bytes = 0;
  uint64_t toWrite = 0;                  // entries not left alone
  std::unordered_set<std::string> gone;  // -FS: old entries whose files are gone
  WalkedItems walked{kMostWalkedBytes};
};

// "added 2 entries to a.zip" when nothing else was done, else each kind
// counted: "added 2, replaced 1, deleted 1 entries in a.zip".
std::string AddSummary(uint64_t added, uint64_t replaced, uint64_t deleted,
                       const std::string &archive) {
  if (replaced == 0 && deleted == 0) return "added " + EntryCount(added) + " to " + archive;
  std::string counts;
  for (auto kind : {std::make_pair("added ", added), std::make_pair("replaced ", replaced),
                    std::make_pair("deleted ", deleted)})
    if (kind.second > 0)
      counts += std::string(counts.empty() ? "" : ", ") + kind.first + std::to_string(kind.second);
  return counts + (added + replaced + deleted == 1 ? " entry in " : " entries in ") + archive;
}

class AddCommand {
 public:
  AddCommand(const EngineRun &run, const WriteFormat &format)
      : run_(run), format_(format), newArchive_(run.report, run.outcome), shapes_(format.format) {}
  void Run();

 private:
  bool OpenOldArchive();
  bool IsArchiveItself(const DiskItem &item) const;
  bool LeftOut(const DiskItem &item) const;
  bool Walk(const AddRoot &root, const DiskVisitor &visit);
  bool Plan(const std::vector<AddRoot> &roots);
  bool ChooseByTimes(const std::vector<AddRoot> &roots);
  bool LeavesOldEntry(const std::string &name);
  bool AppendInPlace();
  bool WriteNewEntries(const std::vector<AddRoot> &roots);
  bool WriteWalkedItem(const DiskItem &item, std::vector<char> *buffer);
  void EntryWritten(const std::string &name, NewEntry *entry);
  void UseParallelZipIfItPays(int level, int threads);

  const EngineRun &run_;
  const WriteFormat &format_;
  const std::string &archivePath_ = run_.command.archive;
  ReplacementArchive newArchive_;
  ArchiveInput oldArchive_;
  bool hasOldArchive_ = false;
  AddPlan plan_;
  NameFilter exclusions_{{}, run_.command.exclusions};
  DiskShapes shapes_;  // the names of one file met in this command, holes
  ZipRawOutput rawZip_{&newArchive_};
  std::unique_ptr<ParallelZipEntries> parallelZip_;  // when new zip entries are made in threads
  uint64_t added_ = 0;
  uint64_t replaced_ = 0;
  uint64_t deleted_ = 0;
  uint64_t bytesDone_ = 0;  // the progress: through the old archive's entries, then the files
};

bool AddCommand::OpenOldArchive() {
  FileStatus info;
  if (StatusOfName(newArchive_.path(), &info) != 0 && errno == ENOENT) return true;
  hasOldArchive_ = true;
  return oldArchive_.Open(newArchive_.path(), NameCodePageOf(run_), run_.report, run_.outcome,
                          &run_.command.password);
}

bool AddCommand::IsArchiveItself(const DiskItem &item) const {
  return newArchive_.IsOwnFile(item.info) ||
         (hasOldArchive_ && SameFile(item.info, oldArchive_.fileInfo()));
}

// -x: the item is not added, nor, for a folder, anything under it.
bool AddCommand::LeftOut(const DiskItem &item) const {
  return !item.entryName.empty() && exclusions_.LeavesOut(item.entryName);
}

// The walk of one named path: folders that -x leaves out are not entered,
// nor with -r- the named folder itself.
bool AddCommand::Walk(const AddRoot &root, const DiskVisitor &visit) {
  return WalkDiskTree(
      root.diskPath, root.entryName,
      [&](const DiskItem &item) { return LeftOut(item) || visit(item); }, run_.report, run_.outcome,
      [&](const DiskItem &item) {
        return !LeftOut(item) && !(run_.command.foldersAlone && item.diskPath == root.diskPath);
      });
}

bool AddCommand::Plan(const std::vector<AddRoot> &roots) {
  for (const AddRoot &root : roots) {
    bool walked = Walk(root, [&](const DiskItem &item) {
      if (StopsForInterruption(run_.report, run_.outcome)) return false;
      plan_.walked.Keep(item);
      if (!BecomesEntry(item) || IsArchiveItself(item)) return true;
      NewEntry entry;
      entry.folder = item.info.kind == FileKind::kFolder;
      entry.size = item.info.kind == FileKind::kRegular ? item.info.size : 0;
      entry.modified = item.info.modified.seconds;
      if (plan_.entries.emplace(item.entryName, entry).second) {
        plan_.bytes += entry.size;
        ++plan_.toWrite;
      }
      return true;
    });
    if (!walked) return false;
  }
  return true;
}

// True when root names entry name: itself or, for a folder walked whole, what is under it.
bool IsUnder(const std::string &name, const AddRoot &root, bool foldersAlone) {
  if (root.entryName.empty()) return !foldersAlone;
  return name.compare(0, root.entryName.size(), root.entryName) == 0 &&
         (name.size() == root.entryName.size() ||
          (!foldersAlone && name[root.entryName.size()] == '/'));
}

// -u, -f and -FS: which planned files are left alone, their old entries
// kept as they are, and for -FS which old entries go. Only times are
// compared: no entry's data is read.
bool AddCommand::ChooseByTimes(const std::vector<AddRoot> &roots) {
  AddChoice choice = run_.command.addChoice;
  if (choice == AddChoice::kAll) return true;
  if (!hasOldArchive_) {
    // Nothing to freshen: the missing archive is reported as d reports it.
    return choice != AddChoice::kFreshen ||
           oldArchive_.Open(archivePath_, NameCodePageOf(run_), run_.report, run_.outcome);
  }
  OldEntries old;
  if (!ReadOldEntries(newArchive_.path(), oldArchive_.fileInfo(), NameCodePageOf(run_), &old, run_))
    return false;
  for (auto &planned : plan_.entries) {
    NewEntry &entry = planned.second;
    auto found = old.find(planned.first);
    if (found == old.end())
      entry.leftAlone = choice == AddChoice::kFreshen;
    else if (entry.folder || found->second.folder)
      // A folder's time moves with what it holds; its entry holds nothing to refresh.
      entry.leftAlone = entry.folder == found->second.folder;
    else
      entry.leftAlone = !IsNewerThan(entry.modified, found->second);
    if (!entry.leftAlone) continue;
    plan_.bytes -= entry.size;
    --plan_.toWrite;
  }
  if (choice != AddChoice::kSync) return true;
  for (const auto &entry : old) {
    const std::string &name = entry.first;
    if (plan_.entries.count(name) != 0 || exclusions_.LeavesOut(name)) continue;
    for (const AddRoot &root : roots)
      if (IsUnder(name, root, run_.command.foldersAlone)) plan_.gone.insert(name);
  }
  return true;
}

// Whether the old entry name gives way: to a file written in its place, or
// to -FS's deletion (reported here, in the archive's order).
bool AddCommand::LeavesOldEntry(const std::string &name) {
  auto planned = plan_.entries.find(name);
  if (planned != plan_.entries.end() && !planned->second.leftAlone) {
    planned->second.replacesOld = true;
    return true;
  }
  if (plan_.gone.count(name) == 0) return false;
  run_.report->Entry("deleted", name);
  ++deleted_;
  return true;
}

// A plain tar that ends cleanly takes new names where it ends; one name that
// it holds already, or any doubt, and it is rewritten.
bool AddCommand::AppendInPlace() {
  if (!hasOldArchive_ || format_.format != ARCHIVE_FORMAT_TAR_PAX_RESTRICTED ||
      format_.filter != ARCHIVE_FILTER_NONE)
    return false;
  if (!plan_.gone.empty()) return false;
  return newArchive_.AppendInPlace(oldArchive_.fileInfo(), [this](const std::string &name) {
    auto planned = plan_.entries.find(name);
    return planned == plan_.entries.end() || planned->second.leftAlone;
  });
}

// The files go in as the plan's walk saw them, or as a second walk sees them
// when the plan could not keep them all.
bool AddCommand::WriteNewEntries(const std::vector<AddRoot> &roots) {
  std::vector<char> buffer(kFileBlockSize);
  if (plan_.walked.whole()) {
    for (const WalkedItem &walked : plan_.walked.items())
      if (!WriteWalkedItem(DiskItem{walked.diskPath, walked.entryName, walked.info}, &buffer))
        return false;
  } else {
    for (const AddRoot &root : roots)
      if (!Walk(root, [&](const DiskItem &item) { return WriteWalkedItem(item, &buffer); }))
        return false;
  }
  return !parallelZip_ || parallelZip_->Finish();
}

// False to stop: the item failed (reported) or the work was interrupted.
bool AddCommand::WriteWalkedItem(const DiskItem &item, std::vector<char> *buffer) {
  if (!BecomesEntry(item)) {
    if (!item.entryName.empty() && item.info.kind != FileKind::kFolder) {
      if (parallelZip_)
        parallelZip_->Note("skipped special file", item.diskPath);
      else
        run_.report->Line("skipped special file", item.diskPath);
    }
    return true;
  }
  if (IsArchiveItself(item) || LeftOut(item)) return true;
  auto planned = plan_.entries.find(item.entryName);
  // Gone from the plan: it appeared after the first walk.
  if (planned == plan_.entries.end() || planned->second.written || planned->second.leftAlone)
    return true;
  if (parallelZip_) {
    // Taken now; reported once it is written, in this order.
    planned->second.written = true;
    return parallelZip_->Add(item, &*planned);
  }
  AddResult added = AddDiskItem(&newArchive_, item, &shapes_, buffer, &bytesDone_, run_);
  if (added != AddResult::kAdded) return added == AddResult::kSkipped;
  planned->second.written = true;
  EntryWritten(item.entryName, &planned->second);
  return true;
}

void AddCommand::EntryWritten(const std::string &name, NewEntry *entry) {
  ++(entry->replacesOld ? replaced_ : added_);
  run_.report->Entry(entry->replacesOld ? "replaced" : "added", name);
  run_.progress->EntryDone();
}

// New zip entries are compressed in threads when there are several, they
// compress, and the zip's start is ours: a new archive, or one whose entries
// were copied raw.
void AddCommand::UseParallelZipIfItPays(int level, int threads) {
  // Storing (level 0) is only a CRC: handing entries to threads costs more (measured).
  if (format_.format != ARCHIVE_FORMAT_ZIP || threads < 2 || level == 0) return;
  // A kept old archive's raw copy was begun only if the whole fits in 32-bit offsets.
  if (hasOldArchive_ ? !rawZip_.begun() : !FitsRawZip(plan_.bytes, plan_.toWrite)) return;
  if (!rawZip_.begun()) rawZip_.Begin();
  uint64_t bound = CompressionMemoryBoundHere(run_.options.compressionMemoryBase);
  parallelZip_.reset(new ParallelZipEntries(
      &rawZip_, format_, level, threads, bound - ParallelZipMemory(threads), run_, &bytesDone_,
      [this](void *tag) {
        auto *planned = static_cast<std::pair<const std::string, NewEntry> *>(tag);
        EntryWritten(planned->first, &planned->second);
      }));
}

void AddCommand::Run() {
  KeepFreedMemoryForReuse();
  std::vector<AddRoot> roots;
  // A stream has no old archive: it is written new, straight to standard output.
  bool stream = run_.command.archiveIsStream;
  if (!PrepareAddRoots(run_.command.names, &roots, run_) ||
      !(stream ? newArchive_.ToStandardOutput()
               : newArchive_.Lock(archivePath_) && OpenOldArchive()) ||
      !Plan(roots) || !ChooseByTimes(roots))
    return;
  if (hasOldArchive_ && run_.command.addChoice != AddChoice::kAll && plan_.toWrite == 0 &&
      plan_.gone.empty()) {
    run_.report->Line("up to date: " + EscapedName(archivePath_));
    return;
  }
  bool inPlace = AppendInPlace();
  uint64_t oldBytes = hasOldArchive_ && !inPlace ? oldArchive_.fileInfo().size : 0;
  run_.progress->SetTotals(hasOldArchive_ ? 0 : plan_.toWrite, plan_.bytes + oldBytes);
  int level = CompressionLevelOf(run_);
  int threads = CompressionThreadsHere(format_, level, run_.command.threads,
                                       run_.options.compressionMemoryBase);
  if (!newArchive_.Create(format_, level, threads,
                          hasOldArchive_ ? &oldArchive_.fileInfo() : nullptr,
                          &run_.command.password))
    return;
  if (hasOldArchive_ && !inPlace &&
      !CopyOldEntries(
          &oldArchive_, &newArchive_, &rawZip_, format_, plan_.bytes, plan_.toWrite,
          [this](const std::string &name) { return LeavesOldEntry(name); }, run_, &bytesDone_))
    return;
  UseParallelZipIfItPays(level, threads);
  if (!WriteNewEntries(roots)) return;
  oldArchive_.Close();
  if (!newArchive_.Commit()) return;
  run_.report->Line(AddSummary(added_, replaced_, deleted_, EscapedName(archivePath_)));
}

}  // namespace

void RunAdd(const EngineRun &run) {
  const WriteFormat *format = WritableFormatOf(run);
  if (!format) return;
  if (!run.command.password.empty() && !CanEncrypt(*format)) {
    ReportFailure(run.report, run.outcome, kDepakCannotEncrypt, "cannot encrypt archive",
                  run.command.archive, "only zip archives are written encrypted");
    return;
  }
  if (!CheckSplitNames(run)) return;
  AddCommand(run, *format).Run();
}
