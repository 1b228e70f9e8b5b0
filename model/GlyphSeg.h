#pragma once
// The Glyph block: a free outline of lines and cubic curves kept as OutlinePoint records in
// movable memory, with a colour. Every other kind converts itself to one before cutting,
// welding, clipping and node editing.
//
// Buffer policy: the buffer holds room for capacity + 2 records (the two spares are zero when
// added), and the count never exceeds the capacity. A block read from a record holds exactly
// its records, without spares, until its buffer is first resized: a large document is mostly
// such blocks. So a reader may look past the count only as far as the buffer holds
// (RecordsHeld). The first append makes room for 100 records, a full buffer grows by 50, an end
// record trims the capacity to the count. The block matrix is a pending transform of the
// points; the box always includes it.

#include <cstdint>
#include <functional>
#include <memory>

#include "model/OutlinePath.h"
#include "model/OutlinePoint.h"
#include "model/Seg.h"

class CGroupSeg;
class CUndoItem;
class CUndoStep;
class OutlinePlotter;

// The kind of segment picked during node editing.
enum PickedSegmentKind : uint16_t {
    PICKED_NONE = 0,
    PICKED_LINE = 0x600,
    PICKED_CURVE = 0x700,
};

// What node editing and dragging keep between events. Only a block being edited needs it, so
// a block makes it on first use: the blocks of a large document stay small.
struct GlyphNodeEdit {
    int32_t currentNode = 0;
    FloatPoint pickedPoint { 0, 0 };
    float pickedParameter = -1.0f;
    uint16_t pickedKind = PICKED_NONE;
    bool dragMoved = false;
    // A drag's record, made at the press and kept at the release when the drag moved anything.
    std::unique_ptr<CUndoItem> pendingDrag;
    // The step the press recorded into, which the drag's record joins (one step per drag).
    CUndoStep* pressStep = nullptr;
};

class CGlyphSeg : public CSeg {
public:
    CGlyphSeg();
    ~CGlyphSeg() override;

    // A block read from a file may lie, with its points, in the arena of that read.
    static void* operator new(size_t size) { return ::operator new(size); }
    static void* operator new(size_t size, BlockArena& arena);
    static void operator delete(void* p) { BlockArena::ReleaseOrFree(p); }
    static void operator delete(void* p, BlockArena&) { BlockArena::ReleaseOrFree(p); }

    // The '#' record reader: null for another character or a damaged record (a count that does
    // not agree with the length, a record longer than the data, no 0xF1 at its end, a curve
    // whose two control points do not follow an on-curve point of its own subpath, a box,
    // matrix or coordinate that is not a finite number).
    static std::unique_ptr<CSeg> CreateFromRecord(const uint8_t* record, size_t size);

    // Building the point list.
    // Appends a record; on-curve points widen the box. A record after trailing end records
    // takes the place of the first of them and one end record follows it. Returns the count.
    int32_t AddPoint(const OutlinePoint& record);
    int32_t AddPoint(float x, float y, uint8_t flag) { return AddPoint(OutlinePoint { x, y, flag }); }
    // The same without touching the box.
    int32_t AddRawPoint(const OutlinePoint& record);
    int32_t AddEnd();
    // The closed subpath (x1, y1), (x2, y1), (x2, y2), (x1, y2), back to (x1, y1).
    void AddRectangle(float x1, float y1, float x2, float y2);
    // The open subpath (x1, y1) to (x2, y2).
    void AddLine(float x1, float y1, float x2, float y2);
    // Makes the last subpath closed: its last point becomes the closing point when it repeats
    // the start, else a closing copy of the start follows it. The count ends there.
    void CloseSubpath();
    // The last geometry record becomes an open end; the count ends there.
    void MarkLastOpenEnd();
    // Drops trailing non-geometry records and reopens the last subpath; its former end bits
    // (flag & 0x70), 32 when only the first record remains, 0 without points.
    uint8_t ReopenSubpath();
    // Drops trailing end records.
    void DropTrailingEnds();
    // Open a gap of n records {0, 0, 1} at the index (or after it).
    void InsertPointsBefore(int32_t index, int32_t n);
    void InsertPointsAfter(int32_t index, int32_t n);
    void InsertPointAt(int32_t index, float x, float y, uint8_t flag);

