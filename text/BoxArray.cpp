/*
 * Keeps a text's items as an ordered list of raw pointers, and packs them into one memory block
 * that also serves as the clipboard format. Inserting, replacing and removing only move pointers;
 * items are deleted by DeleteAll, which OwnedBoxArrayDeleter calls for lists held in an
 * OwnedBoxArray. Measuring, attribute changes and the search for neighbouring characters go
 * through AsCharBox and so pass over control items.
 */
#include "text/BoxArray.h"

#include <algorithm>

#include "model/ReadFailures.h"
#include "platform/ByteIO.h"
#include "text/Box.h"
#include "text/CharBox.h"
#include "text/Language.h"
#include "text/TextAttr.h"

namespace {

// Gives none for a null pointer and for control items, so loops can skip both with one test.
CCharBox* AsCharBox(CBox* item)
{
    return item && item->IsCharBox() ? dynamic_cast<CCharBox*>(item) : nullptr;
}

const CCharBox* AsCharBox(const CBox* item)
{
    return item && item->IsCharBox() ? dynamic_cast<const CCharBox*>(item) : nullptr;
}

} // namespace

void OwnedBoxArrayDeleter::operator()(CBoxArray* list) const
{
    if (!list)
        return;
    // The items go first, while the list still knows them.
    list->DeleteAll();
    delete list;
}

CBox* CBoxArray::GetAt(int index) const
{
    if (index < 0 || index >= GetSize())
        return nullptr;
    return m_Items[static_cast<size_t>(index)];
}

int CBoxArray::Add(CBox* item)
{
    m_Items.push_back(item);
    return GetSize() - 1;
}

// An index out of range is clamped: -1 inserts at the front, one past the end appends.
void CBoxArray::InsertAt(int index, CBox* item)
{
    const int at = std::clamp(index, 0, GetSize());
    m_Items.insert(m_Items.begin() + at, item);
}

// Copies pointers, not items. Afterwards both lists refer to the same objects, and only one of
// them may delete them.
void CBoxArray::InsertAt(int index, const CBoxArray& items)
{
    const int at = std::clamp(index, 0, GetSize());
    // A copy first: the list may be inserted into itself.
    const std::vector<CBox*> inserted = items.m_Items;
    m_Items.insert(m_Items.begin() + at, inserted.begin(), inserted.end());
}

// The item replaced is not deleted; a caller that owns it must fetch it first.
void CBoxArray::SetAt(int index, CBox* item)
{
    if (index >= 0 && index < GetSize())
        m_Items[static_cast<size_t>(index)] = item;
}

// Takes the pointers out without deleting the items. A count past the end is cut: with 5 items,
// index 3 and count 10 remove items 3 and 4.
void CBoxArray::RemoveAt(int index, int count)
{
    if (index < 0 || index >= GetSize() || count <= 0)
        return;
    const int end = std::min(GetSize(), index + count);
    m_Items.erase(m_Items.begin() + index, m_Items.begin() + end);
}

void CBoxArray::DeleteAll()
{
    for (CBox* item : m_Items)
        delete item;
    m_Items.clear();
}

int CBoxArray::IndexOf(const CBox* item) const
{
    const auto it = std::find(m_Items.begin(), m_Items.end(), item);
    return it == m_Items.end() ? -1 : static_cast<int>(it - m_Items.begin());
}

// Searches strictly before index, and returns index itself when no character is found, unlike
// NextCharIndex, which returns -1.
int CBoxArray::PrevCharIndex(int index) const
{
    for (int i = std::min(index, GetSize()) - 1; i >= 0; --i) {
        if (AsCharBox(GetAt(i)))
            return i;
    }
    return index;
}

// Searches strictly after index, so -1 finds the first character of the list.
int CBoxArray::NextCharIndex(int index) const
{
    for (int i = std::max(index + 1, 0); i < GetSize(); ++i) {
        if (AsCharBox(GetAt(i)))
            return i;
    }
    return -1;
}

// Sums the advances and finds the tallest character; line ends and control items do not count.
// Each output pointer may be null, and the return value equals the length.
float CBoxArray::GetLineMetrics(float* length, float* height, int* count, bool wholeLast) const
{
    float total = 0, tallest = 0, lastAdvance = 0;
    int characters = 0;
    for (const CBox* item : m_Items) {
        const CCharBox* character = AsCharBox(item);
        if (!character || character->IsLineEnd())
            continue;
        lastAdvance = character->m_Width * character->m_AdvanceFactor;
        total += lastAdvance;
        tallest = std::max(tallest, character->m_Height);
        ++characters;
    }
    // Leaves out half of the last advance, so the length ends at the middle of the last character:
    // advances 10 and 20 give 20 instead of 30.
    if (!wholeLast && characters > 0)
        total -= lastAdvance / 2;
    if (length)
        *length = total;
    if (height)
        *height = tallest;
    if (count)
        *count = characters;
    return total;
}

