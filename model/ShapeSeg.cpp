/*
 * Draws, prints and converts a shape's outline in its one colour, and moves, transforms and
 * hit-tests the shapes kept as a rectangle. For those, m_rect stays in the matrix's own space, and
 * ApplyMatrix derives m_box from it through m_matrix.
 */
#include "model/ShapeSeg.h"

#include "model/ShapeSegSupport.h"
#include "platform/DeviceContext.h"

using namespace shapeseg;

void CShapeSeg::DrawOutline(DeviceContext& dc, const CMatrix* matrix, const CFloatRect*)
{
    StrokeOutlineInColor(dc, matrix, m_color);
}

void CShapeSeg::DrawFilled(DeviceContext& dc, const CMatrix* matrix, const CFloatRect*)
{
    FillOutlineInColor(dc, matrix, m_color);
}

void CShapeSeg::Print(DeviceContext& dc, const CMatrix* matrix, const SegPrintSettings*)
{
    PrintOutlineInColor(dc, matrix, m_color);
}

bool CShapeSeg::CanNodeEdit()
{
    return true;
}

void CShapeSeg::ScaleToRect(float left, float top, float right, float bottom, int flag)
{
    FitMatrixToRect(left, top, right, bottom);
    CSeg::ScaleToRect(left, top, right, bottom, flag);
}

std::unique_ptr<CSeg> CShapeSeg::ConvertToGlyph(int32_t colorFilter)
{
    return ConvertOutlineToGlyph(colorFilter, m_color);
}

void CShapeSeg::SetColor(CDesignViewServices* view, uint32_t color, bool redraw)
{
    if (color == m_color)
        return;
    m_color = color;
    if (redraw)
        InvalidateOnView(view, true);
}

void CShapeSeg::DrawEditHandleDrag(CViewServices* view, int32_t, float, float)
{
    if (!view)
        return;
    std::unique_ptr<DeviceContext> dc = view->GetDC();
    const CMatrix* matrix = view->GetViewMatrix();
    // In this mode drawing the same outline a second time restores the pixels, so one call shows
    // the feedback and another, with the block unchanged, removes it.
    const int oldRop = dc->SetROP2(R2_NOTXORPEN);
    DrawOutline(*dc, matrix, nullptr);
    DrawNodeFeedback(*dc, matrix);
    dc->SetROP2(oldRop);
}

bool CRectShapeSeg::HitTest(CViewServices* view, float x, float y)
{
    const double t = Tolerance(view);
    const CFloatRect& b = m_box;
    // The box widened by the tolerance rejects far points before an outline is built. At scale 0.5
    // the tolerance is 1.5, so with a left edge of 10, x = 8.4 fails here.
    if (x < b.left - t || x > b.right + t || y < b.top - t || y > b.bottom + t)
        return false;
    std::unique_ptr<COutlinePath> path = GetOutline(nullptr, nullptr);
    return path && path->HitTest(x, y, static_cast<float>(t)) != 0;
}

// The rectangle itself moves while the block has no matrix, the matrix's translation once it has
// one (the rectangle is then in the matrix's own space).
void CRectShapeSeg::Offset(float dx, float dy)
{
    CSeg::Offset(dx, dy);
    if (m_matrix.IsIdentity()) {
        m_rect.left += dx;
        m_rect.right += dx;
        m_rect.top += dy;
        m_rect.bottom += dy;
    } else {
        // Under a matrix that doubles sizes, shifting the rectangle by 5 would move the block by
        // 10; the translation moves it by exactly 5.
        m_matrix.m31 += dx;
        m_matrix.m32 += dy;
    }
}

void CRectShapeSeg::ApplyMatrix(const CMatrix& matrix)
{
    m_matrix *= matrix;
    // Starting from m_rect keeps the box tight over repeated turns. A square of side 10 turned
    // twice by 45 degrees gets side 10 again, where bounding the previous box would give 20.
    m_box = m_rect;
    m_matrix.TransformRectBounds(m_box, nullptr);
}

void CRectShapeSeg::RegisterColor(std::vector<std::string>& colors)
{
    RegisterColorValue(colors, m_color);
}
