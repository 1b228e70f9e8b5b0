#pragma once
// The straight layout: characters set in lines inside a box, wrapping at the box edge, in one of
// four writing directions (the code byte):
//    0 left to right, lines top to bottom        1 right to left, lines top to bottom
//    2 top to bottom, columns left to right      3 top to bottom, columns right to left
// In modes 0 and 1 a character's origin is on the bottom line of its cell where the cell starts
// in the writing direction. In modes 2 and 3 it is the top-left corner of the character's place
// in the column; double-byte characters stand upright, single-byte ones are turned a quarter
// clockwise.
//
// Record '1'-'4' ('1' + mode), little-endian:
//    0 u8 '1' + mode   1 u32 length   5 u8 mode   6 f32 left   10 f32 top   14 f32 right
//   18 f32 bottom
//   22 u8 flag bits (only LAYOUT_FILL), present only when a flag is set (length 23): a text
//      without "fill line" keeps the 22-byte record older files hold.
// The reader takes the mode from the record character.

#include "text/TextLayout.h"

// Bytes of the straight layout's record without and with its flag byte.
constexpr uint32_t kStraightLayoutRecordSize = 22;
constexpr uint32_t kStraightLayoutRecordSizeWithFlags = 23;

class CStraightLayout : public CTextLayout {
public:
    // Mode 0, flags 0, a zero box, no list and no matrix (the record reader's).
    CStraightLayout() = default;
    // Mode 0 and flags 0 on the box; the creator sets the mode.
    CStraightLayout(float left, float top, float right, float bottom, CMatrix* matrix, CBoxArray* boxes);

    // A new layout from record '1'-'4' of which size bytes are at hand; none for another record
    // character or a record too short or running past the bytes at hand.
    static std::unique_ptr<CStraightLayout> CreateFromRecord(const uint8_t* record, size_t size);

    void PlaceBox(CCharBox* item) override;
    uint32_t WriteRecord(MemoryHandle& out) const override;
    std::unique_ptr<CMatrix> GetBoxMatrix(const CCharBox* item) const override;
    std::unique_ptr<CMatrix> GetBoxMatrixAt(int index) const override;
    void DrawGuides(DeviceContext& dc, const CMatrix* matrix) const override;
    void GetCaretLine(int index, int side, FloatPoint& p1, FloatPoint& p2) const override;
    int GetCaretAt(int index, float x, float y, FloatPoint& p1, FloatPoint& p2) const override;
    void GetLineStart(FloatPoint& p1, FloatPoint& p2, float sizeX, float sizeY) const override;
    int GetSideAt(int index, float x, float y) const override;
    bool HitTestHandle(CViewServices* view, float x, float y, int32_t& handle) const override;
    void Reflow(int from) override;
    bool DragHandle(uint32_t flags, int32_t handle, float x, float y, float dx, float dy) override;
    void Offset(float dx, float dy) override;
    void SetBox(float left, float top, float right, float bottom) override;
    std::unique_ptr<CGlyphSeg> MakeLineStrokes() const override;

    // The box the lines are set in.
    const CFloatRect& GetBox() const { return m_Box; }

    // Line operations. One filler call lays one line (modes 0, 1) or column (modes 2, 3) from
    // start; lineSize and linePos carry the stored line size and the position across the lines
    // from call to call. Returns the index where the next line starts (always past start while
    // characters remain).
    int FillLineLeftToRight(int start, float& lineSize, float& linePos, CTextAttr& attr);
    int FillLineRightToLeft(int start, float& lineSize, float& linePos, CTextAttr& attr);
    int FillColumnLeftToRight(int start, float& lineSize, float& linePos, CTextAttr& attr);
    int FillColumnRightToLeft(int start, float& lineSize, float& linePos, CTextAttr& attr);
    // Spreads the line ending with the character at index over the line width (AutoFill).
    void JustifyLine(int index);
    // Where the pen stands for the character at index: after the previous character of its line,
    // else at the indent.
    float GetPenPos(int index, const CTextAttr& attr) const;
    // The pen position of an indent level as seen from index (the start edge below level 1).
    float GetIndentPos(int index, int level) const;
    // The indent level in force at index and the pen position it gives.
    int GetIndentAtLineStart(int index, float& pos) const;
    // True when no character precedes index or the previous one ends a line.
    bool IsLineStart(int index) const;
    // The first character of the line that holds index.
    int GetLineStartIndex(int index) const;
    // The position across the lines of the last line end at or before index (the first line's
    // edge when none).
    float GetLinePos(int index) const;
    // The box shrunk or grown to the characters (a zero rectangle for no characters).
    CFloatRect GetTextBounds() const;
    // The first character of the line on which the caret (index, side) stands.
    int FindLineHome(int index, int side) const;

protected:
    float GetFirstLinePos() const override;

private:
    // Mode-dependent words: the start and far edges along the pen, the box length along it, one
    // step forward of length d from p.
    bool IsVertical() const { return m_Code == LAYOUT_TOP_DOWN || m_Code == LAYOUT_TOP_DOWN_RIGHT_TO_LEFT; }
    float StartEdge() const;
    float FarEdge() const;
    float BoxLength() const;
    float Forward(float p, float d) const { return m_Code == LAYOUT_RIGHT_TO_LEFT ? p - d : p + d; }
    // Shared body of the four fillers.
    int FillLine(int start, float& lineSize, float& linePos, CTextAttr& attr);
    CCharBox* CharAt(int index) const;

    CFloatRect m_Box;
};
