// What ovak answers on its own, for a person at a terminal: a short usage
// and the version. No caller of the bridge passes these words, so the
// library is not loaded for them.
#pragma once

// True when argv asks for the usage or the version, which is then written to
// standard output: the first argument is exactly --help, -h or --version,
// or there is no argument and standard output is a terminal.
bool AnswerUsageOrVersion(int argc, char **argv);
