/*
 * Converts between BIG5 and GB2312 by turning a double-byte code into a cell number and reading
 * two bytes, high byte first, from a table held in memory. The constructor tries to load both
 * tables through LoadTable, so the files must be in the program's folder before CreateBig5GbTable
 * runs; SeedProgramFolder can put them there. With its table absent, a single lookup gives 0 and
 * the string conversion changes nothing.
 */
#include "text/Big5GbTable.h"

#include <filesystem>
#include <system_error>

#include "platform/FileStream.h"
#include "platform/ProgramFolder.h"

#ifndef QVX_CODE_TABLE_DIR
#define QVX_CODE_TABLE_DIR ""
#endif

namespace {

const char kBig5ToGbFile[] = "BIG52GB.DAT";
const char kGbToBig5File[] = "GB2BIG5.DAT";

// 63 trail bytes 0x40 to 0x7E plus 94 trail bytes 0xA1 to 0xFE.
constexpr int kBig5CellsPerLead = 157;
// One more than the 94 trail bytes 0xA1 to 0xFE, so the last cell of each row is never addressed.
constexpr int kGbCellsPerRow = 95;
constexpr uint16_t kFallbackGb = 0xA1A1; // the full-width space

// Does no bounds check: callers first make sure that offset + 1 lies within the file's length.
uint16_t Entry(const MovableMemory& table, size_t offset)
{
    const uint8_t* p = table.Data() + offset;
    return static_cast<uint16_t>((p[0] << 8) | p[1]);
}

// Index of a BIG5 cell in the BIG5 to GB table; 0 (the first cell) for a trail byte outside both
// trail ranges.
size_t Big5Index(uint8_t lead, uint8_t trail)
{
    // Needs a lead byte of at least 0xA1, which callers check; a smaller one would wrap to a huge
    // index. Code 0xA440 gives row 3 * 157 = 471 and cell 471.
    size_t row = static_cast<size_t>(lead - 0xA1) * kBig5CellsPerLead;
    if (trail >= 0x40 && trail <= 0x7E)
        return row + trail - 0x40;
    // The second trail range follows the 63 cells of the first.
    if (trail >= 0xA1 && trail <= 0xFE)
        return row + trail - 0xA1 + 63;
    return 0;
}

} // namespace

CBig5GbTable* g_Big5GbTable = nullptr;

// A second call keeps the existing table.
void CreateBig5GbTable()
{
    if (!g_Big5GbTable)
        g_Big5GbTable = new CBig5GbTable;
}

void DestroyBig5GbTable()
{
    delete g_Big5GbTable;
    // Reset so that a later create makes a new table instead of keeping a dangling pointer.
    g_Big5GbTable = nullptr;
}

CBig5GbTable::CBig5GbTable()
{
    LoadBig5ToGb();
    LoadGbToBig5();
}

CBig5GbTable::~CBig5GbTable() = default;

int CBig5GbTable::LoadBig5ToGb()
{
    return LoadTable(kBig5ToGbFile, m_big5ToGb, m_big5ToGbLength);
}

int CBig5GbTable::LoadGbToBig5()
{
    return LoadTable(kGbToBig5File, m_gbToBig5, m_gbToBig5Length);
}

// A table already present counts as success and is not read again. The outputs are set only after
// the whole file has been read, so a failure leaves them as they were.
int CBig5GbTable::LoadTable(const char* fileName, MemoryHandle& table, size_t& length)
{
    if (table)
        return 1;
    std::string path = ProgramFolder() + fileName;
    std::error_code ec;
    // A folder opens like a file but has no length to read.
    if (!std::filesystem::is_regular_file(path, ec))
        return 0;
    DiskFile file;
    if (!file.Open(path, DiskFile::ReadOnly))
        return 0;
    size_t fileLength = static_cast<size_t>(file.Length());
    MemoryHandle block = MovableMemory::Allocate(fileLength + 10, true);
    if (!block || !file.ReadExact(block->MutableData(), fileLength))
        return 0;
    table = std::move(block);
    length = fileLength;
    return 1;
}

