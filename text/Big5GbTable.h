#pragma once
// Chinese double-byte codes between BIG5 (traditional) and GB2312 (simplified), looked up in two
// tables read from the program's folder: "BIG52GB.DAT" and "GB2BIG5.DAT". The build makes both
// from iconv and OpenCC (text/tools/Big5GbTableGen.cpp) into BuiltTableFolder(); the program's
// start-up copies them into the program's folder with SeedProgramFolder().
//
// Codes are in the program's form on both sides: lead byte x 256 + trail byte. A result of 0
// means the other set has no such character.

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/MovableMemory.h"

class CBig5GbTable {
public:
    // Loads both tables; a missing file leaves its table absent for the whole run.
    CBig5GbTable();
    ~CBig5GbTable();
    CBig5GbTable(const CBig5GbTable&) = delete;
    CBig5GbTable& operator=(const CBig5GbTable&) = delete;

    // 1 when the table is present afterwards, 0 when its file cannot be read.
    int LoadBig5ToGb();
    int LoadGbToBig5();

    // Converts every BIG5 double-byte character of a zero-terminated string to GB2312 in place.
    void Big5ToGbString(char* text) const;
    uint16_t Big5ToGb(uint16_t code) const;
    uint16_t GbToBig5(uint16_t code) const;

    // The build's folder holding the generated tables, with a trailing '/'.
    static std::string BuiltTableFolder();
    // Copies the generated tables into folder where they are not there yet; false when a table
    // is missing from folder afterwards.
    static bool SeedProgramFolder(const std::string& folder);

private:
    static int LoadTable(const char* fileName, MemoryHandle& table, size_t& length);

    MemoryHandle m_big5ToGb;
    size_t m_big5ToGbLength = 0; // bytes of the file; the block holds 10 zero bytes more
    MemoryHandle m_gbToBig5;
    size_t m_gbToBig5Length = 0;
};

// The one table of the run, made by CreateBig5GbTable at start-up (after the program's folder
// is known) and freed by DestroyBig5GbTable at exit.
extern CBig5GbTable* g_Big5GbTable;
void CreateBig5GbTable();
void DestroyBig5GbTable();
