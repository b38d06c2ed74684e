/*
 * Serves blocks from the process heap, without clearing their bytes.
 */
#include <windows.h>

#include "platform/platform.h"

void *PlatformHeapAlloc(uint16_t size) { return HeapAlloc(GetProcessHeap(), 0, size); }

void PlatformHeapFree(void *block) { HeapFree(GetProcessHeap(), 0, block); }
