#include "model/GuideLine.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "model/DesignView.h"
#include "model/Seg.h"
#include "platform/ByteIO.h"
#include "platform/DeviceContext.h"
#include "platform/SharedPens.h"
#include "resources/Resource.h"

namespace {

constexpr double kPi = 3.1415926;

bool IsHorizontal(double angle)
{
    return angle == 0.0 || angle == 180.0 || angle == 360.0;
}
bool IsVertical(double angle)
{
    return angle == 90.0 || angle == 270.0;
}

std::string FormatNumber(double v)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.2f", v);
    return text;
}

// A number typed into the page: at most 19 characters are looked at; text that is no number,
// and infinities or NaN that would leave the line nowhere, read as 0.
double ParseNumber(const std::string& text)
{
    const std::string head = text.substr(0, 19);
    const double v = std::strtod(head.c_str(), nullptr);
    return std::isfinite(v) ? v : 0.0;
}

double ActiveViewScale()
{
    const CDesignViewServices* view = GetActiveDesignViewServices();
    return view ? view->GetScale() : 1.0;
}

} // namespace

CGuideLine::CGuideLine()
{
    m_kind = AUX_GUIDE_LINE;
}

CGuideLine::CGuideLine(float x, float y, double angle)
    : CGuideLine()
{
    m_x = x;
    m_y = y;
    m_angle = angle;
}

void CGuideLine::ReduceAngle()
{
    // One step of fmod instead of subtracting 360 in a loop: a huge stored angle would never
    // come down that way, and a negative one (two points entered right to left) never would
    // be compared with the exact horizontal and vertical values.
    // The record keeps the angle as f32: an angle a hair below a full turn is stored as 360
    // and read back as 0, so it is taken as the 0 it will become.
    const auto belowFullTurn = [](double a) { return a < 360.0 && static_cast<float>(a) < 360.0f; };
    if (!std::isfinite(m_angle) || (m_angle >= 0.0 && belowFullTurn(m_angle)))
        return;
    double a = std::fmod(m_angle, 360.0);
    if (a < 0.0)
        a += 360.0;
    if (!belowFullTurn(a))
        a = 0.0;
    m_angle = a;
}

void CGuideLine::DrawLine(DeviceContext& dc, const CMatrix& matrix, const CFloatRect* area, const Pen& pen)
{
    if (!area)
        return;
    ReduceAngle();
    if (!std::isfinite(m_angle))
        return;
    // A little beyond the visible area, so that no end of the line shows.
    const float grow = 5 * matrix.m11;
    const double l = area->left - grow;
    const double t = area->top - grow;
    const double r = area->right + grow;
    const double b = area->bottom + grow;
    const double x = m_x;
    const double y = m_y;
    FloatPoint p1, p2;
    if (IsHorizontal(m_angle)) {
        p1 = { static_cast<float>(l), m_y };
        p2 = { static_cast<float>(r), m_y };
    } else if (IsVertical(m_angle)) {
        p1 = { m_x, static_cast<float>(t) };
        p2 = { m_x, static_cast<float>(b) };
    } else {
        const double k = std::tan(m_angle * kPi / 180.0);
        if (-1 < k && k < 1) {
            p1 = { static_cast<float>(l), static_cast<float>(y - (l - x) * k) };
            p2 = { static_cast<float>(r), static_cast<float>(y - (r - x) * k) };
        } else {
            p1 = { static_cast<float>(x - (t - y) / k), static_cast<float>(t) };
            p2 = { static_cast<float>(x - (b - y) / k), static_cast<float>(b) };
        }
    }
    DevicePoint d1, d2;
    matrix.TransformToIntPoint(p1, &d1);
    matrix.TransformToIntPoint(p2, &d2);
    const Pen oldPen = dc.SelectPen(pen);
    const int rop = dc.SetROP2(R2_NOTXORPEN);
    dc.MoveTo(d1.x, d1.y);
    dc.LineTo(d2.x, d2.y);
    dc.SetROP2(rop);
    dc.SelectPen(oldPen);
}

void CGuideLine::DrawFrame(DeviceContext& dc, const CMatrix& matrix, const CFloatRect* area)
{
    DrawLine(dc, matrix, area, g_PenRed);
}

void CGuideLine::DrawXor(DeviceContext& dc, const CMatrix& matrix, const CFloatRect* area)
{
    DrawLine(dc, matrix, area, g_PenGreen);
}

void CGuideLine::ShowSelection(DeviceContext& dc, const CMatrix& matrix, const CFloatRect* area)
{
    m_selection = 2;
    DrawFrame(dc, matrix, area);
}

void CGuideLine::HideSelection(DeviceContext& dc, const CMatrix& matrix, const CFloatRect* area)
{
    m_selection = 1;
    DrawFrame(dc, matrix, area);
}

void CGuideLine::Offset(float dx, float dy)
{
    m_x += dx;
    m_y += dy;
}

