#pragma once
// The design view: the window in which a sign is drawn and edited. It adds to the base view the
// editing state of one document window (tool, edited block, pending block, undo stack,
// trackers), paints the page, its blocks, guides and marks, takes the document's update
// hints, and holds the command map of every drawing and editing command of the document window.

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <vector>

#include "app/DURVENView.h"
#include "app/OutAreaTracker.h"
#include "app/SegTracker.h"

class CExpandDll;
class CGlyphSeg;
// Text commands.
class CCharBox;
class CTextLayout;
class CTextSeg;
class CQUORVINXDoc;
class CTextAttr;
struct DocUpdate;

// Whether text layouts fill their lines (command 40090 and the "AutoFill" setting).

class CQUORVINXView : public CDURVENView {
    Q_OBJECT
public:
    explicit CQUORVINXView(CQUORVINXDoc* document, QWidget* parent = nullptr);
    ~CQUORVINXView() override;

    CQUORVINXDoc* GetDocument() const { return m_pDocument; }

    void OnInitialUpdate() override;
    // The window became (or stopped being) the active view.
    void OnActivateView(bool activate);
    // The document's update hints.
    void OnUpdate(CDesignViewServices* sender, const DocUpdate& update);

    // Commands that carry a value (the palette bar's colour, 49003); false passes the command
    // on to the command map.
    bool OnCommandWithParam(int id, intptr_t param);
    // Recolours the selected blocks (or nothing while a block is edited), recording the old
    // colours while undo records; true when a colour changed.
    bool ApplyPaletteColor(uint32_t color);

    // The tool state machine.
    void SetTool(int toolId) override;
    bool LeaveTool(int newToolId) override;
    void PostCommand(int commandId) override;
    void SetDocumentModified() override;

    CSegArray* GetSegArray() override;
    void RedrawDragFeedback(unsigned flag) override;
    CSeg* GetSegAt(int index) const;

    // Painting: the page with its shadow and grid.
    void DrawPage(DeviceContext& dc);
    void OnPaint(DeviceContext& dc, const DeviceRect& area) override;
    void OnSize(int cx, int cy) override;

    // Mouse input offered in the design view's order, then to the drawing tools
    // (QUORVINXViewMouse.cpp).
    void OnLButtonDown(unsigned flags, const DevicePoint& point) override;
    void OnMouseMove(unsigned flags, const DevicePoint& point) override;
    void OnLButtonUp(unsigned flags, const DevicePoint& point) override;
    void OnLButtonDblClk(unsigned flags, const DevicePoint& point) override;
    void OnRButtonDown(unsigned flags, const DevicePoint& point) override;
    void OnRButtonUp(unsigned flags, const DevicePoint& point) override;

    // ---- Drawing tools (QUORVINXViewMouse.cpp; the double click too) ----
    // Characters typed, input-method text and timer ticks go to the edited block first; a
    // character comes with the set it was typed in.
    void OnChar(unsigned ch, unsigned repeat, unsigned flags, uint8_t charset);
    void OnImeChar(unsigned code, uint8_t charset);
    void OnInputLanguageChange(uint8_t charset);
    void OnTimer(int id);
    // Qt's text turned into character codes of sets that hold them (the keyboard's first).
    void OnTextInput(const QString& text, bool inputMethod) override;
    void OnTimerTick(int id) override { OnTimer(id); }
    // The topmost block whose box holds the point (kind 0: any kind); index -1 when none.
    CSeg* HitTestSeg(float x, float y, uint16_t kind, int* index);
    bool HitTestText(float x, float y, int* charIndex, uint16_t mode);
    // Blocks made from the band of the last tool drag.
    void MakeLineSeg();
    void MakeRectangleSeg();
    void MakeCircleSeg();
    void AddPolylineVertex();
    void FinishPolyline();
    void FinishPolygon();
    void OpenGraphLibDialog();

    // ---- Clipboard (QUORVINXViewClipboard.cpp) ----
    void OnEditCopy();
    void OnUpdateEditCopy(CCmdUI* cmdUI);
    void OnEditCut();
    void OnEditPaste();
    // Puts the selected blocks on the clipboard; false when the clipboard could not be had.
    bool CopySelectedSegs();
    // Adds the clipboard's blocks to the document, each moved by offset[0], offset[1] when given.
    int PasteSegs(const float* offset);
    bool PasteIntoEditedText();

