#include "depak/library/windows/own_module.h"

// The linker's symbol at the start of every image: the module's own handle,
// whether it is an executable or a DLL.
extern "C" IMAGE_DOS_HEADER __ImageBase;

HINSTANCE OwnModule(void) { return reinterpret_cast<HINSTANCE>(&__ImageBase); }