bool CGuideLine::HitTest(float px, float py, float tolerance)
{
    double d;
    if (IsHorizontal(m_angle)) {
        d = std::fabs(static_cast<double>(py) - m_y);
    } else if (IsVertical(m_angle)) {
        d = std::fabs(static_cast<double>(px) - m_x);
    } else {
        const double k = std::tan(m_angle * kPi / 180.0);
        d = std::fabs(-k * px - py + m_y + k * m_x) / std::sqrt(k * k + 1);
    }
    return d <= tolerance;
}

int CGuideLine::PageId() const
{
    return IDD_GUIDE_LINE_PAGE;
}

void CGuideLine::SetTitle(CPropertyHost* window)
{
    if (window)
        window->SetTitle("辅助线");
}

void CGuideLine::FillControls(CPageControls& page, double scale) const
{
    page.CheckRadioButton(IDC_GUIDE_POINT_ANGLE, IDC_GUIDE_TWO_POINTS, IDC_GUIDE_POINT_ANGLE);
    page.SetItemText(IDC_GUIDE_ANGLE, FormatNumber(m_angle));
    page.SetItemText(IDC_GUIDE_X1, FormatNumber(m_x));
    page.SetItemText(IDC_GUIDE_Y1, FormatNumber(m_y));
    // A second point of the drawn line, 150 screen pixels along it.
    const double length = 150 * scale;
    const double a = m_angle * kPi / 180.0;
    page.SetItemText(IDC_GUIDE_X2, FormatNumber(m_x + length * std::cos(a)));
    page.SetItemText(IDC_GUIDE_Y2, FormatNumber(m_y - length * std::sin(a)));
}

void CGuideLine::ApplyControls(CPageControls& page, double scale)
{
    m_x = static_cast<float>(ParseNumber(page.GetItemText(IDC_GUIDE_X1)));
    m_y = static_cast<float>(ParseNumber(page.GetItemText(IDC_GUIDE_Y1)));
    if (page.IsButtonChecked(IDC_GUIDE_TWO_POINTS)) {
        const double x2 = ParseNumber(page.GetItemText(IDC_GUIDE_X2));
        const double y2 = ParseNumber(page.GetItemText(IDC_GUIDE_Y2));
        const double dx = x2 - m_x;
        const double dy = m_y - y2; // y taken upward
        // Two points one above the other, or side by side, give the exact angles that
        // snapping and drawing take for vertical and horizontal lines; the conversion from
        // radians would miss them by a little.
        if (dx == 0.0 && dy != 0.0)
            m_angle = dy > 0 ? 90.0 : 270.0;
        else if (dy == 0.0)
            m_angle = dx < 0 ? 180.0 : 0.0;
        else
            m_angle = std::atan2(dy, dx) * 180.0 / kPi;
    } else {
        m_angle = ParseNumber(page.GetItemText(IDC_GUIDE_ANGLE));
    }
    ReduceAngle();
    FillControls(page, scale);
}

void CGuideLine::FillPage(CPropertyHost* window)
{
    if (!window || window->PageId() != IDD_GUIDE_LINE_PAGE)
        return;
    if (auto* page = dynamic_cast<CPageControls*>(window))
        FillControls(*page, ActiveViewScale());
}

bool CGuideLine::ApplyPage(CPropertyHost* window)
{
    if (!window || window->PageId() != IDD_GUIDE_LINE_PAGE)
        return false;
    auto* page = dynamic_cast<CPageControls*>(window);
    if (!page)
        return false;
    ApplyControls(*page, ActiveViewScale());
    return true;
}

uint32_t CGuideLine::WriteRecord(MemoryHandle& out) const
{
    ByteWriter w;
    w.U8(AUX_GUIDE_LINE);
    w.U32(kGuideLineRecordLength);
    w.U16(0);
    w.F32(static_cast<float>(m_angle));
    w.F32(m_x);
    w.F32(m_y);
    w.U8(kAuxRecordEnd);
    out = MovableMemory::Allocate(kGuideLineRecordLength);
    std::copy(w.Bytes().begin(), w.Bytes().end(), out->MutableData());
    return kGuideLineRecordLength;
}

std::unique_ptr<CGuideLine> CGuideLine::CreateFromRecord(const uint8_t* record, size_t available)
{
    const size_t limit = AuxRecordLimit(record, available);
    if (limit < kGuideLineRecordLength || record[0] != AUX_GUIDE_LINE)
        return nullptr;
    ByteReader r(record, limit);
    r.Seek(7);
    const float angle = r.F32();
    const float x = r.F32();
    const float y = r.F32();
    if (!r.Ok() || r.U8() != kAuxRecordEnd)
        return nullptr;
    auto guide = std::make_unique<CGuideLine>(x, y, angle);
    guide->ReduceAngle();
    return guide;
}
