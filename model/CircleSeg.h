#pragma once
// The Circle and arc block: an ellipse given by its bounding rectangle in its own coordinates,
// placed on the page by the block matrix, showing the whole ellipse or a part of it: an open
// arc, a pie, a chord or a ring segment. Angles are radians, counterclockwise with y up; equal
// angles mean the whole ellipse. The arc style v: v > 0 a ring of width v, else by v truncated
// 0 an open arc, -1 a pie, -2 or less a chord. In node mode six handles move the ellipse, set
// the angles and the style, and turn the arc.
//
// The '&' record, 97 counted bytes: '&', u32 97, u8 kind, u16 flags, ellipse rectangle (4 f32),
// block matrix (9 f32), box (4 f32), u32 colour, f32 start, f32 end, u32 reserved, f32 arc
// style, u8 0; the writer's memory holds a 0xF1 after the counted bytes.

#include <cstdint>
#include <memory>
#include <string>

#include "model/ShapeSeg.h"

constexpr uint32_t kCircleRecordLength = 97;

class CGlyphSeg;

class CCircleSeg : public CRectShapeSeg {
public:
    CCircleSeg();
    ~CCircleSeg() override;

    // The '&' record reader: none for another character, a length other than 97, a kind
    // byte of another kind (the rest of the program takes it for the block's type), or a
    // number that is not finite, the outline as the block matrix places it included.
    static std::unique_ptr<CSeg> CreateFromRecord(const uint8_t* record, size_t size);

    // Handle i on the page (0 centre, 1 start, 2 end, 3 outer middle of a ring, 4 middle of the
    // arc or inner middle of a ring, 5 turning handle); false when the block has no such handle.
    bool EditHandle(CViewServices* view, int i, FloatPoint& out) const;

    void DrawNodeFeedback(DeviceContext& dc, const CMatrix* matrix) override;
    // A ring is never drawn wider than the smaller half-axis: a wider one would turn the inner
    // ellipse inside out.
    std::unique_ptr<COutlinePath> GetOutline(const CMatrix* matrix, CFloatRect* extra) override;
    uint32_t WriteRecord(MemoryHandle& out) override;
    bool HitEditHandle(CViewServices* view, float x, float y, int32_t& handle) override;
    // A ring made or widened here is at most as wide as the smaller half-axis.
    void MoveEditHandle(CViewServices* view, uint32_t flags, int32_t handle, float x, float y) override;

    float m_start = 1.5707964f;
    float m_end = 1.5707964f;
    uint32_t m_reserved = 0;
    float m_arcStyle = 0;

private:
    float HalfX() const;
    float HalfY() const;
    FloatPoint Centre() const;
    float MidAngle() const;
    // The point at the angle on the half-axes (a, b) about the centre, own coordinates.
    FloatPoint OnEllipse(float angle, float a, float b) const;
    // The turning handle's distance outside the ellipse, own units.
    float TurnDistance(const CMatrix& toDevice, double pixels) const;
};

// Glyph blocks of arcs and ellipses in a box (x1, y1, x2, y2), for the dialogs.
std::unique_ptr<CGlyphSeg> MakeArcGlyph(float x1, float y1, float x2, float y2, float start, float end);
std::unique_ptr<CGlyphSeg> MakeEllipseGlyph(float x1, float y1, float x2, float y2);
// The pie slice; none when the angles lie within 0.001 of each other.
std::unique_ptr<CGlyphSeg> MakePieGlyph(float x1, float y1, float x2, float y2, float start, float end);
// One ellipse about (cx, cy) per field of the comma-separated half-axes list x; the list y
// gives the vertical half-axes (a missing or 0 field takes the horizontal one). None when list
// x has no field.
std::unique_ptr<CGlyphSeg> MakeConcentricCircles(
    float cx, float cy, const std::string& listX, const std::string& listY);
