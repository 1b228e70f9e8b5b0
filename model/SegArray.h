#pragma once
// The block list: an ordered list of blocks, front-most first, that owns its blocks. Views
// paint it from the last block to the first and hit-test from the first to the last.
//
// Its record buffer is the one serial form of a block list (document body, clipboard, Group
// children, import results):
//   u8 2, u32 T (bytes from the 2 up to and including the end byte), the block records one
//   after another, each as long as the u32 at its own offset 1, u8 0xFE.
// In memory one more byte 0xFF follows at offset T (outside the length); in files and on the
// clipboard the buffer is exactly T bytes.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "model/Geometry.h"
#include "platform/MovableMemory.h"

class CSeg;
class CGroupSeg;
class CGlyphSeg;
class FileStream;

// The first byte and the end byte of a record buffer.
constexpr uint8_t kSegBufferTag = 0x02;
constexpr uint8_t kSegBufferEnd = 0xFE;
// The smallest buffer: tag, length and end byte, no record.
constexpr uint32_t kSegBufferEmptyLength = 6;

// The failure's text and caption when a buffer holds a record that cannot be read.
constexpr const char* kSegBufferDamagedText = "Invalidate CSegArray Data Structure!";
constexpr const char* kSegBufferDamagedCaption = " Data Structure error";

// How the reading of a buffer went: complete when the walk reached the end byte where the
// length puts it; otherwise blocksRead blocks came before the damage.
struct SegBufferStatus {
    bool complete = false;
    size_t blocksRead = 0;
};

class CSegArray {
public:
    CSegArray();
    // Deletes the blocks still in the list.
    ~CSegArray();
    CSegArray(const CSegArray&) = delete;
    CSegArray& operator=(const CSegArray&) = delete;

    // The array part. Removing never deletes a block; indexes out of range are refused.
    int GetSize() const { return static_cast<int>(m_segs.size()); }
    bool IsEmpty() const { return m_segs.empty(); }
    // The block at the index, or null when the index is out of range.
    CSeg* GetAt(int index) const;
    CSeg* operator[](int index) const { return GetAt(index); }
    void SetAt(int index, CSeg* seg);
    // Appends the block (the list owns it from then on); its index.
    int Add(CSeg* seg);
    // Inserts before the index; an index at or past the end appends.
    void InsertAt(int index, CSeg* seg);
    void RemoveAt(int index, int count = 1);
    // Empties the list without deleting the blocks (they have been handed to another owner).
    void RemoveAll();
    // The index of the block, -1 when it is not in the list.
    int Find(const CSeg* seg) const;
    std::vector<CSeg*>::const_iterator begin() const { return m_segs.begin(); }
    std::vector<CSeg*>::const_iterator end() const { return m_segs.end(); }

    // Appends the other list's blocks at the end and returns the old size. Both lists name the
    // blocks afterwards: the caller empties one of them without deleting (RemoveAll).
    int Append(const CSegArray& other);
    // The same, and the other list is left empty; an empty list takes the other's storage as it
    // is, so that a large drawing's list is never held twice.
    int TakeAll(CSegArray& other);
    // Deletes every block and empties the list.
    void DeleteAll();

    // Buffers.
    // The buffer of all blocks in new memory (T + 10 bytes, 0xFF at T) and T; 0 and no memory
    // for an empty list. Blocks that write no record are left out (a list of such blocks gives
    // T = 6).
    uint32_t WriteToMemory(MemoryHandle& out) const;
    // Appends the same buffer, exactly its T bytes, to out and returns T; 0 and out unchanged
    // for an empty list.
    uint32_t AppendToBuffer(std::vector<uint8_t>& out) const;
    // A new list of the blocks of a buffer of size bytes, or none (nothing read). A first byte
    // other than 2 gives none quietly. Damage (a record no reader takes, a record length of 0 or
    // past the buffer's end, no end byte where the length puts it, a length past the data) ends
    // the walk: the failure "Invalidate CSegArray Data Structure!" is noted once for the
    // caller's collector (model/ReadFailures.h), unless quiet, and the blocks read before the
    // damage are kept. status tells the caller whether the buffer was whole.
    static std::unique_ptr<CSegArray> ReadFromMemory(
        const uint8_t* buffer, size_t size, SegBufferStatus* status = nullptr, bool quiet = false);
    // The same for the size bytes at the file's position, read in pieces as the walk needs them
    // so that the whole buffer is never held at once. The position is left after the size
    // bytes.
    static std::unique_ptr<CSegArray> ReadFromStream(
        FileStream& file, size_t size, SegBufferStatus* status = nullptr, bool quiet = false);
    // Writes the T bytes at the file's position; 1, or 0 (nothing written) for an empty list
    // and -1 when the write failed.
    int WriteToFile(FileStream& file) const;
    // The same in pieces, so that no copy of the whole buffer is made: the T bytes at the
    // file's position and T, or 0 and nothing written when the buffer would be at most minimum
    // bytes long (an empty list gives 0 whatever the minimum). On a failed write the stream's
    // error is set and the bytes written so far stay.
    uint32_t StreamToFile(FileStream& file, uint32_t minimum = 0) const;
    // Reads the buffer at the file's position and appends its blocks; 1 when the whole buffer
    // was read. 0 when its length is below 7 (the position is back at the buffer's start), when
    // it reaches past the end of the file, or when it is damaged: nothing is appended then, and
    // status tells how many blocks came before the damage.
    int ReadFromFile(FileStream& file, SegBufferStatus* status = nullptr);
    // Puts the selected blocks on the clipboard as one buffer under the block-list format and
    // the texts of the selected Text, Group and Transform blocks as plain text; 1, or 0 when the
    // clipboard cannot be had. With nothing selected the clipboard is left empty.
    int CopySelectedToClipboard() const;

    // Whole-list operations.
    // The union of the blocks' boxes into out and the list's own box; with skipOffPage the
    // blocks whose right or bottom edge lies below 0 are left out. False for an empty list (out
    // untouched) or when every block was left out (out zero).
    bool GetBoundingBox(CFloatRect* out, bool skipOffPage);
    // ApplyMatrix of every block, with the same skipping; false for an empty list.
    bool ApplyMatrix(const CMatrix& matrix, bool skipOffPage);
    // A new group of what of the list's Glyph blocks (and groups, recursively) lies on the
    // rectangle: whole copies of blocks inside it, clipped outlines of blocks crossing it. None
    // when nothing meets it. Glyph blocks that meet the rectangle get their matrices committed,
    // and groups that meet it their matrices pushed down (the page geometry stays). A Glyph
    // block crossing the rectangle's edge is cut by crossing when one is given (its block of
    // what lies inside, or none), else into the open pieces of ClipGlyphToRect.
    using CrossingCut = std::function<std::unique_ptr<CSeg>(CGlyphSeg& glyph, const CFloatRect& rect)>;
    std::unique_ptr<CGroupSeg> ClipToRect(const CFloatRect& rect, const CrossingCut& crossing = {}) const;
    // Every colour value the blocks use, once, as decimal text.
    void RegisterColors(std::vector<std::string>& colors) const;
    void GetTextLines(std::string& text) const;
    void ReplaceFont(uint16_t oldCode, uint16_t oldIndex, uint16_t newCode, uint16_t newIndex) const;

    // The union box as GetBoundingBox last computed it.
    CFloatRect m_box;

private:
    std::vector<CSeg*> m_segs;
};
