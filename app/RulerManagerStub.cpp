// Throwaway definitions so that the views link and their tests see a real mapping until the
// ruler manager lands: scale, origin and matrix as the manager keeps them, no ruler windows,
// no guides.
#include <algorithm>
#include <map>

#include "app/DURVENView.h"
#include "app/RulerManager.h"

namespace {
// One record per manager, kept outside the object in a map. The width of 15 lasts only until the
// constructor stores its own.
struct StubState {
    CDURVENView* owner = nullptr;
    int width = 15;
    double scale = 1.0;
    FloatPoint origin { 0, 0 };
    CMatrix matrix;
    bool hasMatrix = false;
    CAuxObjArray* guides = nullptr;
};
std::map<const CRulerManager*, StubState>& States()
{
    // Built on the first call. Map nodes stay put when others are added or erased, so the pointers
    // given out by ScalePointer and GetViewMatrix hold until their own manager is destroyed.
    static std::map<const CRulerManager*, StubState> states;
    return states;
}
StubState& S(const CRulerManager* m)
{
    // A lookup for an unknown manager adds a default record, which is how the constructor makes
    // one.
    return States()[m];
}
} // namespace

CRulerManager::CRulerManager(CDURVENView* owner, int rulerWidth)
{
    S(this).owner = owner;
    S(this).width = rulerWidth;
}
CRulerManager::~CRulerManager()
{
    // Without this a later manager at the same address would start with the old scale and matrix.
    States().erase(this);
}
int CRulerManager::GetRulerWidth() const
{
    return S(this).width;
}
float CRulerManager::GetScale() const
{
    return static_cast<float>(S(this).scale);
}
double* CRulerManager::ScalePointer()
{
    return &S(this).scale;
}
CMatrix* CRulerManager::GetViewMatrix()
{
    // Null until the first SetVisibleRect has computed a matrix.
    return S(this).hasMatrix ? &S(this).matrix : nullptr;
}
void CRulerManager::GetOrigin(FloatPoint* out) const
{
    *out = S(this).origin;
}
float CRulerManager::SetVisibleRect(const CFloatRect* r)
{
    if (!r)
        return 1.0f;
    StubState& st = S(this);
    const int w = st.width;
    const float a = static_cast<float>(st.owner->ClientWidth() - w);
    const float b = static_cast<float>(st.owner->ClientHeight() - w);
    const float sx = (r->right - r->left) / a;
    const float sy = (r->bottom - r->top) / b;
    // The larger ratio wins so that the whole rectangle fits: 400 by 100 on 800 by 400 pixels
    // gives 0.5 and 0.25, so s is 0.5.
    float s = sx > sy ? sx : sy;
    // The lower limit also keeps 1 / s finite for an empty rectangle.
    s = std::max(s, 0.02f);
    st.scale = s;
    // Half the spare room goes on each side. In the example above the height shows 200 units for
    // 100, so the origin lies 50 above the top.
    st.origin.x = r->left - (a * s - (r->right - r->left)) / 2;
    st.origin.y = r->top - (b * s - (r->bottom - r->top)) / 2;
    st.matrix = CMatrix(1 / s, 0, 0, 1 / s, w - st.origin.x / s, w - st.origin.y / s);
    st.hasMatrix = true;
    return s;
}
float CRulerManager::ShowRect(CFloatRect rect)
{
    return SetVisibleRect(&rect);
}
void CRulerManager::LayoutRulers() { }
void CRulerManager::Scroll(int dx, int dy)
{
    StubState& st = S(this);
    if (dx) {
        // Origin and matrix change together to keep m31 = w - ox / s: at scale 0.5, a dx of 10
        // lowers the origin by 5 and raises m31 by 10.
        st.origin.x -= static_cast<float>(dx * st.scale);
        st.matrix.m31 += static_cast<float>(dx);
    }
    if (dy) {
        st.origin.y -= static_cast<float>(dy * st.scale);
        st.matrix.m32 += static_cast<float>(dy);
    }
}
void CRulerManager::SetCursorMarks(float, float) { }
void CRulerManager::InvalidateRulers(bool) { }
void CRulerManager::UpdateRulers() { }
void CRulerManager::SetGuideList(CAuxObjArray* list)
{
    S(this).guides = list;
}
CAuxObjArray* CRulerManager::GetGuideList()
{
    return S(this).guides;
}
void CRulerManager::DrawGuides(DeviceContext&, const CMatrix&, int) { }
void CRulerManager::DrawGuideDragLine(DeviceContext*) { }
bool CRulerManager::OnLButtonDown(unsigned, const DevicePoint&)
{
    return false;
}
bool CRulerManager::OnMouseMove(unsigned, const DevicePoint&)
{
    return false;
}
bool CRulerManager::OnLButtonUp(unsigned, const DevicePoint&)
{
    return false;
}
bool CRulerManager::SnapToGuide(float*, float*)
{
    return false;
}
void CRulerManager::ShowGuideProperties() { }
void CRulerManager::ApplyGuideProperties(CPropertyHost*) { }
