#pragma once
// The Group block: child blocks drawn, moved, transformed, coloured and written together.
// Children lie in the group's own coordinates; the group matrix maps them onto the page on top
// of their own matrices, and the group's box is the union of their boxes mapped through it.
//
// The ')' record: ')', u32 n + 61, u8 129, u16 flags, box (4 f32), group matrix (9 f32, row
// order), the children's record buffer of n bytes at offset 60, 0xF1; a 0xFF follows outside
// the length. A group whose children write no record writes none itself.

#include <cstdint>
#include <memory>
#include <vector>

#include "model/Seg.h"
#include "model/SegArray.h"

class CGlyphSeg;

// Bytes of the ')' record before the children's buffer.
constexpr size_t kGroupRecordHead = 60;
// Groups read inside groups at most this deep; deeper data is refused as damaged. Reading,
// writing, drawing and deleting a group all recurse once per level, so the bound keeps damaged
// data from exhausting the stack. Grouping by hand never comes near it.
constexpr int kMaxGroupNesting = 256;

class CGroupSeg : public CSeg {
public:
    CGroupSeg();
    // Deletes the children still in the list.
    ~CGroupSeg() override;

    // The ')' record reader: none for another character, a damaged record (a children's
    // buffer whose length disagrees with the record's, or that cannot be read whole, a box or
    // matrix that is not finite, groups nested deeper than kMaxGroupNesting) or a group
    // without children. A group of one child gives that child alone, carrying the
    // group's matrix. The children's damage is not shown: the list reader that meets the
    // refused group reports it once.
    static std::unique_ptr<CSeg> FromRecord(const uint8_t* record, size_t size);

    // Children. The group owns what is added; the box grows by the child's box mapped through
    // the group matrix (the first child sets it). None is ignored.
    void AddChild(CSeg* seg);
    void AddChild(std::unique_ptr<CSeg> seg) { AddChild(seg.release()); }
    // AddChild for each block of the list in order; the list still names them afterwards
    // (the caller empties it without deleting).
    void AddChildren(const CSegArray& list);
    // The child at the index, or none.
    CSeg* GetChild(int index) const;
    int GetChildCount() const { return m_children.GetSize(); }

    // Ascending left (top) edges of the children's boxes, by selection of the maximum over a
    // shrinking front part (not stable: the first of equal maxima goes last).
    void SortChildrenByLeft();
    void SortChildrenByTop();
    // Replaces every child group, at any depth, by its children, appended at the end of the
    // list; each dissolved group's matrix is applied to its children first, so nothing moves
    // on the page. The group's own box is left as it was.
    void DissolveSubgroups();
    // A new Glyph block holding the outlines of all children one after the other (Glyph
    // children appended, groups flattened, other kinds converted under the colour filter, -1
    // any colour); the first outline appended gives it its colour. The group matrix is applied
    // to the result, so it stands where the group stands. It may hold no points.
    std::unique_ptr<CGlyphSeg> ConvertToSingleGlyph(int32_t colorFilter);

    // Virtual operations of the block.
    void ReplaceFont(uint16_t oldCode, uint16_t oldIndex, uint16_t newCode, uint16_t newIndex) override;
    void CollectFonts(const MovableMemory* fontTable, std::vector<std::string>& missing) override;
    void GetTextLines(std::string& text) override;
    void GetText(std::string& text) override;
    void SetColor(CDesignViewServices* view, uint32_t color, bool redraw) override;
    void RegisterColor(std::vector<std::string>& colors) override;
    void SetStateFlags(CDesignViewServices* view, uint16_t set, uint16_t clear) override;
    void Draw(DeviceContext& dc, const CMatrix* matrix, const CFloatRect* clip) override;
    void Print(DeviceContext& dc, const CMatrix* matrix, const SegPrintSettings* settings) override;
    bool HitTest(CViewServices* view, float x, float y) override;
    void Offset(float dx, float dy) override;
    void ScaleToRect(float left, float top, float right, float bottom, int flag) override;
    // Pushes the group matrix (times the given one) down into the children; the group matrix is
    // the identity afterwards and the box the union of the children's boxes.
    void ApplyMatrix(const CMatrix& matrix) override;
    std::unique_ptr<COutlinePath> GetOutline(const CMatrix* matrix, CFloatRect* extra) override;
    uint32_t WriteRecord(MemoryHandle& out) override;
    bool AppendRecord(std::vector<uint8_t>& buffer) override;
    std::unique_ptr<CSeg> ConvertToGlyph(int32_t colorFilter) override;
    // Hands the group's record to the outside transform library; the block it returns, or none
    // (no library, no record, no result). The group is not changed.
    std::unique_ptr<CSeg> ApplyOutsideTransform(uint32_t transformHandle, const CFloatRect& target) override;

    CSegArray m_children;

private:
    void SortChildrenByEdge(bool top);
    // The plain selection, for edges that are not all numbers; edges follow the children.
    void SelectionSortByEdge(std::vector<float>& edges);
    // Widens the box by a child's box mapped through the group matrix.
    void WidenBoxByChild(const CSeg& child, bool first);
};

// Cuts a Glyph block into one Glyph block per subpath, appended to the group (the design
// view's Separate command; the Glyph block's BreakApart). The block's matrix is committed
// first; otherwise it is not changed. The pieces keep the block's colour and state flags (a
// filled outline gives filled pieces). A last subpath without an end point is kept as an open
// piece (a clipped outline ends so), unless it holds a lone point.
void BreakGlyphApart(CGlyphSeg& glyph, CGroupSeg& group);
