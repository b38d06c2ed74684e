/* The floor for any program that loads a library and returns: it loads the
   library named by its argument and exits, 0 when the library loaded. */
#include <dlfcn.h>

int main(int argc, char **argv) {
  return argc > 1 && dlopen(argv[1], RTLD_NOW | RTLD_LOCAL) ? 0 : 1;
}