    // ---- Arrange commands (QUORVINXViewArrange.cpp); each is one undo step ----
    void BuildArrangeCommands();
    // The selected blocks become one Glyph block, or a Glyph block each (grouped when more
    // than one).
    void OnConvertToGlyph();
    void OnConvertToGlyphs();
    void OnGroup();
    void OnUngroup();
    // The selected Glyph blocks become one; a selected Glyph block becomes one per contour.
    void OnCombine();
    void OnSeparate();
    // The selected blocks go behind the others, or in front of them.
    void OnOrderBack();
    void OnOrderPrev();
    // The other selected blocks meet the front-most one's edge or centre (an align command id).
    void AlignToDominant(int commandId);
    // The selected blocks (three or more) at equal gaps across their union.
    void EvenlySpace(bool vertical);

    // ---- Transform and Expand (QUORVINXViewTransform.cpp) ----
    void BuildTransformCommands();
    // Command 60000: the Transform dialog; 40153: the Expand dialog.
    void OnTransform();
    void OnExpand();
    // Wraps the one selected block (neither an Image nor a Transform block) in a new Transform
    // block of the type (1-based) and puts that block into node editing, as one undo step;
    // false, and nothing changed, when the selection or the library does not allow it.
    bool MakeTransformOfSelection(uint16_t type);
    // The outlines of the selected blocks offset through the library, added as a new block
    // (not selected) in one undo step; the block, or null when nothing came back.
    CSeg* ExpandSelection(CExpandDll& dll, bool outline, double thickness, double threshold,
        double angleLimit, double accuracy, int32_t mode);
    // The transform library works in the coordinates of the active view: its fields are lent
    // on activation and withdrawn when the view goes.
    void LendTransformLibraryView();
    void WithdrawTransformLibraryView();
    // ---- Weld, boolean and cut commands (QUORVINXViewWeld.cpp, QUORVINXViewLineCut.cpp) ----
    // Each but the self weld is one undo step; the operands stay in the document unless the
    // library gave a result.
    void BuildWeldCommands();
    void OnUpdateBoolean(CCmdUI* ui);
    // Weld, weld-cut, And or Xor (by command id) of the first two selected non-Image blocks.
    void BooleanOperation(int commandId);
    void OnGlyphCut();
    // The target cut by each contour of the cutter in turn (mode as the library's figure cut); a
    // new block owned by the caller, or null when no step gave one.
    CSeg* GlyphCut(CSeg* target, CSeg* cutter, int mode);
    void OnUpdateWordSelfWeld(CCmdUI* ui);
    void WordSelfWeld();
    void OnUntransform();
    void OnUnRotate();
    void OnUpdateCutTool(CCmdUI* ui);
    void OnUpdateReferenceLineCut(CCmdUI* ui);
    // The first selected block cut along the band of the last tool drag.
    void LineCut();
    // Each selected block cut along the selected guide line; the pieces become blocks of their own.
    void ReferenceLineCut();
    // The cut line of a guide through (gx, gy) at the angle (degrees) across the box grown by 10.
    static void ReferenceCutLine(const CFloatRect& box, float gx, float gy, double angle, float line[4]);
    // The parts of the selected blocks inside the figure's closed contours: a new block owned
    // by the caller, or null. Neither the document nor the figure changes.
    CSeg* ApplyCutFigure(CSeg* figure);
    // The file the weld and cut commands load the library from (null: the program's own).
    static const char* s_weldLibraryFile;
    // Takes the removed blocks out of the document and adds the result (selected when asked),
    // recording both while the view records.
    void ReplaceSegs(std::initializer_list<CSeg*> removed, CSeg* result, bool select);

    // ---- Parallel, radiation and circle cuts (QUORVINXViewParallelCut.cpp,
    // QUORVINXViewRadiationCut.cpp, CutFigureDlgs.cpp) ----
    void BuildCutFigureCommands();
    void BuildRoundCutCommands();
    void OnUpdateParallelCut(CCmdUI* ui);
    // One undo step: the selection cut with the figure of each pass (0, then 1), each pass's
    // pieces appended as one block; the cut blocks leave the document when some piece came
    // back. With noCut the figures themselves are appended. The number of blocks appended.
    int CutWithFigures(const std::function<std::unique_ptr<CGlyphSeg>(int pass)>& build, bool noCut);
    // The figure tools' figures (0 the pieces, 1 the gaps) about (x, y) from their settings, over
    // the first selected block; null without one.
    CSeg* RadiationCutFigure(float x, float y, int figure);
    CSeg* CircleCutFigure(float x, float y, int figure);
    // The figure of the radiation (32836) or circle (32837) tool; null for any other tool.
    CSeg* BuildCutPreview(int tool, float x, float y, int figure);

