// Whether a text that ovak printed is well-formed UTF-8.
#pragma once

#include <string>

bool IsUtf8(const std::string &text);
