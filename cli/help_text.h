// What depak says of itself: --help, --version and the usage line of a
// mistaken command line.
#pragma once

extern const char kDepakHelp[];
extern const char kDepakUsage[];

// "depak VERSION\n".
extern const char kDepakVersion[];
