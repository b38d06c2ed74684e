// @LISTFILE on the command line: names that no quoting could carry.
#pragma once

#include <string>
#include <vector>

// Appends each line of the file at path to names, as exact bytes less the
// line end (LF or CR LF); empty lines are skipped. False, with the reason in
// problem, when the file cannot be read whole: it is missing or unreadable,
// it is not a regular file (a FIFO, a device, a folder: never waited on), or
// it is larger than any list of names needs.
bool ReadListFile(const std::string &path, std::vector<std::string> *names, std::string *problem);
