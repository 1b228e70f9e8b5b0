/* A stand-in transform library for the Expand dialog's tests: its offsets answer with the
   first glyph record of the group they were given, not with a group record. */
#include <stdint.h>
#include <string.h>

#include "plugin/HostApi.h"

/* The program's memory table, handed over by the loading program. */
static QvxHostTable g_host;

__attribute__((visibility("default"))) void QvxSetHost(const QvxHostTable* host)
{
    g_host = *host;
}

static uint32_t LoadU32(const uint8_t* p)
{
    return (uint32_t)p[0] | ((uint32_t)p[1] << 8) | ((uint32_t)p[2] << 16) | ((uint32_t)p[3] << 24);
}

/* Bytes of a group record before its first child: the head, then the children's buffer tag and
   length. */
#define GROUP_HEAD 65

static uint32_t FirstChild(uint32_t record)
{
    const uint32_t size = g_host.GlobalSize(record);
    const uint8_t* group = (const uint8_t*)g_host.GlobalLock(record);
    uint32_t result = 0;
    if (group && size > GROUP_HEAD + 5 && group[0] == ')') {
        const uint8_t* child = group + GROUP_HEAD;
        const uint32_t length = LoadU32(child + 1);
        if (length > 5 && length <= size - GROUP_HEAD) {
            result = g_host.GlobalAlloc(length + 2);
            uint8_t* out = (uint8_t*)g_host.GlobalLock(result);
            if (out) {
                memcpy(out, child, length);
                out[length] = 0xFF;
                g_host.GlobalUnlock(result);
            }
        }
    }
    if (group)
        g_host.GlobalUnlock(record);
    return result;
}

uint32_t dllExpand(uint32_t record, double thickness, double threshold, double angleLimit, double accuracy, int32_t mode)
{
    (void)thickness, (void)threshold, (void)angleLimit, (void)accuracy, (void)mode;
    return FirstChild(record);
}

uint32_t dllExpandOutLine(
    uint32_t record, double thickness, double threshold, double angleLimit, double accuracy, int32_t mode)
{
    (void)thickness, (void)threshold, (void)angleLimit, (void)accuracy, (void)mode;
    return FirstChild(record);
}
