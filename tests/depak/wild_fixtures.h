// Archives as tools we do not have here make them, and damaged ones, built
// byte by byte from the formats' public descriptions (no Debian tool writes
// RAR, RAR5, LHA or cabinets; none writes these faults on purpose).
#pragma once

#include <string>

// RAR5 as made on Windows: the folder "testdir" (a folder entry with a data
// area of 0 bytes), then "testdir/a.txt" holding "hello\n", stored.
std::string Rar5WithFolder();
// RAR5 keeps names as UTF-8; the second entry's is not (a byte of Latin-1).
std::string Rar5WithUndecodableName();

// LHA level 2: a symbolic link "link" whose target is missing from its
// name, then "good.txt" holding "good\n".
std::string LhaWithBrokenSymlink();

// A zip whose first entry, "bad.txt", says it is imploded (method 6, which
// libarchive does not read), then "good.txt" holding "good data\n", stored.
std::string ZipWithUnreadableFirstEntry();

// A .tar.xz of "a.txt" whose xz stream announces a dictionary of 4 GiB,
// which libarchive must allocate as it opens the archive.
std::string TarXzWithHugeDictionary();

// A ustar archive of one.txt, two.txt and three.txt in which the header of
// two.txt has a wrong checksum.
std::string TarWithDamagedHeader();

// A cpio (odc) archive of one.txt, two.txt and three.txt in which the header
// of two.txt lacks the format's magic: libarchive passes over it and two.txt's
// data, warning that it skipped those bytes before three.txt's header.
std::string CpioWithDamagedHeader();

// A cpio (odc) archive of one.txt, a file named "file/" holding
// "not a folder\n", and three.txt.
std::string CpioWithFileNamedAsFolder();

// data through libarchive's write filter (ARCHIVE_FILTER_GZIP, ...), as the
// whole stream that filter makes.
std::string Filtered(const std::string &data, int filter);

// A ustar archive of an entry with an empty name, then ok.txt.
std::string TarWithEmptyName();

// A pax archive of "caf\xE9.txt", a name that is not UTF-8 in a header that
// says it is, then after.txt.
std::string PaxWithUndecodableName();

// RAR 4: the marker, the main header, one stored file header with its data,
// and the end of the archive; every header with its CRC16.
std::string Rar4WithStoredFile(const std::string &name, const std::string &data);

// Cabinet: one folder, stored (no compression), one file, one data block
// without a check sum.
std::string CabWithStoredFile(const std::string &name, const std::string &data);

// Writes the archives above into folder as folder.rar, broken-link.lzh,
// unreadable-first.zip, damaged-header.tar, empty-name.tar and
// undecodable.tar.
void WriteWildArchives(const std::string &folder);
