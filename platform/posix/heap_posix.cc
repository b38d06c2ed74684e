/*
 * Backs the platform heap with malloc, whose blocks start with unset bytes.
 */
#include <stdlib.h>

#include "platform/platform.h"

void *PlatformHeapAlloc(uint16_t size) { return malloc(size); }

void PlatformHeapFree(void *block) { free(block); }
