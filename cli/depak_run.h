// One run of depak, after the system's entry has its arguments as UTF-8.
#pragma once

#include <string>
#include <vector>

// arguments leaves out the program's own name; the exit status.
int RunDepak(const std::vector<std::string> &arguments);
