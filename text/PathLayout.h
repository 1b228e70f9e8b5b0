#pragma once
// The path layout: the characters along the first contour of a path (a Glyph block the layout
// owns), each turned along the path and lifted off it by a fixed offset when asked; the spacing
// can be spread so that the text fills the path. While the block is selected the path's nodes
// and segments are the layout's handles. Cell placement, boxes, caret and page handling are the
// arc layout's, with the turn taken from each character's angle (the path's direction there).
//
// Record '7', little-endian:
//    0 u8 '7'   1 u32 42 + n + 1   5 u8 code (19)   6 u16 flag word   8 f32 offset from the line
//   12 f32 largest height   16 f32 path length   20 f32 0 (text length)   24 u32 character count
//   28 f32 gap   32 f32 start offset   36 u16 segment drag   38 u32 0 (closed)
//   42 n bytes the path block's own record   42 + n u8 0xF1

#include "text/ArcLayout.h"

class CGlyphSeg;

class CPathLayout : public CArcLayout {
public:
    // Everything 0, no path (the record reader's).
    CPathLayout();
    // Takes the path (flags: AutoFill and turn along the path).
    CPathLayout(std::unique_ptr<CGlyphSeg> path, CMatrix* matrix, CBoxArray* boxes);
    ~CPathLayout() override;

    static std::unique_ptr<CPathLayout> CreateFromRecord(const uint8_t* record, size_t size);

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
    bool CreatePropertyPage(CPropertyHost* window) override;
    void ShowProperties(CPropertyHost* window) override;
    bool ReadProperties(CPropertyHost* page) override;
    void SetPropertyTitle(CPropertyHost* window) override;
    int GetPropertyPageId() const override;

    void PlaceAlongPath();
    void PlaceBackward();

    CGlyphSeg* GetPath() const { return m_pPath.get(); }
    // Hands the path back (the layout keeps none); for the commands that turn a path text into
    // another layout and give the path back to the document.
    std::unique_ptr<CGlyphSeg> TakePath();

    std::unique_ptr<CGlyphSeg> m_pPath;
    uint16_t m_SegmentDrag = 0;
    float m_TextLength = 0;
    float m_PathLength = 0;
    float m_StartOffset = 0;
    float m_Gap = 0;
    float m_OffLine = 0;
    uint32_t m_Closed = 0;
    uint32_t m_CharCount = 0;
};
