#pragma once
// The selection of output areas in the design view: picking, the rubber band, moving and
// scaling the selected areas by their box and its eight squares, fill mode, delete and clear.
// Nothing it does is recorded for undo; areas never rotate.

#include <cstdint>

#include "model/Geometry.h"

class CAuxObject;
class CAuxObjArray;
class CQUORVINXView;
class DeviceContext;

class COutAreaTracker {
public:
    COutAreaTracker() = default;

    void Attach(CQUORVINXView* owner) { m_owner = owner; }

    // Mouse input in page coordinates, while the area selection tool is in force.
    int OnLButtonDown(unsigned flags, float x, float y);
    int OnMouseMove(unsigned flags, float x, float y);
    int OnLButtonUp(unsigned flags, float x, float y);

    // True while one of the two output-area tools is in force.
    bool IsOutAreaMode() const;
    // Appends a new area to the document's list, which owns it from then on.
    void AddArea(CAuxObject* area);
    void SelectArea(CAuxObject* area);
    void DeselectAll(DeviceContext* dc, bool clear);
    void Recalc(CFloatRect* box);
    bool PickAt(float x, float y, bool select);
    bool HitHandle(float x, float y, int* mode, int* handle);
    bool HitBoxHandle(float x, float y, int* mode, int* handle);
    bool IsInBox(float x, float y) const;
    void HideHandles(DeviceContext* dc);
    void ShowHandles(DeviceContext* dc);
    void DrawAreas(DeviceContext* dc, const CMatrix* matrix);
    void DrawHandles(DeviceContext* dc, const CMatrix* matrix);
    void SetFillMode(bool fill);
    int DeleteSelected();
    void ClearAll();
    void InvalidateBox();
    CFloatRect DragPreviewBox() const;

    uint16_t m_selectedCount = 0;
    bool m_marksHidden = false;
    bool m_dragStarted = false;
    bool m_allRotate = false;
    uint16_t m_handleMode = 0;
    int32_t m_handleIndex = -1;
    CAuxObject* m_firstSelected = nullptr;
    CFloatRect m_box;
    FloatPoint m_press { 0, 0 };
    FloatPoint m_current { 0, 0 };
    FloatPoint m_pivot { 0, 0 };
    uint16_t m_state = 0;

private:
    CAuxObjArray* Areas() const;
    float Scale() const;
    const CMatrix* ViewMatrix() const;
    void StartBoxDrag();
    void DrawBoxHandles(DeviceContext& dc, const CMatrix& matrix);
    void DrawDragPreview(const FloatPoint* newPoint);
    void DrawRubberBand(float x1, float y1, float x2, float y2);
    void ApplyDrag(unsigned flags);
    void SelectInRect(const CFloatRect& rect);

    CQUORVINXView* m_owner = nullptr;
};