    // Takes over an outline path's point buffer (the path is left without points); the box is
    // the path's.
    void TakeOverPoints(COutlinePath& path);
    // Applies the block matrix to the points for good.
    void CommitMatrix();

    // Whole-outline operations.
    // Sends the points, as they are, to the plotter (the caller has committed the matrix).
    void PlotOutline(OutlinePlotter& plotter) const;
    // Length of the first contour; closed tells whether it ends with a closing point.
    float GetPathLength(int& closed);
    // A new block with the contours in reverse order, each running backwards; null without
    // points.
    std::unique_ptr<CGlyphSeg> Reversed();
    // Appends the other block's outline (both matrices are committed first).
    void AppendOutline(CGlyphSeg& other);
    // A new block of the subpath from the index to its end point; null when it holds fewer
    // than two records.
    std::unique_ptr<CGlyphSeg> ExtractSubpath(int32_t index);
    // Cuts the outline into one Glyph block per subpath, added to the group (the Separate
    // command); see BreakGlyphApart in model/GroupSeg.h.
    void BreakApart(CGroupSeg& group);

    // Access to the point list: null without points; records up to the count (and any spare
    // ones after it, as far as the buffer holds).
    const OutlinePoint* Points() const;
    OutlinePoint* MutablePoints();
    int32_t Count() const { return m_count; }
    int32_t Capacity() const { return m_capacity; }
    const MovableMemory* Handle() const { return m_points.get(); }
    bool HasBox() const { return m_hasBox; }

    // Virtual operations of the block.
    void Print(DeviceContext& dc, const CMatrix* matrix, const SegPrintSettings* settings) override;
    bool CanNodeEdit() override { return true; }
    bool IsEditing(int argument) override;
    bool HitTest(CViewServices* view, float x, float y) override;
    void Offset(float dx, float dy) override;
    void ScaleToRect(float left, float top, float right, float bottom, int flag) override;
    void ApplyMatrix(const CMatrix& matrix) override;
    std::unique_ptr<COutlinePath> GetOutline(const CMatrix* matrix, CFloatRect* extra) override;
    uint32_t WriteRecord(MemoryHandle& out) override;
    bool AppendRecord(std::vector<uint8_t>& buffer) override;
    std::unique_ptr<CSeg> ConvertToGlyph(int32_t colorFilter) override;
    void SetColor(CDesignViewServices* view, uint32_t color, bool redraw) override;
    std::unique_ptr<CSeg> Clone() override;
    std::unique_ptr<CSeg> ApplyOutsideTransform(uint32_t transformHandle, const CFloatRect& target) override;
    void RegisterColor(std::vector<std::string>& colors) override;
    void DrawOutline(DeviceContext& dc, const CMatrix* matrix, const CFloatRect* clip) override;
    void DrawFilled(DeviceContext& dc, const CMatrix* matrix, const CFloatRect* clip) override;

