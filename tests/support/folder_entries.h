// What a folder holds, for tests that check what a run left behind.
#pragma once

#include <map>
#include <string>
#include <vector>

// The names in folder, sorted, without "." and "..".
std::vector<std::string> FolderEntries(const std::string &folder);

// The files in folder with their bytes.
std::map<std::string, std::string> FolderContents(const std::string &folder);
