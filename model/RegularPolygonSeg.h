#pragma once
// The Regular polygon block: a regular polygon or star about a centre in its own coordinates,
// placed on the page by the block matrix. A star has a second ring of vertices at the inner
// radius, turned by an offset against the outer ones; a border width adds a second contour
// inside. In node mode four handles move it, turn and size it, shape the star and set the
// border.
//
// The 0x27 record, 97 counted bytes: 0x27, u32 97, u8 kind, u16 flags, f32 outer radius, f32
// inner radius, block matrix (9 f32), box (4 f32), u32 colour, f32 border width, f32 start
// angle, i32 sides, f32 inner-vertex offset, f32 centre x, f32 centre y, u8 0; the writer's
// memory holds a 0xF1 after the counted bytes.

#include <cstdint>
#include <memory>

#include "model/ShapeSeg.h"

constexpr uint32_t kRightPolygonRecordLength = 97;
// Sides a block may have: fewer make no polygon, more would only draw a circle at great cost.
constexpr int32_t kMinPolygonSides = 1;
constexpr int32_t kMaxPolygonSides = 1000;

class CRightPolygonSeg : public CShapeSeg {
public:
    CRightPolygonSeg();
    ~CRightPolygonSeg() override;

    // The 0x27 record reader: none for another character, a length other than 97, a kind byte of
    // another kind, a number that is not finite (the outline as the block matrix places it
    // included), or a number of sides outside 1..1000.
    static std::unique_ptr<CSeg> CreateFromRecord(const uint8_t* record, size_t size);

    bool IsStar() const;
    // The radius the border is measured from: the inner one of a star, the outer one of a
    // plain polygon (whose inner radius means nothing).
    float BorderBase() const;
    // Handle i (0 centre, 1 first outer vertex, 2 first edge's middle or first inner vertex) in
    // the block's own coordinates.
    FloatPoint OwnHandle(int i) const;

    void DrawNodeFeedback(DeviceContext& dc, const CMatrix* matrix) override;
    void Offset(float dx, float dy) override;
    void ApplyMatrix(const CMatrix& matrix) override;
    // None for a number of sides outside 1..1000.
    std::unique_ptr<COutlinePath> GetOutline(const CMatrix* matrix, CFloatRect* extra) override;
    uint32_t WriteRecord(MemoryHandle& out) override;
    bool HitEditHandle(CViewServices* view, float x, float y, int32_t& handle) override;
    void MoveEditHandle(CViewServices* view, uint32_t flags, int32_t handle, float x, float y) override;

    float m_outerRadius = 100.0f;
    float m_innerRadius = 0;
    float m_borderWidth = 0;
    float m_startAngle = 0;
    int32_t m_sides = 5;
    float m_innerOffset = 0;
    FloatPoint m_centre { 0, 0 };

private:
    bool SidesUsable() const;
    FloatPoint AtAngle(float angle, float distance) const;
};