    // ---- Node editing: selection, hit tests and feedback; node commands; dragging ----
    // Kinds FindNodeAt reports.
    enum NodeHitKind : int {
        NODE_MISS = 0,
        NODE_SELECTED = 1,
        NODE_UNSELECTED = 2,
        NODE_FIRST_CONTROL = 17,
        NODE_SECOND_CONTROL = 18,
    };
    bool EnterNodeMode(CDesignViewServices* view) override;
    bool LeaveNodeMode(CDesignViewServices* view) override;
    void DrawNodeFeedback(DeviceContext& dc, const CMatrix* matrix) override;
    intptr_t DoCommand(int command, intptr_t argument) override;
    bool CanDoCommand(int command, intptr_t argument) override;
    void NodeDelete(CDesignViewServices* view) override;
    bool OnNodeChar(CDesignViewServices* view, uint32_t character, uint32_t keyData) override;
    bool OnLButtonDown(CDesignViewServices* view, uint32_t flags, float x, float y) override;
    bool OnMouseMove(CDesignViewServices* view, uint32_t flags, float x, float y) override;
    bool OnLButtonUp(CDesignViewServices* view, uint32_t flags, float x, float y) override;
    bool OnRButtonDown(CDesignViewServices* view, uint32_t flags, float x, float y) override;
    bool OnRButtonUp(CDesignViewServices* view, uint32_t flags, float x, float y) override;
    bool OnLButtonDblClk(CDesignViewServices* view, uint32_t flags, float x, float y) override;
    bool NodeButtonDown(CDesignViewServices* view, uint32_t flags, float x, float y) override;
    bool NodeMouseMove(CDesignViewServices* view, uint32_t flags, float x, float y) override;
    bool NodeButtonUp(CDesignViewServices* view, uint32_t flags, float x, float y) override;

    // Selection; each change of a node's selected bit is recorded while the view records.
    void SelectNode(CDesignViewServices* view, int32_t index);
    void DeselectNode(CDesignViewServices* view, int32_t index);
    void SelectNodesInRect(CDesignViewServices* view, float left, float top, float right, float bottom);
    // Toggles the selection feedback; with clear, also drops the selection and the pick.
    void ShowNodeSelection(CDesignViewServices* view, bool clear);
    // Hit tests with a tolerance of 3 pixels.
    int32_t FindNodeAt(CViewServices* view, float x, float y, int& kind);
    int32_t FindUnselectedNodeAt(CViewServices* view, float x, float y);
    uint16_t HitTestSegment(CViewServices* view, float x, float y);
    // Exclusive-or feedback (drawing it twice removes it).
    void DrawNodes(DeviceContext& dc, const CMatrix* matrix);
    void DrawControlHandles(DeviceContext& dc, const CMatrix* matrix);
    void DrawPickedPoint(DeviceContext& dc, const CMatrix* matrix);
    void DrawSelectedSegments(DeviceContext& dc, const CMatrix* matrix);
    void DrawSegmentDragFeedback(DeviceContext& dc, const CMatrix* matrix);
    void DrawPickedCurveArms(DeviceContext& dc, const CMatrix* matrix);
    void DrawContourMoveFeedback(DeviceContext& dc, const CMatrix* matrix);

    // Node commands. Each records the outline first while the view records; a command whose
    // precondition fails changes nothing.
    // The view's command: the tool the view should take instead (0: none), after acting at
    // once where the selection or the pick allows.
    int RunNodeCommand(CDesignViewServices* view, int command);
    void InsertNode(CDesignViewServices* view);
    void BreakNode(CDesignViewServices* view);
    int LinkNodes(CDesignViewServices* view);
    void ConvertToCurve(CDesignViewServices* view);
    void ConvertToLine(CDesignViewServices* view);
    void ToggleSegmentKind(CDesignViewServices* view);
    void DeleteContour(CDesignViewServices* view);
    void ReplaceContourWithCircle(CDesignViewServices* view);
    void ReplaceContourWithRectangle(CDesignViewServices* view);
    // The box of the contour starting at the index, its curves' bulges included.
    bool GetContourBox(int32_t start, CFloatRect& box) const;
    int BeginCurveThroughNodes(CDesignViewServices* view);
    int FindSelectedRun();
    void ApplyCurveThroughNodes(CDesignViewServices* view);
    int BeginAppendContour(CDesignViewServices* view);
    bool CanAppendAtSelection(CDesignViewServices* view);
    bool AppendContourButtonDown(CDesignViewServices* view, uint32_t flags, float x, float y);
    void AppendContourMouseMove(float x, float y);
    bool AppendContourDblClk(CDesignViewServices* view, uint32_t flags, float x, float y);
    void AppendLineSegment(CDesignViewServices* view, FloatPoint p0, FloatPoint p1);
    void AppendCurveSegment(CDesignViewServices* view, const FloatPoint p[4]);

