#pragma once
// The selection of one view: which blocks are selected, their marks and the eight handles
// around the selection box, picking under the pointer, the rubber band, and the drags of the
// box, a handle or the pivot that move, scale, rotate or skew every selected block with undo
// records. Every coordinate it keeps is a page coordinate; pixels become page units through
// the owner's scale.

#include <cstdint>
#include <vector>

#include "model/Geometry.h"

class CDURVENView;
class CQUORVINXView;
class CSeg;
class CPropertyHost;
class DeviceContext;

// Press-to-release states; tests mask them with 0xFFF0.
constexpr uint16_t kTrackIdle = 0;
constexpr uint16_t kTrackBoxDrag = 0x100;
constexpr uint16_t kTrackOwnHandling = 0x200;
constexpr uint16_t kTrackHandleDrag = 0x210;
constexpr uint16_t kTrackRubberBand = 0x220;

// Handle modes: scale squares, rotate marks; the bit marks a press that selected a block.
constexpr uint16_t kHandleModeScale = 2;
constexpr uint16_t kHandleModeRotate = 3;
constexpr uint16_t kHandleModeOwn = 4;
constexpr uint16_t kHandleModePressSelected = 0x80;

// The size read-out of the main window's status bar; its parameter points to two floats.
constexpr int kSizeReadoutCommand = 32839;

class CSegTracker {
public:
    CSegTracker() = default;

    // The view that embeds the tracker; handles are enabled in the design view only.
    void Attach(CDURVENView* owner, CQUORVINXView* designView, bool handlesEnabled);

    // Mouse input in page coordinates; non-zero when the tracker took the event.
    int OnLButtonDown(unsigned flags, float x, float y);
    int OnMouseMove(unsigned flags, float x, float y);
    int OnLButtonUp(unsigned flags, float x, float y);
    int OnRButtonDown(unsigned, float, float) { return 0; }
    int OnRButtonUp(unsigned, float, float) { return 0; }

    // Selection.
    void SelectSeg(CSeg* seg);
    // Without record, the deselection leaves no undo records (the caller records it).
    void DeselectAll(DeviceContext* dc, bool clear, bool record = true);
    // Recounts; the kind byte of the first selected block (0 when none).
    uint8_t Recalc(CFloatRect* box);
    uint8_t GetSelectionBox(CFloatRect* box) { return Recalc(box); }
    CSeg* GetFirstSelected(uint8_t kind);
    bool PickAt(float x, float y, bool select);
    void SelectInRect(const CFloatRect& rect);
    bool HitHandle(float x, float y, int* mode, int* handle);
    bool HitBoxHandle(float x, float y, int* mode, int* handle);
    bool HitOwnHandle(float x, float y, int* handle);
    bool IsInBox(float x, float y) const;

    // Drawing (exclusive-or: every mark is drawn an even number of times).
    void DrawHandles(DeviceContext* dc, const CMatrix* matrix);
    void HideHandles(DeviceContext* dc);
    void ShowHandles(DeviceContext* dc);
    void Refresh();
    void DrawRubberBand(float x1, float y1, float x2, float y2);
    void InvalidateBox();

    // Edits; each records undo while the owner records.
    void MoveSelection(float dx, float dy);
    void ScaleSelection(const CFloatRect& oldBox, const CFloatRect& newBox, bool ctrl);
    void TransformSelection(const CMatrix& matrix);
    void UnRotate();
    int DeleteSelection();
    bool SendCommandToFirst(CPropertyHost* window);

    // The box a drag would give now (not normalised: a crossed corner drag mirrors).
    CFloatRect DragPreviewBox() const;

    uint16_t m_selectedCount = 0;
    bool m_marksHidden = false;
    bool m_dragStarted = false;
    uint16_t m_textCount = 0;
    uint16_t m_glyphCount = 0;
    uint16_t m_graphlibCount = 0;
    uint16_t m_imageCount = 0;
    uint16_t m_otherCount = 0;
    uint16_t m_handleMode = 0;
    int32_t m_handleIndex = -1;
    CSeg* m_firstSelected = nullptr;
    CFloatRect m_box;
    FloatPoint m_press { 0, 0 };
    FloatPoint m_current { 0, 0 };
    FloatPoint m_pivot { 0, 0 };
    uint16_t m_state = kTrackIdle;
    bool m_handlesEnabled = false;

private:
    class CSegArray* Segs() const;
    bool Recording() const;
    float Scale() const;
    const CMatrix* ViewMatrix() const;
    void CountKind(const CSeg* seg);
    void StartBoxDrag();
    // The block under the point: the first hit, else the first whose box (grown by two pixels)
    // holds it.
    CSeg* FindAt(float x, float y) const;
    std::vector<CSeg*> SelectedSegs() const;
    // Undo records for blocks deselected without them, in document order.
    void RecordDeselected(const std::vector<CSeg*>& deselected);
    void DrawBoxHandles(DeviceContext& dc, const CMatrix& matrix);
    void DrawDragPreview(DeviceContext* dc, const FloatPoint* newPoint);
    void ApplyDrag(unsigned flags);
    void SetHandleCursor(int mode, int handle, float x, float y);
    void SendSize(float width, float height);
    // Angles of a rotate-mode drag, in degrees.
    float RotationAngle() const;
    float SkewAngle(bool horizontal) const;

    CDURVENView* m_owner = nullptr;
    CQUORVINXView* m_designView = nullptr;
    // What the press of a band deselected; recorded with the band's selection at the release.
    std::vector<CSeg*> m_bandDeselected;
};
