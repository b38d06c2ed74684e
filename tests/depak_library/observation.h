// Reading what the stand-in engine observed during a call, a line such as
// "level=-1 overwrite=0 progress=0 nice=10 ioclass=3 running=1".
#pragma once

#include <string>

// The number after "name=" in observed, or -1000 when it is absent.
int ObservedValue(const std::string &observed, const std::string &name);
