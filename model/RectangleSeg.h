#pragma once
// The Rectangle block: an axis-parallel rectangle in its own coordinates, placed on the page by
// the block matrix, with corners rounded by two ratios (the share of each half side a corner
// arc takes: 0 sharp, 1 reaching the middle of the side). In node mode four corner handles set
// the ratios.
//
// The '%' record, 93 counted bytes: '%', u32 93, u8 kind, u16 flags, rectangle (4 f32), block
// matrix (9 f32), f32 ratio x, f32 ratio y, box (4 f32), u32 colour, u32 reserved, u8 0; the
// writer's memory holds a 0xF1 after the counted bytes.

#include <cstdint>
#include <memory>

#include "model/ShapeSeg.h"

constexpr uint32_t kRectangleRecordLength = 93;

// The sharp rectangle (normalised) and the rounded one (as given), each point through the matrix.
std::unique_ptr<COutlinePath> MakeRectanglePath(const CFloatRect& rect, const CMatrix& matrix);
std::unique_ptr<COutlinePath> MakeRoundRectPath(
    const CFloatRect& rect, float ratioX, float ratioY, const CMatrix& matrix);

class CRectangleSeg : public CRectShapeSeg {
public:
    CRectangleSeg();
    ~CRectangleSeg() override;

    // The '%' record reader: none for another character, a length other than 93, a kind
    // byte of another kind (the rest of the program takes it for the block's type), or a
    // number that is not finite, the outline as the block matrix places it included.
    static std::unique_ptr<CSeg> CreateFromRecord(const uint8_t* record, size_t size);

    // Corner handle i (0 top-left, 1 top-right, 2 bottom-left, 3 bottom-right) on the page.
    FloatPoint CornerHandle(int i) const;

    void DrawNodeFeedback(DeviceContext& dc, const CMatrix* matrix) override;
    std::unique_ptr<COutlinePath> GetOutline(const CMatrix* matrix, CFloatRect* extra) override;
    uint32_t WriteRecord(MemoryHandle& out) override;
    bool HitEditHandle(CViewServices* view, float x, float y, int32_t& handle) override;
    // A side of zero length leaves its ratio as it was: no position of the handle says anything
    // about the rounding along it.
    void MoveEditHandle(CViewServices* view, uint32_t flags, int32_t handle, float x, float y) override;

    float m_ratioX = 0;
    float m_ratioY = 0;
    uint32_t m_reserved = 0;

private:
    FloatPoint OwnHandle(int i) const;
};
