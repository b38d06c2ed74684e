// @LISTFILE on the command line: names that no quoting could carry.
#pragma once

#include <string>
#include <vector>

// Appends each line of the file at path to names, as exact bytes less the
// line end (LF or CR LF); empty lines are skipped. False, with errno's text
// in problem, when the file cannot be read.
bool ReadListFile(const std::string &path, std::vector<std::string> *names, std::string *problem);
