#include "app/QUORVINXView.h"

#include <cmath>

#include "platform/Bitmap.h"
#include "platform/DeviceContext.h"

namespace {

CQUORVINXView* g_activeDesignView = nullptr;

} // namespace

CDURVENView::CDURVENView() = default;
CDURVENView::~CDURVENView() = default;

double CDURVENView::GetScale() const
{
    if (!m_hasViewMatrix)
        return 1.0;
    // Millimetres per pixel: the inverse of the matrix's scale.
    const double s = std::abs(static_cast<double>(m_viewMatrix.m11));
    return s > 0 ? 1.0 / s : 1.0;
}

CMatrix* CDURVENView::GetViewMatrix()
{
    return m_hasViewMatrix ? &m_viewMatrix : nullptr;
}

CQUORVINXView::CQUORVINXView() : m_backBuffer(std::make_unique<Bitmap>(1, 1)) {}

CQUORVINXView::~CQUORVINXView()
{
    // Records may still name blocks; they go before anything they refer to.
    m_undoStack.RemoveAll();
    if (g_activeDesignView == this)
        g_activeDesignView = nullptr;
}

std::unique_ptr<DeviceContext> CQUORVINXView::GetDC()
{
    return std::make_unique<DeviceContext>(*m_backBuffer);
}

void CQUORVINXView::Invalidate(bool) {}

void CQUORVINXView::InvalidateRect(const DeviceRect&, bool) {}

void CQUORVINXView::PostCommand(int) {}

CQUORVINXView* GetActiveDesignView()
{
    return g_activeDesignView;
}

void SetActiveDesignView(CQUORVINXView* view)
{
    g_activeDesignView = view;
}