void CBig5GbTable::Big5ToGbString(char* text) const
{
    if (!m_big5ToGb || !text || !*text)
        return;
    size_t n = std::char_traits<char>::length(text);
    for (size_t i = 0; i < n;) {
        uint8_t lead = static_cast<uint8_t>(text[i]);
        // Bytes outside the lead range are single characters and stay as they are.
        if (lead < 0xA1 || lead > 0xFE) {
            ++i;
            continue;
        }
        if (i + 1 < n) {
            size_t offset = 2 * Big5Index(lead, static_cast<uint8_t>(text[i + 1]));
            // A character without a GB2312 equivalent keeps its bytes: writing the table's zeros
            // would cut the string short there.
            if (offset + 1 < m_big5ToGbLength && Entry(*m_big5ToGb, offset) != 0) {
                text[i] = static_cast<char>(m_big5ToGb->Data()[offset]);
                text[i + 1] = static_cast<char>(m_big5ToGb->Data()[offset + 1]);
            }
        }
        // Steps over both bytes even when nothing was replaced, or the trail byte could be taken
        // for a lead byte. A lone lead byte at the end just ends the loop.
        i += 2;
    }
}

// Codes outside the byte ranges or beyond the file give the full-width space; 0 comes from an
// absent table or a cell that holds 0.
uint16_t CBig5GbTable::Big5ToGb(uint16_t code) const
{
    if (!m_big5ToGb)
        return 0;
    if (code == 0x3F3F) // "??": a name the system could not convert
        return kFallbackGb;
    uint8_t lead = static_cast<uint8_t>(code >> 8);
    uint8_t trail = static_cast<uint8_t>(code);
    if (lead < 0xA1 || lead > 0xFE || trail < 0x40 || trail > 0xFE)
        return kFallbackGb;
    size_t offset = 2 * Big5Index(lead, trail);
    if (offset + 1 >= m_big5ToGbLength)
        return kFallbackGb;
    return Entry(*m_big5ToGb, offset);
}

uint16_t CBig5GbTable::GbToBig5(uint16_t code) const
{
    uint8_t lead = static_cast<uint8_t>(code >> 8);
    uint8_t trail = static_cast<uint8_t>(code);
    if (!m_gbToBig5 || lead < 0xA1 || lead > 0xFE || trail < 0xA1 || trail > 0xFE)
        return 0;
    // A lead byte from 0xAA to 0xAF keeps position 0 and reads the first cell.
    size_t position = 0; // rows 0xAA..0xAF have no cells
    // Rows 0xA1 to 0xA9 fill table rows 0 to 8 and 0xB0 continues at row 9, hence 0xA7: code
    // 0xB0A1 gives 9 * 95 = 855, byte offset 1710.
    if (lead <= 0xA9)
        position = static_cast<size_t>(lead - 0xA1) * kGbCellsPerRow + trail - 0xA1;
    else if (lead >= 0xB0)
        position = static_cast<size_t>(lead - 0xA7) * kGbCellsPerRow + trail - 0xA1;
    size_t offset = 2 * position; // two bytes per cell
    if (offset + 1 >= m_gbToBig5Length)
        return 0;
    return Entry(*m_gbToBig5, offset);
}

std::string CBig5GbTable::BuiltTableFolder()
{
    return QVX_CODE_TABLE_DIR;
}

// Files already in the folder are never overwritten. Copy errors are not reported on their own;
// the check of the target afterwards decides the result, and a failure with the first table does
// not stop the second from being copied.
bool CBig5GbTable::SeedProgramFolder(const std::string& folder)
{
    bool ok = true;
    for (const char* name : { kBig5ToGbFile, kGbToBig5File }) {
        std::filesystem::path target = std::filesystem::path(folder) / name;
        std::error_code ec;
        if (!std::filesystem::exists(target, ec)) {
            std::filesystem::path source = std::filesystem::path(BuiltTableFolder()) / name;
            std::filesystem::copy_file(source, target, std::filesystem::copy_options::skip_existing, ec);
        }
        ok = ok && std::filesystem::is_regular_file(target, ec);
    }
    return ok;
}
