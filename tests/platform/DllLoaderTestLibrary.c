/* A stand-in outside library for the loader tests: a call counter (its count starts again when
   the library is loaded anew) and a few transform entry points. */
#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include "plugin/HostApi.h"

/* The program's memory table, handed over by the loading program. */
static QvxHostTable g_host;

__attribute__((visibility("default"))) void QvxSetHost(const QvxHostTable* host)
{
    g_host = *host;
}

static int g_calls;

int qvxLoaderCallCount(void)
{
    return ++g_calls;
}

uint16_t dllGetTransformInfo(uint16_t index, char* name, uint32_t nameSize, uint32_t* picture)
{
    if (index == 0)
        return 2;
    if (name && nameSize)
        snprintf(name, nameSize, "Test wave %u", (unsigned)index);
    if (picture)
        *picture = 0;
    return 1;
}

uint32_t dllInitTransformSeg(uint16_t type, float left, float top, float right, float bottom)
{
    return type * 100000u + (uint32_t)(right - left) * 100u + (uint32_t)(bottom - top);
}

uint32_t dllTFCreateData(uint32_t transform, uint32_t* memory)
{
    uint32_t handle = g_host.GlobalAlloc(8);
    uint8_t* bytes = (uint8_t*)g_host.GlobalLock(handle);
    if (!bytes)
        return 0;
    memcpy(bytes, &transform, 4);
    memcpy(bytes + 4, "DATA", 4);
    g_host.GlobalUnlock(handle);
    *memory = handle;
    return 8;
}
