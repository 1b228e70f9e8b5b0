#pragma once
// A library's link to the program that loaded it: the table the program hands over through
// QvxSetHost (plugin/HostApi.h). Until it is handed over every call gives nothing.

#include <cstdint>

#include "plugin/HostApi.h"

namespace host {

uint32_t GlobalAlloc(uint32_t size);
void* GlobalLock(uint32_t handle);
int GlobalUnlock(uint32_t handle);
uint32_t GlobalSize(uint32_t handle);
uint32_t GlobalFree(uint32_t handle);
void Polyline(uint32_t deviceContext, const QvxDevicePoint* points, int32_t count);

} // namespace host
