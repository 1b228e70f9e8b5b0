#pragma once
// Import: the contents of another file added to the open document. Blocks come from the import
// plug-in (HP-GL, EPS/AI, DXF); a text file's text goes to the text editor pane.

#include <cstdint>
#include <string>

#include "platform/MovableMemory.h"

class CImportDll;

// What one import brought, each part none when the kind gives none: a block-list buffer
// (byte 2, u32 total length, block records, 0xFE) and a text ending in NUL bytes. error says
// why a chosen file gave nothing.
struct ImportResult {
    MemoryHandle blocks;
    MemoryHandle text;
    std::string error;
};

// The folder an import remembers for the chosen file: the folder holding it ("/" for the root).
std::string ImportFolderOf(const std::string& path);

// A text file's bytes in a zero-filled block of its length + 10 bytes, so the text ends in NULs.
// None for an empty file or one that does not open (no error: nothing to import), and for a
// file above limit bytes (error says so: the pane holds notes, not such files).
constexpr uint64_t kMaxImportTextBytes = 64u << 20;
MemoryHandle ReadImportText(
    const std::string& path, std::string& error, uint64_t limit = kMaxImportTextBytes);

// Reads the chosen file by its kind (GetFileKind) into the result: text files here, documents
// through their readers (a damaged one gives nothing and says why), the rest through the
// plug-in (none loaded: nothing read, no error, the loader has spoken). Pictures (".tiff" too)
// go to the plug-in only when the program can keep and show them.
void ReadImportFile(const std::string& path, int kind, CImportDll* plugin, ImportResult& result);

// Why a picture file (BMP, TIF) cannot be imported, naming it; empty for a picture that can,
// and for every other file.
std::string ImportPictureRefusal(const std::string& path);

// The import dialog: the built-in filters and the plug-in's, the file read by its kind; the
// kind, or -1 when cancelled (nothing read, nothing remembered).
int RunImportDialog(ImportResult& result);

// The open dialog of Get Image: the chosen path exactly as chosen (names on this system are
// case-sensitive), and its kind; -1 when cancelled.
int RunOpenDialog(
    std::string& path, const std::string& title, const std::string& filter, const std::string& folder);

// The library the import dialog loads ("Import.dll"); tests give the built one's path. Returns
// the previous name.
std::string SetImportLibraryName(std::string name);