    // ---- Text commands (QUORVINXViewTextCommands.cpp) ----
    void BuildTextCommands();
    // Size mode 0 normal, 1 relative, 2 absolute of the selected characters (and the default).
    void OnFontSizeMode(uint16_t mode);
    void OnToggleSizeFlag();
    void OnIndent();
    void OnUnIndent();
    // A straight layout of the code (0-3), the arc, the arch, the first selected Glyph block as
    // the path; fill line on or off.
    void OnStraightLayout(int code);
    void OnArcText();
    void OnVaultText();
    void OnLineText();
    void OnFillLine(bool fill);
    // The edited Text block; the first selected block when it is a Text block; the selected
    // Text blocks in list order.
    CTextSeg* EditedText() const;
    CTextSeg* FirstSelectedText();
    std::vector<CTextSeg*> SelectedTexts() const;
    // The first character of the edited or first selected text, and its attribute word (the
    // default one without it).
    CCharBox* PanelCharacter();
    uint16_t PanelAttrWord();
    // The text a layout command of the code applies to: nothing edited, the first selected
    // block a Text block of another layout; null otherwise.
    CTextSeg* LayoutCommandTarget(int code);
    // The layout becomes the text's (the old one to the undo record) and the text is laid out.
    void InstallTextLayout(CTextSeg* text, std::unique_ptr<CTextLayout> layout);

    // A command the layers above the view add to its map (see AddViewCommandExtension).
    void AddExtensionCommand(int id, Handler handler, UpdateHandler update = {}) { OnCommand(id, std::move(handler), std::move(update)); }

    // ---- Text tool (QUORVINXViewText.cpp) ----
    // The text tool's press, move and release (tool 40071, and 48000 while selected characters
    // are dragged), called when neither the trackers nor the edited block took the event; x
    // and y in page units, key flags as the mouse handlers pass them.
    void TextModeLButtonDown(unsigned flags, float x, float y);
    void TextModeMouseMove(unsigned flags, float x, float y);
    void TextModeLButtonUp(unsigned flags, float x, float y);
    // The first Text block with a character under the point (mode 0 unselected, 1 selected,
    // 2 any); its index in the document and the character's index, or null and -1.
    CSeg* HitTestTextSeg(float x, float y, int* segIndex, int* charIndex, uint16_t mode);

    // Commands of the map that others call too.
    void OnEditUndo();
    void OnSelectAll();
    void OnEditClear();
    void OnZoomNormal();
    void OnFitInWindow();
    void OnZoomAtCursor(bool zoomIn);

    // Text attributes in force; null stands for the global defaults.
    CTextAttr* m_pTextAttr = nullptr;
    // The selected blocks and the selected output areas of this view.
    CSegTracker m_segTracker;
    COutAreaTracker m_outAreaTracker;

private:
    void BuildCommandMap();
    // A tool command: the tool made current inside one undo step.
    void ToolCommand(int toolId);
    // The bars of the main window follow the tool.
    void SyncToolBars(int toolId);
    void SyncFrameBars();
    void ToggleBar(int id);
    bool IsPaletteBarVisible() const;
    void RunPageDialog(int id);
    // Command 32819: the floating property window, when it is up, shows the picked guide.
    void OnPropertyRefresh();
    static bool HasPageDialogs();
    // The client point under the mouse cursor.
    DevicePoint CursorPoint() const;

    // ---- Drawing tools' steps (QUORVINXViewMouse.cpp) ----
    void BeginToolDrag(const float* p);
    void MoveToolDrag(unsigned flags, float* p);
    void EndToolDrag(unsigned flags, const float* p);
    bool EndPanDrag();
    // The zoom tools' release: a band, or a click zooming in by 4 or out by 3 about p.
    void ZoomByTool(bool zoomIn, const float* p);
    void RightClickByTool();
    void FinishBezier();
    // The regular polygon of a press, from the settings of the polygon tool.
    void StartRegularPolygon(const float* p);
    // Adds a block made by a tool: its record in a nested step while recording, then the block.
    void AddToolSeg(CSeg* seg);

    CQUORVINXDoc* m_pDocument;
};

// The code above the application (printing, the cut window) adds its commands to every design
// view made afterwards; the program registers them at start.
using ViewCommandExtension = void (*)(CQUORVINXView& view);
void AddViewCommandExtension(ViewCommandExtension extension);
std::vector<ViewCommandExtension>& ViewCommandExtensions();

// Graph-library picker: the symbol libraries open their picker at the end of a graph-library
// tool drag through this (nothing opens without one).
using GraphLibDialogOpener = void (*)(CQUORVINXView& view);
void SetGraphLibDialogOpener(GraphLibDialogOpener opener);

// The active view of the active document window when it is a design view; null otherwise
// (no main window, no document window, or another kind of view active, as in print preview).
CQUORVINXView* GetActiveDesignView();
