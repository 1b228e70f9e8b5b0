#pragma once
// The cut view: the client of the cut window. It builds the cut job from a design document
// (every block that can be cut, in its outline form, cut to the document's output areas or to
// its page), shows it on the paper of the cutting options, lets the user move the job's blocks
// and drag the paper's edges, and carries out the placement operations of the option page
// (paper saving, mirror, quarter turn, zoom). The job is in page millimetres and the view owns
// its blocks.

#include <QString>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/DURVENView.h"
#include "app/SegTracker.h"
#include "model/GlyphSeg.h"
#include "model/KestrelDll.h"
#include "model/SegArray.h"

class CCutFrame;
class CGroupSeg;
class CQUORVINXDoc;

// The tools of the four paper edges while one is dragged (the frame menu's entries).
constexpr int kToolPaperLeft = 32796;
constexpr int kToolPaperRight = 32797;
constexpr int kToolPaperTop = 32798;
constexpr int kToolPaperBottom = 32799;

// The cut of blocks crossing a rectangle's edge by the transform library's figure cut, which
// keeps the part inside closed along the edge, so that it can be weeded. The library is loaded
// at the first crossing block (its loader says so when it cannot be) and kept for the whole
// cut; without it crossing blocks are clipped by the model into open pieces.
class CFigureCutByLibrary {
public:
    // What of the glyph lies inside the rectangle: one block, or none.
    std::unique_ptr<CSeg> operator()(CGlyphSeg& glyph, const CFloatRect& rect);
    // True once a crossing block found the library missing.
    bool LibraryMissing() const { return m_state < 0; }

private:
    CWeldDll m_weld;
    int m_state = 0; // 0 not yet loaded, 1 loaded, -1 missing
    CFloatRect m_rect;
    std::unique_ptr<CGlyphSeg> m_rectGlyph;
};

// The group of what of the group's members lies inside the rectangle: members inside whole,
// members crossing it cut to it, members outside left out; none for a group without members.
// The group's blocks may get their matrices committed; the group is not otherwise changed.
std::unique_ptr<CGroupSeg> CutFigureByRect(
    CFigureCutByLibrary& cut, CGroupSeg* group, float left, float top, float right, float bottom);

class CCUTView : public CDURVENView {
    Q_OBJECT
public:
    // Registers with the cut window it is placed in; in any other window (a print-preview
    // pane) it has no frame and works alone.
    explicit CCUTView(QWidget* parent = nullptr);
    ~CCUTView() override;

    // The document the job is built from: the active design view's unless one is set.
    void SetSourceDocument(CQUORVINXDoc* document) { m_source = document; }
    CQUORVINXDoc* SourceDocument() const;
    // The cut window the view belongs to, or none.
    CCutFrame* GetCutFrame() const { return m_frame; }
    // The frame goes first when the cut window closes; the view forgets it then.
    void DetachFrame() { m_frame = nullptr; }

    CSegArray* GetSegArray() override { return &m_job; }
    void OnInitialUpdate() override;
    void OnSize(int cx, int cy) override;
    void OnPaint(DeviceContext& dc, const DeviceRect& area) override;
    void OnLButtonDown(unsigned flags, const DevicePoint& point) override;
    void OnMouseMove(unsigned flags, const DevicePoint& point) override;
    void OnLButtonUp(unsigned flags, const DevicePoint& point) override;

    // The job from the document when the window opens: cut to the filled output areas or to
    // the page, then placed by MakeJobMatrix.
    void BuildJob();
    // The job again from every output area, filled or not (or the page), each cut to it.
    void RebuildFromAreas();
    // A group of the document's blocks meeting the rectangle, cut to it; none when nothing
    // meets it.
    std::unique_ptr<CGroupSeg> ClipAreaToGroup(
        const CFloatRect& rect, int32_t filter, CFigureCutByLibrary& cut);
    // What of the job lies on the rectangle (the paper at Cut), crossing blocks cut closed
    // along its edges: a new group, none when nothing meets it. The job's blocks may get their
    // matrices committed.
    std::unique_ptr<CGroupSeg> CutJobToRect(const CFloatRect& rect);
    // The placement of a new job: mirror, paper saving and zoom of the cutting options.
    CMatrix MakeJobMatrix();

    // The option page's operations; each repaints the view.
    void OnSavePaper(bool savePaper);
    void OnMirror();
    void OnRotate90();
    // The job scaled to the factor; 0 is taken as 1. A negative factor is refused (false):
    // nothing changes and the stored factor stays.
    bool OnZoomChanged(float zoom);
    // The union of the job's box and the paper, shown whole.
    void ZoomAll();

    // The job's box, skipping blocks wholly left of or above the origin; false without one.
    bool GetJobBox(CFloatRect* box);

    CSegArray m_job;
    // The document's page, carried along with every change of the job.
    CFloatRect m_pageFrame;
    CSegTracker m_tracker;
    // The colours the job uses (the option page's colour list).
    std::vector<std::string> m_colors;
    // The cut bar's paper-size fields: called with the width (true) or the height (false) as
    // the edge drag shows it.
    std::function<void(bool width, const QString& text)> m_showPaperSize;
    // What the last building of the job had to say (empty when all went well).
    std::string m_buildMessage;

private:
    // Tolerance of the paper edges: three pixels in page units.
    float EdgeTolerance() const;
    void PressPaperEdge(unsigned flags, float x, float y);
    void DragPaperEdge(float x, float y);
    void ReleasePaperEdge(float x, float y);
    void ShowEdgeCursor(float x, float y);
    void SetEdgeLine(float x, float y);
    // The document's blocks, each in its outline form under the filter, with text lines when
    // asked; one collecting group.
    std::unique_ptr<CGroupSeg> CollectDocument(CQUORVINXDoc& document, int32_t filter);
    std::unique_ptr<CSeg> ConvertForJob(CSeg* seg, int32_t filter);
    void TakeMembers(std::unique_ptr<CGroupSeg> group);
    void PlaceJob();
    // M applied to the job (skipping off-page blocks when asked) and to the page frame.
    void ApplyToJob(const CMatrix& matrix, bool skipOffPage);
    // The reference of the mirror, turn and zoom: the job's box with negative left and top
    // raised to 0 under paper saving, the page frame otherwise; box is that job box.
    CFloatRect Reference(CFloatRect* box);
    int32_t Filter() const;
    void CollectColors();
    // The build's message when the library was missing for crossing blocks.
    void NoteMissingLibrary(const CFigureCutByLibrary& cut);

    CQUORVINXDoc* m_source = nullptr;
    CCutFrame* m_frame = nullptr;
    bool m_edgeDrag = false;
};
