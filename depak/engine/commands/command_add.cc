// a ARCHIVE PATH...: the new archive holds the old one's entries, less those
// that a new file of the same name replaces, then the new files.
#include <archive.h>
#include <errno.h>

#include <memory>
#include <unordered_map>
#include <vector>

#include "depak/engine/adding/add_files.h"
#include "depak/engine/reading/archive_input.h"
#include "depak/engine/commands/commands.h"
#include "depak/engine/adding/compression_threads.h"
#include "depak/engine/adding/disk_tree.h"
#include "depak/engine/interruption.h"
#include "depak/engine/report/outcome.h"
#include "depak/engine/adding/parallel_zip_entries.h"
#include "depak/engine/report/progress_meter.h"
#include "depak/engine/update/replacement_archive.h"
#include "depak/engine/report/report.h"
#include "depak/engine/commands/settings_in_effect.h"
#include "depak/engine/commands/split_name_hint.h"
#include "depak/engine/system/allocator.h"
#include "depak/engine/system/file_status.h"
#include "depak/engine/threads/thread_budget.h"
#include "depak/engine/adding/walked_items.h"
#include "depak/engine/formats/write_format.h"
#include "depak/engine/adding/disk_shapes.h"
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
};

// What the files to add come to, learnt by walking them once before
// anything is written: their names, so that old entries of the same name
// are left out, and the totals for the progress callback. What the walk
// saw is kept, in its order, unless that takes too much memory.
struct AddPlan {
  std::unordered_map<std::string, NewEntry> entries;
  uint64_t bytes = 0;
  WalkedItems walked{kMostWalkedBytes};
};

class AddCommand {
 public:
  AddCommand(const EngineRun &run, const WriteFormat &format)
      : run_(run), format_(format), newArchive_(run.report, run.outcome), shapes_(format.format) {}
  void Run();

 private:
  bool OpenOldArchive();
  bool IsArchiveItself(const DiskItem &item) const;
  bool Plan(const std::vector<AddRoot> &roots);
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
  DiskShapes shapes_;  // the names of one file met in this command, holes
  ZipRawOutput rawZip_{&newArchive_};
  std::unique_ptr<ParallelZipEntries> parallelZip_;  // when new zip entries are made in threads
  uint64_t newEntriesWritten_ = 0;
  uint64_t bytesDone_ = 0;  // the progress: through the old archive's entries, then the files
};

bool AddCommand::OpenOldArchive() {
  FileStatus info;
  if (StatusOfName(newArchive_.path(), &info) != 0 && errno == ENOENT) return true;
  hasOldArchive_ = true;
  return oldArchive_.Open(newArchive_.path(), run_.report, run_.outcome);
}

bool AddCommand::IsArchiveItself(const DiskItem &item) const {
  return newArchive_.IsOwnFile(item.info) ||
         (hasOldArchive_ && SameFile(item.info, oldArchive_.fileInfo()));
}

bool AddCommand::Plan(const std::vector<AddRoot> &roots) {
  for (const AddRoot &root : roots) {
    bool walked = WalkDiskTree(
        root.diskPath, root.entryName,
        [&](const DiskItem &item) {
          if (StopsForInterruption(run_.report, run_.outcome)) return false;
          plan_.walked.Keep(item);
          if (!BecomesEntry(item) || IsArchiveItself(item)) return true;
          if (plan_.entries.emplace(item.entryName, NewEntry()).second &&
              item.info.kind == FileKind::kRegular)
            plan_.bytes += item.info.size;
          return true;
        },
        run_.report, run_.outcome);
    if (!walked) return false;
  }
  return true;
}

// A plain tar that ends cleanly takes new names where it ends; one name that
// it holds already, or any doubt, and it is rewritten.
bool AddCommand::AppendInPlace() {
  if (!hasOldArchive_ || format_.format != ARCHIVE_FORMAT_TAR_PAX_RESTRICTED ||
      format_.filter != ARCHIVE_FILTER_NONE)
    return false;
  return newArchive_.AppendInPlace(oldArchive_.fileInfo(), [this](const std::string &name) {
    return plan_.entries.count(name) == 0;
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
      if (!WalkDiskTree(
              root.diskPath, root.entryName,
              [&](const DiskItem &item) { return WriteWalkedItem(item, &buffer); }, run_.report,
              run_.outcome))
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
  if (IsArchiveItself(item)) return true;
  auto planned = plan_.entries.find(item.entryName);
  // Gone from the plan: it appeared after the first walk.
  if (planned == plan_.entries.end() || planned->second.written) return true;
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
  ++newEntriesWritten_;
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
  if (hasOldArchive_ ? !rawZip_.begun() : !FitsRawZip(plan_.bytes, plan_.entries.size())) return;
  if (!rawZip_.begun()) rawZip_.Begin();
  uint64_t bound = CompressionMemoryBound(AvailableMemory(), kCompressionMemoryCap);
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
  if (!PrepareAddRoots(run_.command.names, &roots, run_) || !newArchive_.Lock(archivePath_) ||
      !OpenOldArchive() || !Plan(roots))
    return;
  bool inPlace = AppendInPlace();
  uint64_t oldBytes = hasOldArchive_ && !inPlace ? oldArchive_.fileInfo().size : 0;
  run_.progress->SetTotals(hasOldArchive_ ? 0 : plan_.entries.size(), plan_.bytes + oldBytes);
  int level = CompressionLevelOf(run_);
  int threads = CompressionThreadsHere(format_, level, run_.command.threads);
  if (!newArchive_.Create(format_, level, threads,
                          hasOldArchive_ ? &oldArchive_.fileInfo() : nullptr))
    return;
  auto replaced = [&](const std::string &name) {
    auto planned = plan_.entries.find(name);
    if (planned == plan_.entries.end()) return false;
    planned->second.replacesOld = true;
    return true;
  };
  if (hasOldArchive_ && !inPlace &&
      !CopyOldEntries(&oldArchive_, &newArchive_, &rawZip_, format_, plan_.bytes,
                      plan_.entries.size(), replaced, run_, &bytesDone_))
    return;
  UseParallelZipIfItPays(level, threads);
  if (!WriteNewEntries(roots)) return;
  oldArchive_.Close();
  if (!newArchive_.Commit()) return;
  run_.report->Line("added " + EntryCount(newEntriesWritten_) + " to " + EscapedName(archivePath_));
}

}  // namespace

void RunAdd(const EngineRun &run) {
  const WriteFormat *format = WritableFormatOf(run);
  if (!format) return;
  if (!CheckSplitNames(run)) return;
  AddCommand(run, *format).Run();
}
