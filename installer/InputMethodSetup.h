#pragma once
// The input method's place with the user's input-method framework, fcitx5: a per-user input
// method is its description in <data>/fcitx5/inputmethod/<name>.conf, and the table the
// description names (relative to <data>/fcitx5/). A running fcitx5 picks it up on restart.

#include <cstdint>
#include <string>
#include <vector>

// Paths below a data folder (which ends with a slash).
std::string RegisteredDescriptionPath(const std::string& dataFolder);
std::string InstalledTablePath(const std::string& dataFolder);

// A registration, with the description it replaced, so that it can be taken back.
struct InputMethodRegistration {
    bool installed = false;
    std::string path;
    bool replaced = false;
    std::vector<uint8_t> previous;
};

// Registers the input-method description under the layout text (the name the framework shows).
// Fails, registering nothing, when the description is missing, unreadable or no input-method
// description, or cannot be written.
InputMethodRegistration InstallInputMethod(
    const std::string& descriptionFile, const std::string& layoutText, const std::string& dataFolder);
// Takes a registration back: the description it replaced returns, or none is left.
bool RemoveInputMethod(const InputMethodRegistration& registration);

// Copies the file over any file at target, making target's folder when missing; nothing
// half-written is ever left at target.
bool CopyTableFile(const std::string& source, const std::string& target);
