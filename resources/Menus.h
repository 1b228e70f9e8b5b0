#pragma once
// The menus as data, written like a resource script: a popup opens with its text, its items
// follow, and an end entry closes it. Menu 128 is the main window's while no document is open;
// menu 189 is the document windows', and menu 129 its Chinese copy (with one command more).

#include <span>

enum class MenuEntryKind { Command, Separator, Popup, EndPopup };

struct MenuEntry {
    MenuEntryKind kind;
    int id; // commands only
    const char* text; // UTF-8 with & mnemonics; "\t" puts the key at the right
    const char* name; // popups that code looks for by name (object name of the QMenu), or null
};

// The entries of a menu, empty for an unknown id.
std::span<const MenuEntry> MenuResource(int menuId);

// The popup of menu 189 that maker mode enables.
constexpr const char* kReservePopupName = "Reserve";
// The settings popup of menu 189 (its eighth top-level popup) and the popup that holds the
// Transform command (its fifth).
constexpr const char* kSettingsPopupName = "Settings";
constexpr const char* kTransformPopupName = "Transform";
// The Window popup, where the document windows are listed.
constexpr const char* kWindowPopupName = "Window";
// The popup of the settings popup that chooses the character set of new text.
constexpr const char* kLanguagePopupName = "Language";
