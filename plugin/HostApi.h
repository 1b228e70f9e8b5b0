#ifndef QVX_HOST_API_H
#define QVX_HOST_API_H
/* What the program lends the libraries it loads by name (the transform, import and tracing
 * libraries): its table of movable memory and drawing on a device context it lends for one
 * call. Plain C, so that a library needs nothing of the program's own code and links no symbol
 * of the program.
 *
 * A library exports QvxSetHost; the program calls it with its table right after loading the
 * library, before any other entry point. The table stays valid for as long as the library is
 * loaded. A library called before that gets no memory (0 or null from every call).
 *
 * Memory handles are u32 keys of the program's table: GlobalAlloc gives a new zero-filled block
 * (0 for size 0 or no memory), GlobalLock its bytes (null for no block) until GlobalUnlock
 * (non-zero while still locked), GlobalSize its size (0 for no block), GlobalFree frees it (0
 * when it was freed, the handle itself when it stood for nothing). Who receives a block frees
 * it.
 *
 * Device contexts are u32 keys of the program's table, valid during the one call that lends
 * them. Polyline draws count points joined by lines with the context's pen and raster
 * operation; nothing for a key that stands for nothing or fewer than two points. */

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct QvxDevicePoint {
    int32_t x;
    int32_t y;
} QvxDevicePoint;

typedef struct QvxHostTable {
    /* sizeof(QvxHostTable) as the program knows it: a library reads no entry past it. */
    uint32_t size;
    uint32_t (*GlobalAlloc)(uint32_t size);
    void* (*GlobalLock)(uint32_t handle);
    int (*GlobalUnlock)(uint32_t handle);
    uint32_t (*GlobalSize)(uint32_t handle);
    uint32_t (*GlobalFree)(uint32_t handle);
    void (*Polyline)(uint32_t deviceContext, const QvxDevicePoint* points, int32_t count);
} QvxHostTable;

typedef void (*QvxSetHostFn)(const QvxHostTable* host);

#ifdef __cplusplus
}
#endif

#define QVX_SET_HOST_ENTRY "QvxSetHost"

#endif
