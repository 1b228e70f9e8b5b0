#pragma once
// The program's side of the table it lends the libraries it loads by name (plugin/HostApi.h).

#include "plugin/HostApi.h"

// The program's memory table (GlobalMemoryHandles()) and its lent device contexts
// (DeviceContextHandles()), valid for the whole run.
const QvxHostTable& ProgramHostTable();
// Hands the table to a module just opened with dlopen, when the module asks for one.
void ConnectProgramHost(void* module);
