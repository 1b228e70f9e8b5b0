/*
 * Gives a loaded plugin module a table of host functions for memory blocks and polyline drawing.
 */
#include "platform/PluginHost.h"

#include <dlfcn.h>

#include <vector>

#include "platform/DeviceContext.h"
#include "platform/HandleTable.h"

namespace {

void LentPolyline(uint32_t deviceContext, const QvxDevicePoint* points, int32_t count)
{
    DeviceContext* dc = DeviceContextHandles().Get(deviceContext);
    if (!dc || !points || count < 2)
        return;
    // The plugin's point type is distinct from DevicePoint, so the points are converted one by
    // one.
    std::vector<DevicePoint> copy(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i)
        copy[i] = { points[i].x, points[i].y };
    dc->Polyline(copy.data(), count);
}

} // namespace

const QvxHostTable& ProgramHostTable()
{
    // Static, so the pointer handed to a module stays valid after the call.
    static const QvxHostTable table = { sizeof(QvxHostTable), QvxGlobalAlloc, QvxGlobalLock, QvxGlobalUnlock,
        QvxGlobalSize, QvxGlobalFree, LentPolyline };
    return table;
}

void ConnectProgramHost(void* module)
{
    if (!module)
        return;
    // A module that does not export the entry is left unconnected, without an error.
    if (auto setHost = reinterpret_cast<QvxSetHostFn>(dlsym(module, QVX_SET_HOST_ENTRY)))
        setHost(&ProgramHostTable());
}
