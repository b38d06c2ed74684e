// Archives in formats that libarchive reads but cannot write, built byte by
// byte from the formats' public descriptions: the smallest whole archive of
// each, holding one stored file.
#pragma once

#include <string>

// RAR 4: the marker, the main header, one stored file header with its data,
// and the end of the archive; every header with its CRC16.
std::string Rar4WithStoredFile(const std::string &name, const std::string &data);

// Cabinet: one folder, stored (no compression), one file, one data block
// without a check sum.
std::string CabWithStoredFile(const std::string &name, const std::string &data);
