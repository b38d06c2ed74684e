#include "depak/engine/update/zip_update.h"

#include <archive.h>
#include <archive_entry.h>
#include <errno.h>
#include <string.h>
#include <unistd.h>

#include <vector>

#include "depak/engine/reading/archive_input.h"
#include "depak/engine/command.h"
#include "depak/engine/update/entry_copy.h"
#include "depak/engine/names/entry_name.h"
#include "depak/engine/system/entry_names.h"
#include "depak/engine/interruption.h"
#include "depak/engine/report/outcome.h"
#include "depak/engine/report/progress_meter.h"
#include "depak/engine/update/replacement_archive.h"
#include "depak/engine/report/report.h"
#include "depak/engine/system/scoped_fd.h"
#include "depak/engine/system/file_status.h"
#include "depak/engine/system/input_file.h"
#include "depak/engine/threads/thread_budget.h"
#include "depak/engine/formats/write_format.h"
#include "depak/engine/formats/zip_directory.h"
#include "depak/engine/reading/zip_parallel_check.h"
#include "depak/engine/update/zip_raw_output.h"
#include "depak/result_codes.h"

namespace {

const size_t kCopyBlockSize = 64 * 1024;

// The old zip, copied entry by entry into the new file before libarchive
// writes the new entries after it.
class RawZipCopy {
 public:
  RawZipCopy(const EngineRun &run, ZipRawOutput *output) : run_(run), output_(output) {}

  // True when the file at path is the archive that was opened (info) and
  // can be copied raw with what will be added.
  bool Open(const std::string &path, const FileStatus &info, uint64_t bytesToAdd,
            uint64_t entriesToAdd);
  // names reads the entries' names as the old archive's reading did.
  bool CopyEntries(const std::function<bool(const std::string &name)> &leaveOut, StoredNames *names,
                   uint64_t *bytesDone);

 private:
  // A kept entry's whole record in the old archive, and the check of its data.
  struct KeptEntry {
    const ZipDirectoryEntry *entry = nullptr;
    std::string name;  // as read
    uint64_t start = 0;
    uint64_t end = 0;
    ZipCheckJob check = {};
  };

  // Finds the entry's whole record from its local header and descriptor;
  // false when they are not as the directory says.
  bool Locate(const ZipDirectoryEntry &entry, KeptEntry *kept);
  bool Damaged(const std::string &name, const std::string &why);
  bool CopyRange(uint64_t from, uint64_t to, const std::string &name, uint64_t *bytesDone);