int CBoxArray::ApplyAttr(CTextAttr* attr, int mask)
{
    if (!attr)
        return 1;
    // Also changes the caller's record. Only the low 12 bits stay, so the OR below cannot turn a
    // character into a control item or a double-byte one.
    attr->m_FontCode = static_cast<uint16_t>(attr->m_FontCode & BOX_FONT_CODE_MASK);
    const int fontCharset = attr->m_FontCode & 0xFF;
    const int fontSlot = g_Language.GetLanguageIndex(fontCharset);
    for (CBox* item : m_Items) {
        CCharBox* character = AsCharBox(item);
        if (!character)
            continue;
        // A font reaches only characters of its own character set; in mixed text the others keep
        // theirs.
        if ((mask & BOX_ATTR_FONT) && character->GetCharset() == fontCharset) {
            // The top four bits belong to the character and are kept.
            character->m_Flags = static_cast<uint16_t>((character->m_Flags & 0xF000) | attr->m_FontCode);
            // A character set without a language slot gives -1, which must not be used as an
            // index.
            character->m_FontId = fontSlot >= 0 ? attr->m_FontId[fontSlot] : 0;
            // The advance factor and the cached outline came from the old font.
            character->m_AdvanceFactor = 0;
            character->DeleteCachedOutline();
        }
        if (mask & BOX_ATTR_SIZE) {
            character->m_Width = attr->m_Width;
            character->m_Height = attr->m_Height;
            // The ink size was for the old dimensions, so it is cleared with them.
            character->m_InkWidth = 0;
            character->m_InkHeight = 0;
        }
        if (mask & BOX_ATTR_ANGLE)
            character->m_Angle = attr->m_Angle;
        if (mask & BOX_ATTR_SKEW) {
            character->m_SkewX = attr->m_SkewX;
            character->m_SkewY = attr->m_SkewY;
        }
    }
    return 1;
}

uint32_t CBoxArray::WriteToMemory(MemoryHandle& out) const
{
    // Cleared first, so an empty list leaves the caller without a block.
    out.reset();
    if (m_Items.empty())
        return 0;
    ByteWriter blob;
    blob.U8(kBoxBlobStart);
    // Placeholder for the total length, patched at offset 1 once all records are written.
    blob.U32(0);
    for (const CBox* item : m_Items) {
        if (item)
            item->WriteRecord(blob);
    }
    blob.U8(kBoxBlobEnd);
    // Counts the start byte, the length field and the end byte but not the slack: one control item
    // gives 5 + 21 + 1 = 27.
    const uint32_t total = static_cast<uint32_t>(blob.Size());
    blob.PatchU32(1, total);
    out = MovableMemory::Allocate(total + kBoxBlobSlack, true);
    std::copy(blob.Bytes().begin(), blob.Bytes().end(), out->MutableData());
    return total;
}

// Gives none for a damaged frame or when no item could be read. A damaged record is noted and ends
// the reading, but the items before it are kept.
OwnedBoxArray CBoxArray::ReadFromMemory(const uint8_t* blob, size_t available)
{
    if (!blob || available < kBoxBlobHeader + 1 || blob[0] != kBoxBlobStart)
        return nullptr;
    const uint32_t total = LoadU32(blob + 1);
    // Bytes after the stated total are allowed; the end byte must sit at the last place within it.
    if (total < kBoxBlobHeader + 1 || total > available || blob[total - 1] != kBoxBlobEnd)
        return nullptr;
    // Records lie between the header and the end byte; every step moves forward by at least a
    // record header and never past the end byte, whatever the length fields say.
    const size_t recordsEnd = total - 1;
    OwnedBoxArray list(new CBoxArray);
    size_t offset = kBoxBlobHeader;
    while (offset < recordsEnd && blob[offset] != kBoxBlobEnd) {
        const size_t left = recordsEnd - offset;
        // With fewer bytes left than a record header, the length field is not read; 0 then leads
        // to the damage branch.
        const uint32_t length = left >= kBoxRecordHeader ? LoadU32(blob + offset + 1) : 0;
        std::unique_ptr<CBox> item;
        if (length >= kBoxRecordHeader && length <= left)
            item = CBox::CreateFromRecord(blob + offset, length);
        if (!item) {
            NoteReadFailure(kBoxBlobDamagedCaption, kBoxBlobDamagedText);
            break;
        }
        list->Add(item.release());
        // Moves on by the stored length, so a record longer than its type needs is stepped over
        // whole.
        offset += length;
    }
    if (list->IsEmpty())
        return nullptr;
    return list;
}

// Adds nothing and returns false when the clipboard format is not registered or the list is empty.
bool CBoxArray::AppendClipboardItem(
    std::vector<std::pair<ClipboardFormat, std::vector<uint8_t>>>& items) const
{
    if (g_ClipboardFormats.textBoxes == 0)
        return false;
    MemoryHandle blob;
    const uint32_t total = WriteToMemory(blob);
    if (total == 0)
        return false;
    // Copies only the total, leaving out the slack that WriteToMemory allocates behind it.
    items.emplace_back(
        g_ClipboardFormats.textBoxes, std::vector<uint8_t>(blob->Data(), blob->Data() + total));
    return true;
}

OwnedBoxArray CBoxArray::ReadFromClipboard()
{
    if (g_ClipboardFormats.textBoxes == 0 || !IsClipboardFormatAvailable(g_ClipboardFormats.textBoxes))
        return nullptr;
    const std::vector<uint8_t> data = GetClipboardData(g_ClipboardFormats.textBoxes);
    // Clipboard bytes get the same checks as any other block; empty data fails the length test and
    // gives none.
    return ReadFromMemory(data.data(), data.size());
}
