// x ARCHIVE [PATTERN...] extracts with paths, e without them (each entry
// under the last part of its name, folders left out).
#include <archive.h>
#include <archive_entry.h>
#include <sys/stat.h>

#include "depak/engine/archive_input.h"
#include "depak/engine/commands.h"
#include "depak/engine/entry_name.h"
#include "depak/engine/extract_destination.h"
#include "depak/engine/extract_guard.h"
#include "depak/engine/library_problem.h"
#include "depak/engine/name_filter.h"
#include "depak/engine/outcome.h"
#include "depak/engine/progress_meter.h"
#include "depak/engine/report.h"
#include "depak/result_codes.h"

namespace {

// libarchive's own refusal of "..", of paths through symbolic links and of absolute paths, behind
// the checks that Extract makes before it hands an entry over.
const int kSecureExtraction = ARCHIVE_EXTRACT_SECURE_NODOTDOT | ARCHIVE_EXTRACT_SECURE_SYMLINKS |
                              ARCHIVE_EXTRACT_SECURE_NOABSOLUTEPATHS;

// "x archive out" where "-o out" was meant: the pattern names a folder here.
std::string FolderPatternHint(const std::string &pattern) {
  struct stat info;
  // stat follows links, so a link to a folder earns the hint too; an empty text means no hint.
  if (stat(pattern.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return "";
  return "a folder of that name exists; to extract into it, use -o " + pattern;
}

// One run of x or e. Run drives the loop, Extract decides on each matching entry, and WriteData
// moves its data from input_ to disk_. A refused, kept or failed entry is reported and recorded in
// the outcome, and the loop goes on to the next one.
class ExtractCommand {
 public:
  explicit ExtractCommand(const EngineRun &run)
      : run_(run), flatten_(run.command.letter == 'e'), overwrite_(OverwritesExisting(run)) {}
  ~ExtractCommand() {
    // disk_ is still null when Run returned before creating it.
    if (disk_) archive_write_free(disk_);
  }
  void Run();

 private:
  bool KeepsExisting(const std::string &name, archive_entry *entry);
  void Extract(archive_entry *entry, const std::string &name);
  bool WriteData(const std::string &name);

  const EngineRun &run_;
  const bool flatten_;
  const bool overwrite_;
  ArchiveInput input_;
  archive *disk_ = nullptr;
  uint64_t extracted_ = 0;
  uint64_t kept_ = 0;
};

// True when the entry must be skipped because something already has its name. That also counts the
// file as kept and marks the run kDepakNotOverwritten, so call it once per entry.
bool ExtractCommand::KeepsExisting(const std::string &name, archive_entry *entry) {
  struct stat existing;
  // lstat, not stat: a link whose target is missing still occupies the name.
  if (lstat(name.c_str(), &existing) != 0) return false;
  // Extracting into a folder that is already there is not overwriting it.
  if (S_ISDIR(existing.st_mode) && archive_entry_filetype(entry) == AE_IFDIR) return false;
  if (overwrite_) return false;
  run_.report->Line("kept existing file", name);
  ++kept_;
  run_.outcome->Fail(kDepakNotOverwritten);
  return true;
}

// input_ hands each block to the lambda, which writes it at its offset in the file that disk_
// opened for the header. False means the problem has been reported and recorded.
bool ExtractCommand::WriteData(const std::string &name) {
  std::string problem;
  DataResult result = input_.ReadData(
      [&](const void *block, size_t size, int64_t offset, std::string *sinkProblem) {
        // libarchive's failures are numbered below ARCHIVE_WARN, so a mere warning does not stop
        // the writing.
        if (archive_write_data_block(disk_, block, size, offset) >= ARCHIVE_WARN) return true;
        *sinkProblem = LibraryProblem(disk_);
        return false;
      },
      run_.progress, &problem);
  if (result == DataResult::kRead && archive_write_finish_entry(disk_) >= ARCHIVE_WARN) return true;
  bool damaged = result == DataResult::kDamaged;
  // Still kRead here means that the data was read but finishing the file failed, so the reason is
  // the writer's.
  if (result == DataResult::kRead) problem = LibraryProblem(disk_);
  run_.report->Line(damaged ? "damaged entry" : "cannot write file", name, problem);
  run_.outcome->Fail(damaged ? kDepakDamagedArchive : kDepakCannotWrite);
  return false;
}

// The order counts: the names are settled first, then judged, and only then is the disk looked at
// or the entry changed.
void ExtractCommand::Extract(archive_entry *entry, const std::string &name) {
  bool folder = archive_entry_filetype(entry) == AE_IFDIR;
  if (flatten_ && folder) return;
  // For e, "a/x.txt" and "b/x.txt" both become "x.txt"; without overwriting, the second finds the
  // first in place and is kept out.
  std::string outName = flatten_ ? LastComponent(name) : name;
  if (outName.empty()) return;  // the archive's own "./"
  const char *hardlink = archive_entry_hardlink(entry);
  // The target goes through the same cleaning and shortening as entry names, so that it names the
  // file as it was extracted.
  std::string linkName = hardlink ? CleanEntryName(hardlink) : std::string();
  if (flatten_) linkName = LastComponent(linkName);
  // Judged by its full name even for e, where only the last part reaches the disk.
  const char *refusal = NameRefusal(name, hardlink);
  if (!refusal) refusal = DiskRefusal(outName, hardlink ? &linkName : nullptr);
  if (refusal) {
    run_.report->Line(refusal, archive_entry_pathname(entry));
    run_.outcome->Fail(kDepakRefusedPath);
    return;
  }
  if (KeepsExisting(outName, entry)) return;
  // The writer takes its paths from the entry itself, so the settled names must be put there
  // before the header is written.
  archive_entry_copy_pathname(entry, outName.c_str());
  if (hardlink) archive_entry_copy_hardlink(entry, linkName.c_str());
  if (archive_write_header(disk_, entry) < ARCHIVE_WARN) {
    run_.report->Line("cannot write file", outName, LibraryProblem(disk_));
    run_.outcome->Fail(kDepakCannotWrite);
    return;
  }
  if (!WriteData(outName)) return;
  ++extracted_;
  run_.report->Entry("extracted", outName);
}

void ExtractCommand::Run() {
  if (!input_.Open(run_.command.archive, run_.report, run_.outcome)) return;
  ExtractDestination destination;
  if (!destination.Enter(run_.command.destination, run_.report, run_.outcome)) return;
  disk_ = archive_write_disk_new();
  if (!disk_) {
    run_.outcome->Fail(kDepakOutOfMemory);
    return;
  }
  // With overwriting, an existing file is unlinked first rather than written into, so other hard
  // links to it keep their contents. Otherwise NO_OVERWRITE also covers a file that appears after
  // KeepsExisting has looked.
  int flags = ARCHIVE_EXTRACT_TIME | kSecureExtraction |
              (overwrite_ ? ARCHIVE_EXTRACT_UNLINK : ARCHIVE_EXTRACT_NO_OVERWRITE);
  archive_write_disk_set_options(disk_, flags);
  run_.progress->SetTotals(0, static_cast<uint64_t>(input_.fileInfo().st_size));
  NameFilter filter(run_.command.names);
  while (archive_entry *entry = input_.Next(run_.report, run_.outcome)) {
    std::string name = CleanEntryName(archive_entry_pathname(entry));
    // Entries passed over here have none of their data written and do not count as done.
    if (!filter.Matches(name)) continue;
    Extract(entry, name);
    run_.progress->EntryDone();
  }
  // Folder times are set here, once their contents are in place.
  if (archive_write_close(disk_) < ARCHIVE_WARN) {
    run_.report->Line("cannot finish extracting into",
                      run_.command.destination.empty() ? "." : run_.command.destination,
                      LibraryProblem(disk_));
    run_.outcome->Fail(kDepakCannotWrite);
  }
  bool here = run_.command.destination.empty();
  // The -o hint makes sense only when no destination was given.
  if (!filter.ReportUnused(run_.report, here ? FolderPatternHint : NameFilter::Hint()))
    run_.outcome->Fail(kDepakNothingMatched);
  std::string keptHint =
      kept_ == 0 ? "" : " (kept " + std::to_string(kept_) + " existing; -y overwrites)";
  run_.report->Line("extracted " + EntryCount(extracted_) + " to " +
                    (here ? "." : run_.command.destination) + keptHint);
}

}  // namespace

// The command is a temporary: its destructor frees the disk writer on every way out of Run.
void RunExtract(const EngineRun &run) { ExtractCommand(run).Run(); }
