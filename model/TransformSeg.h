#pragma once
// The Transform block: an envelope transform of the transform library laid over one other
// block, its child. The library owns the envelope behind a transform handle; the block owns the
// child, the handle and the result (the child's outline as the library distorted it, in the
// child's frame), and draws, prints and converts the result.
//
// The library keeps the address of the block's matrix for as long as the handle lives, so a
// Transform block never moves (no copy, no move) and its matrix is only ever changed in place.
//
// Record '*' (after the common header): the block matrix, the box, the child's record exactly
// as its writer gave it, the library's data of the transform, 0xF1; the length counts the 0xF1.
// Without the library a block read from a record keeps the library's data as it came and
// writes it back unchanged, so a document opened and saved on a system without the library
// loses nothing; such a block has no result and draws nothing.

#include <cstdint>
#include <memory>
#include <type_traits>
#include <vector>

#include "model/Seg.h"

class CTransformSeg : public CSeg {
public:
    // A new transform of the type (1-based position in the library's list) over the child.
    CTransformSeg(uint16_t type, std::unique_ptr<CSeg> child);
    // The empty form the reader fills.
    CTransformSeg();
    ~CTransformSeg() override;

    static std::unique_ptr<CSeg> CreateFromRecord(const uint8_t* record, size_t size);

    // Builds the result anew from the child through the library; the result, or null (the old
    // result stays when the child gives no outline).
    CSeg* RebuildResult();
    // The whole result as one outline under the block matrix and extra; null without a result.
    std::unique_ptr<COutlinePath> GetResultOutline(const CMatrix* extra);
    // The library's drawing of the envelope and its handles, NOT-XOR.
    void DrawLibraryFeedback(DeviceContext& dc, const CMatrix* matrix);

    CSeg* Child() const { return m_child.get(); }
    CSeg* Result() const { return m_result.get(); }
    uint32_t TransformHandle() const { return m_transform; }
    // Lets go of the child (Untransform and its undo hand it to the document).
    CSeg* ReleaseChild() { return m_child.release(); }
    // Takes the child back after ReleaseChild.
    void AdoptChild(CSeg* child) { m_child.reset(child); }

    void ReplaceFont(uint16_t oldCode, uint16_t oldIndex, uint16_t newCode, uint16_t newIndex) override;
    void CollectFonts(const MovableMemory* fontTable, std::vector<std::string>& missing) override;
    void FitMatrixToRect(float left, float top, float right, float bottom) override;
    void Draw(DeviceContext& dc, const CMatrix* matrix, const CFloatRect* clip) override;
    void Print(DeviceContext& dc, const CMatrix* matrix, const SegPrintSettings* settings) override;
    bool CanNodeEdit() override { return true; }
    void DrawNodeFeedback(DeviceContext& dc, const CMatrix* matrix) override;
    bool OnNodeChar(CDesignViewServices* view, uint32_t character, uint32_t keyData) override;
    bool OnRButtonDown(CDesignViewServices* view, uint32_t flags, float x, float y) override;
    bool OnRButtonUp(CDesignViewServices* view, uint32_t flags, float x, float y) override;
    bool OnLButtonDblClk(CDesignViewServices* view, uint32_t flags, float x, float y) override;
    bool HitHandle(CViewServices* view, float x, float y, int32_t& handle) override;
    void Offset(float dx, float dy) override;
    void ApplyMatrix(const CMatrix& matrix) override;
    void GetText(std::string& text) override;
    uint32_t WriteRecord(MemoryHandle& out) override;
    std::unique_ptr<CSeg> ConvertToGlyph(int32_t colorFilter) override;
    void SetColor(CDesignViewServices* view, uint32_t color, bool redraw) override;
    bool NodeButtonDown(CDesignViewServices* view, uint32_t flags, float x, float y) override;
    bool NodeMouseMove(CDesignViewServices* view, uint32_t flags, float x, float y) override;
    bool NodeButtonUp(CDesignViewServices* view, uint32_t flags, float x, float y) override;
    void DrawOutline(DeviceContext& dc, const CMatrix* matrix, const CFloatRect* clip) override;
    void DrawFilled(DeviceContext& dc, const CMatrix* matrix, const CFloatRect* clip) override;

private:
    // The library's answer to a mouse message, 0 without the library or a handle.
    int32_t Mouse(uint32_t message, uint32_t flags, float x, float y);
    // After a change the library reported: repaint, rebuild, repaint.
    void Changed(CDesignViewServices* view);
    // Hands the library the matrix's address for this handle.
    void LendMatrix();
    // box := the result's box through the block matrix (bounding box of the four corners).
    void BoxFromResult();

    std::unique_ptr<CSeg> m_child;
    std::unique_ptr<CSeg> m_result;
    uint32_t m_transform = 0;
    // The library's data as the record brought it, written back while there is no handle.
    std::vector<uint8_t> m_storedData;
};

// The library holds &m_matrix: the block must stay where it was made.
static_assert(!std::is_copy_constructible_v<CTransformSeg> && !std::is_move_constructible_v<CTransformSeg>);
