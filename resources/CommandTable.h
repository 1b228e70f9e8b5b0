#pragma once
// The command table: every command of the menus, toolbars and accelerators with its prompt (the
// status-bar text and, after a "\n", the tooltip), the accelerator table of the document window
// and the program's string table. Plain data; platform/CommandUi builds the Qt side from it.

#include <Qt>

#include <span>

struct CommandEntry {
    int id;
    const char* prompt; // UTF-8; "status text" or "status text\ntooltip"
};

struct CommandAccelerator {
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    int id;
};

struct StringEntry {
    int id;
    const char* text; // UTF-8
};

// Every command, sorted by id.
std::span<const CommandEntry> CommandTable();
// The entry of a command, or null.
const CommandEntry* FindCommand(int id);
// The document window's accelerator table, with the main window's New and Open.
std::span<const CommandAccelerator> DocumentAccelerators();
// The strings that are not command prompts, sorted by id.
std::span<const StringEntry> StringTable();
