// a and d on a zip that stays a zip: the kept entries' compressed bytes are
// copied as they are, each checked against its CRC and size as it goes by,
// instead of being decompressed and compressed again. The new entries follow,
// made in threads or by libarchive's writer, and at the commit one central
// directory for all takes the place of libarchive's (zip_raw_output.h). All
// of it happens in the replacement archive, so the update stays locked,
// private and all or nothing.
// Encrypted entries are copied as they are; only libarchive can check them,
// with the password (without it they go unchecked). Archives that cannot be
// copied this way (zip64, strong encryption or other methods, several disks,
// a local header or data descriptor that is not as the directory says) are
// rewritten entry by entry, as other formats are.
#pragma once

#include <stdint.h>

#include <functional>
#include <string>

class ArchiveInput;
class ReplacementArchive;
class ZipRawOutput;
struct EngineRun;
struct WriteFormat;

// Copies the old archive's entries, less those that leaveOut names, into
// output: raw through rawOutput where it can (rawOutput is then begun), else
// through CopyEntries. bytesToAdd and entriesToAdd are what will follow (a
// zip too large for 32-bit offsets is rewritten). bytesDone is how far the progress came. False on
// a failure (reported, given to the outcome).
bool CopyOldEntries(ArchiveInput *input, ReplacementArchive *output, ZipRawOutput *rawOutput,
                    const WriteFormat &format, uint64_t bytesToAdd, uint64_t entriesToAdd,
                    const std::function<bool(const std::string &name)> &leaveOut,
                    const EngineRun &run, uint64_t *bytesDone);
