#pragma once
// Tesmir, the companion program that installs the Korean input method delivered beside it
// with the user's input-method framework (fcitx5), while a blue backdrop covers the screen,
// and reports the outcome in one message box.

#include <string>

class CInstallerApp {
public:
    // Does the whole installation; false, so that the program ends without an event loop.
    bool InitInstance();
};

// The folder of the program file, ending with a slash.
std::string GetModuleFolder();
// The user's data folder, ending with a slash: $XDG_DATA_HOME, else ~/.local/share.
std::string GetDataFolder();

// The installation from the program's folder into the data folder (both ending with a
// slash), with the backdrop shown and the outcome's message box; true when installed.
bool RunInstallation(const std::string& programFolder, const std::string& dataFolder);
