/*
 * Maps an archive's name to a row of a fixed table and sets up compression from that row.
 * SetUpWriter prepares libarchive's writer, and NewOwnCompressor makes the compressor that takes
 * the writer's plain tar where libarchive's filter is not used. Both ask UsesOwnCompressor, so
 * they must be given the same format and threads, or the output would be compressed twice or not
 * at all. Levels are translated on the way by LevelOption for libarchive and by FilterLevel for
 * the zstd and xz compressors.
 */
#include "depak/engine/formats/write_format.h"

#include <archive.h>
#include <string.h>
#include <strings.h>

#include "depak/engine/formats/parallel_gzip.h"
#include "depak/engine/formats/xz_stream.h"
#include "depak/engine/formats/zstd_frames.h"
#include "depak/engine/report/library_problem.h"
#include "depak/engine/system/entry_names.h"
#include "depak/engine/system/secret_text.h"

namespace {

const int kStore = -1;
const int kPax = ARCHIVE_FORMAT_TAR_PAX_RESTRICTED;

// No suffix here is the end of another, so the order decides only how WritableSuffixesHint lists
// them. Callers hold pointers to these rows, which last as long as the program.
const WriteFormat kWriteFormats[] = {
    {".zip", ARCHIVE_FORMAT_ZIP, ARCHIVE_FILTER_NONE, "zip", kStore},
    {".7z", ARCHIVE_FORMAT_7ZIP, ARCHIVE_FILTER_NONE, "7zip", kStore},
    {".tar", kPax, ARCHIVE_FILTER_NONE, nullptr, 0},
    {".tar.gz", kPax, ARCHIVE_FILTER_GZIP, "gzip", 0},
    {".tgz", kPax, ARCHIVE_FILTER_GZIP, "gzip", 0},
    {".tar.bz2", kPax, ARCHIVE_FILTER_BZIP2, "bzip2", 1},
    {".tbz2", kPax, ARCHIVE_FILTER_BZIP2, "bzip2", 1},
    {".tar.xz", kPax, ARCHIVE_FILTER_XZ, "xz", 0},
    {".txz", kPax, ARCHIVE_FILTER_XZ, "xz", 0},
    {".tar.zst", kPax, ARCHIVE_FILTER_ZSTD, "zstd", 1},
    {".tzst", kPax, ARCHIVE_FILTER_ZSTD, "zstd", 1},
};

bool EndsWith(const std::string &name, const char *suffix) {
  size_t length = strlen(suffix);
  // The name must be longer than the suffix, so a file called just ".zip" has no format.
  return name.size() > length && strcasecmp(name.c_str() + name.size() - length, suffix) == 0;
}

// The option that sets level, in libarchive's "module:option=value" form.
std::string LevelOption(const WriteFormat &format, int level) {
  // levelModule must not be null, which SetUpWriter checks. Level 0 gives "zip:compression=store"
  // for a zip and "bzip2:compression-level=1" for bzip2. The store case has to come first, or the
  // level would turn into kStore's -1.
  std::string module = format.levelModule;
  if (level == 0 && format.lowestLevel == kStore) return module + ":compression=store";
  if (level == 0) level = format.lowestLevel;
  return module + ":compression-level=" + std::to_string(level);
}

}  // namespace

const WriteFormat *WriteFormatFor(const std::string &archiveName) {
  for (const WriteFormat &format : kWriteFormats)
    if (EndsWith(archiveName, format.suffix)) return &format;
  return nullptr;
}

bool IsTarFormat(const WriteFormat &format) { return format.format == kPax; }

std::string WritableSuffixesHint() {
  std::string hint = "the name must end in";
  for (const WriteFormat &format : kWriteFormats)
    hint += std::string(&format == kWriteFormats ? " " : ", ") + format.suffix;
  return hint;
}

int FilterLevel(const WriteFormat &format, int level, int defaultLevel) {
  if (level < 0) return defaultLevel;
  // With zstd's row and default, -1 gives 3, 0 gives 1 and 5 stays 5.
  return level == 0 ? format.lowestLevel : level;
}

bool UsesOwnCompressor(const WriteFormat &format, int threads) {
  // bzip2 is on neither side of this test, so libarchive's filter compresses it at any thread
  // count.
  return ((format.filter == ARCHIVE_FILTER_GZIP || format.filter == ARCHIVE_FILTER_XZ) &&
          threads > 1) ||
         format.filter == ARCHIVE_FILTER_ZSTD;
}

std::unique_ptr<StreamCompressor> NewOwnCompressor(const WriteFormat &format, int level,
                                                   int threads, StreamCompressor::Sink sink) {
  if (!UsesOwnCompressor(format, threads)) return nullptr;
  if (format.filter == ARCHIVE_FILTER_ZSTD)
    return std::unique_ptr<StreamCompressor>(
        new ZstdFrames(FilterLevel(format, level, kZstdDefaultLevel), threads, std::move(sink)));
  if (format.filter == ARCHIVE_FILTER_XZ)
    return std::unique_ptr<StreamCompressor>(
        new XzStream(FilterLevel(format, level, kXzDefaultLevel), threads, std::move(sink)));
  // Only gzip is left here. Its lowest level is 0, so level 0 passes through without FilterLevel.
  return std::unique_ptr<StreamCompressor>(
      new ParallelGzip(level < 0 ? Z_DEFAULT_COMPRESSION : level, threads, std::move(sink)));
}

bool CanEncrypt(const WriteFormat &format) { return format.format == ARCHIVE_FORMAT_ZIP; }

bool SetUpWriter(archive *writer, const WriteFormat &format, int level, int threads,
                 std::string *problem, const SecretText *password) {
  bool own = UsesOwnCompressor(format, threads);
  // The chain stops at the first call that fails, so the problem read from the writer below
  // belongs to that call.
  bool ready =
      archive_write_set_format(writer, format.format) == ARCHIVE_OK &&
      StoreNamesAsUtf8(writer, format.format) &&
      archive_write_add_filter(writer, own ? ARCHIVE_FILTER_NONE : format.filter) == ARCHIVE_OK;
  // A level below 0 sets no option and leaves the library's default. With a compressor of our own
  // the writer has no filter to take a level.
  if (ready && !own && format.levelModule && level >= 0)
    ready = archive_write_set_options(writer, LevelOption(format, level).c_str()) == ARCHIVE_OK;
  // libarchive keeps a copy of the password, which it wipes when freed.
  if (ready && password && !password->empty())
    ready = CanEncrypt(format) &&
            archive_write_set_options(writer, "zip:encryption=aes256") == ARCHIVE_OK &&
            archive_write_set_passphrase(writer, password->c_str()) == ARCHIVE_OK;
  if (!ready) *problem = LibraryProblem(writer);
  return ready;
}
