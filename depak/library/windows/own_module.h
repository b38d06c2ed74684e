// The module that this code is linked into (DEPAK.DLL, or a test program),
// which holds the dialog templates.
#pragma once

#include <windows.h>

HINSTANCE OwnModule(void);
