#pragma once
// Commands sent to the main window from code that does not know the window (status texts,
// update requests). The main frame installs the sink; without one the command is dropped.

#include <functional>

using CommandSink = std::function<void(int id, const void* param)>;

// Installs the main window's command handler; returns the previous one.
CommandSink SetMainWindowCommandSink(CommandSink sink);
// Sends the command synchronously; false when no main window takes commands.
bool SendCommandToMainWindow(int id, const void* param = nullptr);
