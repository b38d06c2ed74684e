// depak on POSIX systems: the arguments are bytes, passed on as they are.
#include <string>
#include <vector>

#include "cli/depak_run.h"

int main(int argc, char **argv) {
  std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
  return RunDepak(arguments);
}