  const EngineRun &run_;
  ZipRawOutput *output_;
  ScopedFd fd_;
  std::vector<ZipDirectoryEntry> entries_;
  uint64_t directoryOffset_ = 0;
  std::vector<KeptEntry> located_;  // entries_' records, in the same order
  std::vector<char> buffer_;
};

bool RawZipCopy::Open(const std::string &path, const FileStatus &info, uint64_t bytesToAdd,
                      uint64_t entriesToAdd) {
  FileStatus now;
  fd_.Reset(OpenInputFile(path, InputUse::kArchiveTarget, &now));
  if (fd_.get() < 0 || now.kind != FileKind::kRegular || !SameFile(now, info)) return false;
  std::string why;
  uint64_t size = now.size;
  if (!ReadZipDirectory(fd_.get(), size, 0, &entries_, &directoryOffset_, &why,
                        ZipEntryKinds::kEncryptedToo))
    return false;
  if (!FitsRawZip(size + bytesToAdd, entries_.size() + entriesToAdd)) return false;
  // Every record is found before anything is written: one in doubt, and the archive is rewritten.
  located_.resize(entries_.size());
  for (size_t i = 0; i < entries_.size(); ++i)
    if (!Locate(entries_[i], &located_[i])) return false;
  return true;
}

bool RawZipCopy::Damaged(const std::string &name, const std::string &why) {
  run_.report->Line("damaged entry", name, why);
  run_.outcome->Fail(kDepakDamagedArchive);
  return false;
}

bool RawZipCopy::CopyRange(uint64_t from, uint64_t to, const std::string &name,
                           uint64_t *bytesDone) {
  std::string problem;
  while (from < to) {
    size_t size = to - from < kCopyBlockSize ? static_cast<size_t>(to - from) : kCopyBlockSize;
    if (!ReadZipBytes(fd_.get(), from, buffer_.data(), size))
      return Damaged(name, "it cannot be read whole");
    if (!output_->Write(buffer_.data(), size, &problem)) {
      run_.report->Line("cannot copy entry", name, problem);
      run_.outcome->Fail(kDepakCannotWrite);
      return false;
    }
    from += size;
    *bytesDone += size;
    run_.progress->BytesAt(*bytesDone);
    if (WorkInterrupted()) return false;
  }
  return true;
}

bool RawZipCopy::Locate(const ZipDirectoryEntry &entry, KeptEntry *kept) {
  ZipEntryPlace place;
  if (!LocateZipEntry(fd_.get(), entry, directoryOffset_, &place)) return false;
  kept->entry = &entry;
  kept->start = place.start;
  kept->end = place.end;
  kept->check.method = entry.method;
  kept->check.dataStart = place.dataStart;
  kept->check.compressedSize = entry.compressedSize;
  kept->check.crc = entry.crc;
  kept->check.size = entry.size;
  return true;
}

bool RawZipCopy::CopyEntries(const std::function<bool(const std::string &name)> &leaveOut,
                             StoredNames *names, uint64_t *bytesDone) {
  std::vector<KeptEntry> kept;
  for (KeptEntry &entry : located_) {
    entry.name = names->ZipRecordName(entry.entry->record);
    if (!leaveOut(CleanEntryName(entry.name))) kept.push_back(entry);
  }
  // An encrypted entry's CRC is of its plain bytes: the threads cannot check
  // it (CheckEncryptedEntries does, when the password is given).
  std::vector<ZipCheckJob> checks;
  std::vector<const KeptEntry *> checked;
  for (const KeptEntry &entry : kept) {
    if (entry.entry->flags & kZipEncrypted) continue;
    checks.push_back(entry.check);
    checked.push_back(&entry);
  }
  int cores = UsableCores();
  int wanted = run_.command.threads;
  ZipParallelCheck checking(fd_.get(), &checks, wanted > 0 && wanted < cores ? wanted : cores);
  buffer_.resize(kCopyBlockSize);
  output_->Begin();
  for (const KeptEntry &entry : kept) {
    run_.progress->StartEntry(entry.name.c_str());
    uint64_t offset = output_->written();
    if (!CopyRange(entry.start, entry.end, entry.name, bytesDone)) {
      StopsForInterruption(run_.report, run_.outcome);
      return false;
    }
    output_->AddRecord(entry.entry->record, offset);
    run_.progress->EntryDone();
  }
  checking.Wait();
  if (StopsForInterruption(run_.report, run_.outcome)) return false;
  for (size_t i = 0; i < checked.size(); ++i)
    if (!checks[i].passed) return Damaged(checked[i]->name, checks[i].why);
  return true;
}

// With the password, the kept encrypted entries are read through libarchive,
// which decrypts them and checks their CRC (or authentication code); without
// it they are copied as they are, unchecked.
bool CheckEncryptedEntries(ArchiveInput *input,
                           const std::function<bool(const std::string &name)> &leaveOut,
                           const EngineRun &run) {
  if (run.command.password.empty()) return true;
  Outcome readOutcome;
  while (archive_entry *entry = input->Next(run.report, &readOutcome)) {
    if (!archive_entry_is_encrypted(entry) || leaveOut(CleanEntryName(EntryPathname(entry))))
      continue;
    std::string problem;
    DataResult result = input->ReadData(DataSink(), nullptr, &problem);
    if (result == DataResult::kInterrupted) return !StopsForInterruption(run.report, run.outcome);
    if (result != DataResult::kRead) {
      DataFailure failure = input->FailureOfData();
      ReportFailure(run.report, run.outcome, failure.result, failure.what, EntryPathname(entry),
                    problem);
      return false;
    }
  }
  if (!readOutcome.failed()) return true;
  run.outcome->Fail(readOutcome.result());
  return false;
}

}  // namespace

bool CopyOldEntries(ArchiveInput *input, ReplacementArchive *output, ZipRawOutput *rawOutput,
                    const WriteFormat &format, uint64_t bytesToAdd, uint64_t entriesToAdd,
                    const std::function<bool(const std::string &name)> &leaveOut,
                    const EngineRun &run, uint64_t *bytesDone) {
  bool zip = format.format == ARCHIVE_FORMAT_ZIP;
  RawZipCopy raw(run, rawOutput);
  *bytesDone = 0;
  // The old zip's own comment stays with the new one. The raw copy has read
  // the old zip's directory; an entry by entry copy has read its entries.
  if (zip && raw.Open(output->path(), input->fileInfo(), bytesToAdd, entriesToAdd)) {
    if (!CheckEncryptedEntries(input, leaveOut, run) ||
        !raw.CopyEntries(leaveOut, input->names(), bytesDone))
      return false;
    rawOutput->KeepComment(input->names()->zipComment());
    return true;
  }
  bool copied = CopyEntries(input, output, leaveOut, run);
  *bytesDone = input->position();
  if (copied && zip) rawOutput->KeepComment(input->zipComment());
  return copied;
}