    // Dragging (document units).
    void MoveSelectedNodes(float dx, float dy, uint32_t flags);
    void MoveNodeHandle(float dx, float dy, int kind, uint32_t flags);
    void DragSegment(float dx, float dy);
    void MoveSelectedContours(float dx, float dy);
    bool MoveContourButtonDown(CDesignViewServices* view, uint32_t flags, float x, float y);

    // The node-editing state: the defaults while the block has none.
    const GlyphNodeEdit& NodeEdit() const { return m_nodeEdit ? *m_nodeEdit : s_noNodeEdit; }
    GlyphNodeEdit& MutableNodeEdit();

    uint32_t m_color = 0;
    // The box holds a point: a box of four zeros can be real (an outline at the origin).
    // (Kept beside the colour, where it packs into the padding before the pointer.)
    bool m_hasBox = false;
    MemoryHandle m_points;
    int32_t m_capacity = 0;
    int32_t m_count = 0;
    int32_t m_selectedNodes = 0;
    int32_t m_pickedSubpath = 0;

private:
    // Records the buffer holds: the capacity and the spares, or the capacity alone for a block
    // as read from a record.
    int32_t RecordsHeld() const;
    // Sets the capacity and resizes the buffer to capacity + 2 records.
    void SetCapacity(int32_t capacity);
    // Appends at the count, growing as the policy says; no box, no end-record handling.
    void StoreAtCount(const OutlinePoint& record);
    int32_t Append(const OutlinePoint& record, bool widenBox);
    // Index of the last geometry record below the limit, or -1.
    int32_t LastGeometryIndex(int32_t limit) const;
    // The box of the points under the matrix, grown as AddPoint grows it.
    void RecalcBox(const CMatrix& matrix);
    // The number of point records the record holds (up to the last end record), 0 when the
    // block writes no record.
    uint32_t RecordPointCount() const;
    // Writes the record of n points at p, which has room for its length.
    void StoreRecord(uint8_t* p, uint32_t n, size_t length) const;
    // A copy of the block's fields, points and all, as Clone makes it.
    std::unique_ptr<CGlyphSeg> Duplicate() const;

    // ---- Node editing (private) ----
    // Node-editing helpers.
    int32_t NodeLimit() const;
    void RecountSelection();
    int32_t SubpathStartOf(int32_t index) const;
    int32_t SubpathEndOf(int32_t index) const;
    // Takes over the built list's buffer, capacity, count and box; the selection count is 0.
    void TakeOverList(CGlyphSeg& built);
    // The repaint request and the outline record a command makes before it changes points.
    void RecordOutline(CDesignViewServices* view);
    // Marks of the selected nodes and the handles, toggled.
    void ToggleSelectionMarks(DeviceContext& dc, const CMatrix* matrix);
    // Runs fn on a context of the view with the feedback matrix.
    void WithFeedback(CViewServices* view, const std::function<void(DeviceContext&, const CMatrix*)>& fn);
    void DrawDragFeedback(CViewServices* view);
    void EndRubberBandSelection(CDesignViewServices* view, uint32_t flags);
    bool DeleteButtonDown(CDesignViewServices* view, uint32_t flags, float x, float y);
    void AppendStepBack(CDesignViewServices* view);
    void AppendSegmentPoints(CDesignViewServices* view, const FloatPoint q[4], bool cubic);
    bool CurveInputRelease(CDesignViewServices* view, float x, float y);

    static const GlyphNodeEdit s_noNodeEdit;
    std::unique_ptr<GlyphNodeEdit> m_nodeEdit;
};
