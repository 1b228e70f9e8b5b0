#pragma once
// The shape blocks (rectangle, circle and arc, regular polygon) build their outline from a few
// numbers and draw it in one colour. What they do alike lives here once: drawing, printing and
// converting that outline, the colour, the Node tool's drag feedback and fitting into a box.
// CRectShapeSeg adds what the blocks kept in a rectangle share: the rectangle itself, moving
// and transforming it, and hitting its outline.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "model/Seg.h"

class CShapeSeg : public CSeg {
public:
    void Print(DeviceContext& dc, const CMatrix* matrix, const SegPrintSettings* settings) override;
    bool CanNodeEdit() override;
    void ScaleToRect(float left, float top, float right, float bottom, int flag) override;
    std::unique_ptr<CSeg> ConvertToGlyph(int32_t colorFilter) override;
    void SetColor(CDesignViewServices* view, uint32_t color, bool redraw) override;
    // The outline and the node marks drawn again, exclusive-or, while a handle is dragged.
    void DrawEditHandleDrag(CViewServices* view, int32_t handle, float x, float y) override;
    void DrawOutline(DeviceContext& dc, const CMatrix* matrix, const CFloatRect* clip) override;
    void DrawFilled(DeviceContext& dc, const CMatrix* matrix, const CFloatRect* clip) override;

    uint32_t m_color = 0;
};

class CRectShapeSeg : public CShapeSeg {
public:
    // Near the outline (3 pixels); the inside does not count.
    bool HitTest(CViewServices* view, float x, float y) override;
    void Offset(float dx, float dy) override;
    void ApplyMatrix(const CMatrix& matrix) override;
    void RegisterColor(std::vector<std::string>& colors) override;

    CFloatRect m_rect;
};
