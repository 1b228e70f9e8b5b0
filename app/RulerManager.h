#pragma once
// The ruler-and-guide manager of a view: the mapping between page millimetres and the view's
// client pixels (scale s, origin, ruler width w; page to pixel x' = (x - ox) / s + w), the two
// rulers along the top and left edges with their cursor marks, and the view's guide lines.
// The manager reaches its view only through CDURVENView's public members.

#include "model/Geometry.h"

class CDURVENView;
class CAuxObjArray;
class CPropertyHost;
class DeviceContext;

class CRulerManager {
public:
    CRulerManager(CDURVENView* owner, int rulerWidth);
    ~CRulerManager();
    CRulerManager(const CRulerManager&) = delete;
    CRulerManager& operator=(const CRulerManager&) = delete;

    int GetRulerWidth() const;
    float GetScale() const;
    double* ScalePointer();
    CMatrix* GetViewMatrix();
    void GetOrigin(FloatPoint* out) const;
    // Shows the rectangle centred in the area right of and below the rulers; the new scale.
    float SetVisibleRect(const CFloatRect* rect);
    float ShowRect(CFloatRect rect);
    void LayoutRulers();
    // Moves the mapping by whole pixels (positive: the picture moves right or down).
    void Scroll(int dx, int dy);
    void SetCursorMarks(float x, float y);
    void InvalidateRulers(bool erase);
    void UpdateRulers();

    // Guide lines (the list is the document's).
    void SetGuideList(CAuxObjArray* list);
    CAuxObjArray* GetGuideList();
    void DrawGuides(DeviceContext& dc, const CMatrix& matrix, int flags);
    void DrawGuideDragLine(DeviceContext* dc);
    // Guide mouse handling, offered first by the design view for the Select and node tools;
    // true when the rulers took the input.
    bool OnLButtonDown(unsigned flags, const DevicePoint& point);
    bool OnMouseMove(unsigned flags, const DevicePoint& point);
    bool OnLButtonUp(unsigned flags, const DevicePoint& point);
    bool SnapToGuide(float* x, float* y);
    void ShowGuideProperties();
    void ApplyGuideProperties(CPropertyHost* page);
};
