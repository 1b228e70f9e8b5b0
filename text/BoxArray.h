#pragma once
// The items of a text in reading order, and the blob in which a whole list travels (the Text
// block's record and the "[TextBoxes]" clipboard format):
//    u8 3, u32 total length T (from the first byte through the end byte), the item records one
//    after another (each advanced over by its own length field), 0xFE at T - 1.
// In memory the blob lies in a zero-filled block 10 bytes longer than T.
//
// A list does not delete its items: the Text block that holds it does (DeleteAll). Lists made
// here with new items (from a blob, the clipboard or plain text) come as OwnedBoxArray, which
// deletes whatever items are still in it when it goes.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "platform/Clipboard.h"
#include "platform/MovableMemory.h"

class CBox;
class CTextAttr;

constexpr uint8_t kBoxBlobStart = 3;
constexpr uint8_t kBoxBlobEnd = 0xFE;
constexpr uint32_t kBoxBlobHeader = 5;
// Bytes the memory block holds beyond the blob.
constexpr uint32_t kBoxBlobSlack = 10;
// The failure's text and caption when a record of a blob gives no item.
constexpr const char* kBoxBlobDamagedText = "Invalidate CBoxArray Data Structure!";
constexpr const char* kBoxBlobDamagedCaption = " Data Structure error";

// Mask flags of CBoxArray::ApplyAttr.
enum BoxAttrMask {
    BOX_ATTR_SIZE = 1,
    BOX_ATTR_FONT = 2,
    BOX_ATTR_ANGLE = 4,
    BOX_ATTR_SKEW = 8,
};

class CBoxArray;
struct OwnedBoxArrayDeleter {
    void operator()(CBoxArray* list) const;
};
// A list that owns the items still in it.
using OwnedBoxArray = std::unique_ptr<CBoxArray, OwnedBoxArrayDeleter>;

class CBoxArray {
public:
    CBoxArray() = default;
    // Leaves the items alone.
    ~CBoxArray() = default;
    CBoxArray(const CBoxArray&) = delete;
    CBoxArray& operator=(const CBoxArray&) = delete;

    int GetSize() const { return static_cast<int>(m_Items.size()); }
    bool IsEmpty() const { return m_Items.empty(); }
    // The item at index; none outside the list.
    CBox* GetAt(int index) const;
    CBox* operator[](int index) const { return GetAt(index); }
    // Appends and returns the index.
    int Add(CBox* item);
    // Inserts before index (at the end when index is past it).
    void InsertAt(int index, CBox* item);
    void InsertAt(int index, const CBoxArray& items);
    void SetAt(int index, CBox* item);
    // Takes count items out without deleting them.
    void RemoveAt(int index, int count = 1);
    void RemoveAll() { m_Items.clear(); }
    // Deletes every item and empties the list.
    void DeleteAll();

    int IndexOf(const CBox* item) const;
    // The nearest character before index (control items skipped); index itself when none.
    int PrevCharIndex(int index) const;
    // The nearest character after index; -1 when none.
    int NextCharIndex(int index) const;

    // Length, largest height and count of the characters that are not line ends, from their
    // stored advance factors: every character counts width x factor, the last only half of it
    // unless wholeLast. Returns the length. Out pointers may be null.
    float GetLineMetrics(float* length, float* height, int* count, bool wholeLast) const;
    // Applies the record's size, font, angle and skew (mask of BoxAttrMask) to every character;
    // the font only to characters of the font code's character set. The record's font code is
    // cut to 12 bits first. Returns 1.
    int ApplyAttr(CTextAttr* attr, int mask);

    // The blob in a new zero-filled block (kBoxBlobSlack bytes longer than the blob); returns
    // its total length. 0 and no block for an empty list.
    uint32_t WriteToMemory(MemoryHandle& out) const;
    // The items of a blob of which `available` bytes are at hand. None when the first byte is
    // not 3, when the total length is too small, runs past the bytes at hand or does not end
    // with 0xFE, or when no item results. A record that gives no item (unknown type, a length
    // below its type's or past the end byte) ends the walk, noting kBoxBlobDamagedText for the
    // caller's collector (model/ReadFailures.h); the items before it stay.
    static OwnedBoxArray ReadFromMemory(const uint8_t* blob, size_t available);

    // Appends the blob as the "[TextBoxes]" clipboard item to a set of clipboard items (the
    // caller sets them together with plain text); false when the list writes nothing or the
    // format is not registered.
    bool AppendClipboardItem(std::vector<std::pair<ClipboardFormat, std::vector<uint8_t>>>& items) const;
    // The items of the clipboard's "[TextBoxes]" blob; none when there is none.
    static OwnedBoxArray ReadFromClipboard();

private:
    std::vector<CBox*> m_Items;
};

// Deletes every item of a character list and empties it (the text block and the font previews
// use it); an empty list is left as it is.
inline void DeleteBoxes(CBoxArray& list)
{
    list.DeleteAll();
}
