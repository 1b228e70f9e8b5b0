/* A stand-in outside library for the loader tests: a call counter (its count starts again when
   the library is loaded anew) and a few transform entry points. */
#include <stdint.h>
#include <stdio.h>
#include <string.h>

/* The program's memory table, exported by the test programs. */
extern uint32_t QvxGlobalAlloc(uint32_t size);
extern void* QvxGlobalLock(uint32_t handle);
extern int QvxGlobalUnlock(uint32_t handle);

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
    uint32_t handle = QvxGlobalAlloc(8);
    uint8_t* bytes = (uint8_t*)QvxGlobalLock(handle);
    if (!bytes)
        return 0;
    memcpy(bytes, &transform, 4);
    memcpy(bytes + 4, "DATA", 4);
    QvxGlobalUnlock(handle);
    *memory = handle;
    return 8;
}
