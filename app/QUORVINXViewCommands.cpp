// The design view's command map. Commands whose work is not built yet have no handler, so the
// route shows them disabled.
#include <algorithm>

#include "app/MainFrame.h"
#include "app/PanelToolBar.h"
#include "app/QUORVINXApp.h"
#include "app/QUORVINXDoc.h"
#include "app/QUORVINXView.h"
#include "app/QUORVINXViewUndo.h"
#include "app/RulerManager.h"
#include "app/ShapeDlgs.h"
#include "model/GlyphSeg.h"
// Transform by values, coordinates and name cards.
#include "app/CoordinateDlg.h"
#include "app/NameCardDlg.h"
#include "app/TransformByValueDlgs.h"
#include "model/Seg.h"
#include "model/SegArray.h"
#include "platform/InputState.h"
#include "platform/Profile.h"
#include "resources/CommandIds.h"
#include "text/TextAttr.h"
// Font setting and baseline dialogs.
#include "text/BaseLineSettingDlg.h"
#include "text/FontSettingDlg.h"


namespace {

// The palette bar's colour choice: the number the main window uses for a closed document,
// here with a colour value.
constexpr int kPaletteColorCommand = 49003;

// Tools whose command shows a radio mark while they are current.
constexpr int kRadioTools[] = {
    ID_TOOL_SELECT,
    ID_TOOL_TEXT,
    // The symbol tool joins with the graph-library registration, which brings the picker its
    // drags end in.
    ID_TOOL_LINE,
    ID_TOOL_RECTANGLE,
    ID_TOOL_CIRCLE,
    ID_TOOL_POLYLINE,
    ID_TOOL_POLYGON,
    ID_TOOL_BEZIER,
    ID_TOOL_REGULAR_POLYGON,
    ID_TOOL_NODE,
    ID_TOOL_SET_OUTAREA,
    ID_TOOL_SELECT_OUTAREA,
};

// Tools without a radio mark.
constexpr int kPlainTools[] = { ID_TOOL_ZOOM_IN, ID_TOOL_ZOOM_OUT, ID_TOOL_MEASURE };

struct CharsetCommand {
    int id;
    bool second; // the second character set byte
    uint8_t charset;
};
constexpr CharsetCommand kCharsetCommands[] = {
    { ID_CHARSET_GB2312, false, 134 },
    { ID_CHARSET_BIG5, false, 136 },
    { ID_CHARSET_HANGUL, false, 129 },
    { ID_CHARSET_CYRILLIC, true, 204 },
};

} // namespace

std::vector<ViewCommandExtension>& ViewCommandExtensions()
{
    static std::vector<ViewCommandExtension> extensions;
    return extensions;
}

void AddViewCommandExtension(ViewCommandExtension extension)
{
    auto& all = ViewCommandExtensions();
    if (std::find(all.begin(), all.end(), extension) == all.end())
        all.push_back(extension);
}

void CQUORVINXView::BuildCommandMap()
{
    for (int tool : kRadioTools)
        OnCommand(
            tool,
            [this](int id) {
                // Text and node editing start from an empty selection; only node editing's is
                // undone, with its tool change.
                if (id == ID_TOOL_NODE) {
                    m_undoStack.BeginUndoStep();
                    m_segTracker.DeselectAll(nullptr, true);
                    ToolCommand(id);
                    m_undoStack.EndUndoStep();
                } else {
                    if (id == ID_TOOL_TEXT)
                        m_segTracker.DeselectAll(nullptr, true);
                    ToolCommand(id);
                }
            },
            [this](CCmdUI& ui) { ui.SetRadio(m_currentTool == ui.m_nID); });
    for (int tool : kPlainTools)
        OnCommand(tool, [this](int id) { ToolCommand(id); });
    OnCommand(ID_ENTER_CUT_MODE, [this](int) {
        m_segTracker.DeselectAll(nullptr, true);
        ToolCommand(ID_TOOL_SELECT_OUTAREA);
        Invalidate(false);
    });

    // Node sub-tools that need no node of the block: the tool field changes without leaving
    // the node tool, so the block stays in node editing.
    for (int id : { ID_NODE_APPEND_CONTOUR, ID_NODE_MOVE_CONTOUR }) {
        OnCommand(
            id,
            [this](int command) {
                m_currentTool = command;
                SetToolCursor(command);
                if (command == ID_NODE_APPEND_CONTOUR && m_editSeg)
                    m_editSeg->DoCommand(command, 0);
            },
            [this](CCmdUI& ui) { ui.SetRadio(m_currentTool == ui.m_nID); });
    }

    // Node commands of an edited Glyph block: carried out at once where the block's selection
    // or pick allows, else the command becomes the tool for the next click in the block. The
    // command and what it records are one undo step.
    for (int id : { ID_NODE_INSERT, ID_NODE_DELETE, ID_NODE_BREAK, ID_NODE_LINK, ID_NODE_TO_CURVE,
             ID_NODE_TO_LINE, ID_NODE_DELETE_CONTOUR, ID_NODE_CONTOUR_TO_CIRCLE, ID_NODE_CONTOUR_TO_RECTANGLE,
             ID_NODE_CURVE_THROUGH_NODES }) {
        OnCommand(
            id,
            [this](int command) {
                if (!m_editSeg || m_editSeg->m_kind != SEG_GLYPH || m_editSeg->m_editMode != ID_TOOL_NODE)
                    return;
                m_undoStack.BeginUndoStep();
                const int tool = static_cast<CGlyphSeg*>(m_editSeg)->RunNodeCommand(this, command);
                if (tool != 0) {
                    m_currentTool = tool;
                    SetToolCursor(tool);
                }
                m_undoStack.EndUndoStep();
                if (m_pDocument)
                    m_pDocument->SetModifiedFlag();
            },
            [this](CCmdUI& ui) {
                ui.Enable(
                    m_editSeg && m_editSeg->m_kind == SEG_GLYPH && m_editSeg->m_editMode == ID_TOOL_NODE);
                ui.SetRadio(m_currentTool == ui.m_nID);
            });
    }

    // Zoom.
    OnCommand(ID_REDRAW, [this](int) { Invalidate(false); });
    OnCommand(ID_ZOOM_NORMAL, [this](int) { OnZoomNormal(); });
    OnCommand(ID_FIT_IN_WINDOW, [this](int) { OnFitInWindow(); });
    OnCommand(ID_ZOOM_IN_AT_CURSOR, [this](int) { OnZoomAtCursor(true); });
    OnCommand(ID_ZOOM_OUT_AT_CURSOR, [this](int) { OnZoomAtCursor(false); });

    // Undo.
    OnCommand(
        ID_EDIT_UNDO, [this](int) { OnEditUndo(); },
        [this](CCmdUI& ui) { ui.Enable(m_undoStack.GetSize() > 0 && !m_pendingSeg); });

    // Selection.
    OnCommand(ID_EDIT_SELECT_ALL, [this](int) { OnSelectAll(); });
    OnCommand(
        ID_EDIT_CLEAR, [this](int) { OnEditClear(); },
        [this](CCmdUI& ui) {
            if (m_outAreaTracker.IsOutAreaMode())
                ui.Enable(m_outAreaTracker.m_selectedCount > 0);
            else
                ui.Enable((m_editSeg && m_editSeg->IsEditing(0)) || m_segTracker.m_selectedCount > 0);
        });
    OnCommand(
        ID_CLEAR_OUTAREAS,
        [this](int) {
            if (m_outAreaTracker.IsOutAreaMode())
                m_outAreaTracker.ClearAll();
        },
        [this](CCmdUI& ui) { ui.Enable(m_outAreaTracker.IsOutAreaMode()); });

    // Clipboard. Cut is enabled as Delete is; Paste always.
    OnCommand(
        ID_EDIT_COPY, [this](int) { OnEditCopy(); }, [this](CCmdUI& ui) { OnUpdateEditCopy(&ui); });
    OnCommand(
        ID_EDIT_CUT, [this](int) { OnEditCut(); },
        [this](CCmdUI& ui) {
            CCmdUI deleteUi(ID_EDIT_CLEAR);
            OnUpdateCmdUI(deleteUi);
            ui.Enable(deleteUi.m_bEnabled);
        });
    OnCommand(ID_EDIT_PASTE, [this](int) { OnEditPaste(); });

    // Display and settings.
    OnCommand(
        ID_AUTO_FILL,
        [](int) {
            g_AutoFill = g_AutoFill ? 0 : 1;
            g_Profile.WriteInt("SystemParam", "AutoFill", static_cast<int>(g_AutoFill));
        },
        [](CCmdUI& ui) { ui.SetCheck(g_AutoFill ? 1 : 0); });
    for (int id : { ID_FILL_MODE, ID_OUTLINE_MODE }) {
        OnCommand(id, [this](int command) {
            const uint16_t set = command == ID_FILL_MODE ? SEG_FLAG_FILLED : 0;
            if (m_outAreaTracker.IsOutAreaMode()) {
                m_outAreaTracker.SetFillMode(command == ID_FILL_MODE);
                return;
            }
            m_undoStack.BeginUndoStep();
            bool changed = false;
            if (m_editSeg) {
                if (m_editSeg->m_kind == SEG_TEXT) {
                    m_editSeg->SetStateFlags(this, set, SEG_FLAG_FILLED);
                    changed = true;
                }
            } else if (m_pDocument) {
                for (CSeg* seg : m_pDocument->GetSegArray())
                    if (seg && seg->m_selected) {
                        seg->SetStateFlags(this, set, SEG_FLAG_FILLED);
                        changed = true;
                    }
            }
            m_undoStack.EndUndoStep();
            // The fill is saved with the blocks: closing must ask.
            if (changed)
                SetDocumentModified();
        });
    }
    for (const CharsetCommand& entry : kCharsetCommands) {
        OnCommand(
            entry.id,
            [entry](int) {
                if (entry.second)
                    g_DefaultTextAttr.m_Charset2 = entry.charset;
                else
                    g_DefaultTextAttr.m_Charset = entry.charset;
            },
            [entry](CCmdUI& ui) {
                ui.Enable(true);
                const uint8_t value
                    = entry.second ? g_DefaultTextAttr.m_Charset2 : g_DefaultTextAttr.m_Charset;
                ui.SetRadio(value == entry.charset);
            });
    }
    // Grid capture toggles the program's ScrollLock switch; the base view shows its check.
    OnCommand(ID_GRID_CAPTURE, [](int) { SetScrollLockOn(!IsScrollLockOn()); });
    OnCommand(ID_CAPTURE_GUIDE, [](int) {});
    OnCommand(ID_CAPTURE_PAGE_BORDER, [](int) {});
    for (int id : { ID_PALETTE_BUTTON_1011, ID_PALETTE_BUTTON_1012, ID_PALETTE_MORE_COLORS })
        OnCommand(id, [](int) {});

    // The main window's bars.
    OnCommand(
        ID_SHOW_PALETTE_BAR, [this](int id) { ToggleBar(id); },
        [this](CCmdUI& ui) { ui.SetCheck(IsPaletteBarVisible() ? 1 : 0); });
    OnCommand(ID_SHOW_TEXT_BAR, [this](int id) { ToggleBar(id); });

    // The property window; the blocks' properties come with the selection tracker.
    OnCommand(ID_PROPERTY_REFRESH, [this](int) { OnPropertyRefresh(); });

    // Page layout and paths.
    if (HasPageDialogs()) {
        OnCommand(ID_PAGE_LAYOUT, [this](int id) { RunPageDialog(id); });
        OnCommand(ID_PATH_SETTING, [this](int id) { RunPageDialog(id); });
    }

    // Shape dialogs: the regular-polygon settings, frames around the selection, a table.
    OnCommand(ID_REGULAR_POLYGON_SETTING, [](int) {
        CRightPolygonDlg dialog;
        dialog.DoModal();
    });
    OnCommand(
        ID_ADD_RECT_TO_SELECTION,
        [](int) {
            CAddOutRectDlg dialog;
            dialog.DoModal();
        },
        [this](CCmdUI& ui) { ui.Enable(m_segTracker.m_selectedCount > 0); });
    OnCommand(ID_TABLE, [](int) {
        CTableDlg dialog;
        dialog.DoModal();
    });

    // Transform by values, coordinates and name cards: dialogs on this view's selection.
    OnCommand(ID_ROTATE, [this](int) {
        CRotateDlg dialog(this);
        dialog.DoModal();
    });
    OnCommand(ID_SKEW, [this](int) {
        CSkewDlg dialog(this);
        dialog.DoModal();
    });
    OnCommand(ID_MIRROR, [this](int) {
        CMirrorDlg dialog(this);
        dialog.DoModal();
    });
    OnCommand(ID_SCALE, [this](int) {
        CScaleDlg dialog(this);
        dialog.DoModal();
    });
    OnCommand(ID_MULTI_DUPLICATE, [this](int) {
        CMultiDuplicateDlg dialog(this);
        dialog.DoModal();
    });
    OnCommand(ID_SET_COORDINATE, [this](int) {
        CCoordinateDlg dialog(this);
        dialog.DoModal();
    });
    OnCommand(ID_NAMECARD_DUPLICATE, [this](int) {
        CNameCardDupDlg dialog(this);
        dialog.DoModal();
    });

    // Arrange: convert, group, combine, order, align, space evenly.
    BuildArrangeCommands();
    // Transform and Expand dialogs.
    BuildTransformCommands();
    // Weld, boolean and cut commands.
    BuildWeldCommands();
    // Parallel, radiation and circle cuts.
    BuildCutFigureCommands();
    // Text commands: size modes, indents, layouts, fill line.
    BuildTextCommands();
    // Font setting and baseline dialogs: run modally on the view; nothing follows them.
    OnCommand(ID_FONT_SETTING, [this](int) {
        CFontSettingDlg dialog(this);
        dialog.DoModal();
    });
    OnCommand(ID_BASELINE_SETTING, [this](int) {
        CBaseLineSettingDlg dialog(this);
        dialog.DoModal();
    });
    // Commands of the layers above the view (printing, the cut window) join every new view's map.
    for (ViewCommandExtension extend : ViewCommandExtensions())
        extend(*this);
}

void CQUORVINXView::ToolCommand(int toolId)
{
    // A change to Select or node editing and what leaving the old tool finishes are one undo
    // step. Any other tool is made current outside a step: picking it spends no Undo (a polyline
    // that leaving finishes is added in a step of its own). Choosing the tool in force again,
    // with nothing to finish, is no step either (the view's creation does it).
    const bool again = toolId == m_currentTool && !m_editSeg && !m_pendingSeg;
    if (again || !IsRecordedToolChange(toolId)) {
        SetTool(toolId);
        return;
    }
    m_undoStack.BeginUndoStep();
    SetTool(toolId);
    m_undoStack.EndUndoStep();
}

bool CQUORVINXView::OnCommandWithParam(int id, intptr_t param)
{
    if (id != kPaletteColorCommand)
        return false;
    m_undoStack.BeginUndoStep();
    const bool changed = ApplyPaletteColor(static_cast<uint32_t>(param));
    m_undoStack.EndUndoStep();
    if (changed && m_pDocument)
        m_pDocument->SetModifiedFlag();
    return false;
}

bool CQUORVINXView::ApplyPaletteColor(uint32_t color)
{
    // Characters of an edited text block take the colour with the text blocks; other edited
    // blocks keep theirs.
    if (m_editSeg || !m_pDocument)
        return false;
    bool changed = false;
    for (CSeg* seg : m_pDocument->GetSegArray()) {
        if (!seg || !seg->m_selected)
            continue;
        auto* record = new CUndoSegColor(seg, color);
        const bool changes = record->ChangesAnything();
        if (changes && IsUndoRecording())
            m_undoStack.AppendUndoItem(record);
        else
            delete record;
        // A text keeps a colour per character, which the block colour record does not know:
        // whether its record changed tells.
        std::vector<uint8_t> before;
        if (!changes)
            seg->AppendRecord(before);
        seg->SetColor(this, color, true);
        std::vector<uint8_t> after;
        if (!changes)
            seg->AppendRecord(after);
        changed = changed || changes || before != after;
    }
    return changed;
}

void CQUORVINXView::OnEditUndo()
{
    if (m_undoStack.GetSize() == 0)
        return;
    // Editing ends first: the step may take the edited block out of the document.
    if (m_editSeg) {
        CSeg* seg = m_editSeg;
        m_editSeg = nullptr;
        seg->LeaveEditMode(this);
        Invalidate(false);
    }
    // The marks are exclusive-or pictures of the selection before the step: they go first, and
    // the whole picture is painted again with the marks of the selection the step leaves
    // (records of a selection draw their own marks, which the repaint replaces).
    m_segTracker.HideHandles(nullptr);
    m_undoStack.UndoLastStep(this);
    m_segTracker.Recalc(nullptr);
    m_segTracker.m_marksHidden = false;
    Invalidate(false);
    // The text bar shows the selected text as the step leaves it: a size taken back shows again.
    if (CMDIMainFrame* frame = GetMainFrame())
        frame->PanelToolBar().UpdateFromSelection();
}

void CQUORVINXView::OnSelectAll()
{
    CSegArray* segs = GetSegArray();
    if (!segs)
        return;
    m_undoStack.BeginUndoStep();
    m_segTracker.DeselectAll(nullptr, true);
    for (CSeg* seg : *segs)
        m_segTracker.SelectSeg(seg);
    m_undoStack.EndUndoStep();
}

void CQUORVINXView::OnEditClear()
{
    m_undoStack.BeginUndoStep();
    if (m_outAreaTracker.IsOutAreaMode())
        m_outAreaTracker.DeleteSelected();
    else if (m_editSeg)
        m_editSeg->OnEditDelete(this);
    else if (m_segTracker.m_selectedCount > 0 && m_segTracker.DeleteSelection() && m_pDocument)
        m_pDocument->SetModifiedFlag();
    m_undoStack.EndUndoStep();
}

void CQUORVINXView::OnZoomNormal()
{
    if (!m_pRulerManager || !m_pDocument)
        return;
    const CPageInfo& page = m_pDocument->GetPageInfo();
    CFloatRect rect(-10, -10, page.m_width, page.m_height);
    m_pRulerManager->SetVisibleRect(&rect);
    m_pRulerManager->InvalidateRulers(false);
    m_pRulerManager->UpdateRulers();
    Invalidate(false);
}

void CQUORVINXView::OnFitInWindow()
{
    if (!m_pRulerManager || !m_pDocument)
        return;
    CFloatRect rect;
    // The selection box, else every block's.
    const bool found = m_segTracker.Recalc(&rect) != 0 || m_segTracker.m_selectedCount > 0;
    if (!found && !m_pDocument->GetSegsRect(&rect))
        return;
    const CPageInfo& page = m_pDocument->GetPageInfo();
    rect.left = std::min(rect.left, -10.0f);
    rect.top = std::min(rect.top, -10.0f);
    rect.right = std::max(rect.right, page.m_width);
    rect.bottom = std::max(rect.bottom, page.m_height);
    m_pRulerManager->ShowRect(rect);
    m_pRulerManager->InvalidateRulers(false);
    Invalidate(false);
}

void CQUORVINXView::OnZoomAtCursor(bool zoomIn)
{
    if (!m_pRulerManager)
        return;
    const DevicePoint cursor = CursorPoint();
    float c[2];
    DeviceToDoc(cursor.x, cursor.y, c);
    const int w = m_pRulerManager->GetRulerWidth();
    const double s = GetScale();
    const int a = ClientWidth() - w;
    const int b = ClientHeight() - w;
    const double hx = zoomIn ? (a / 4) * s : a * s;
    const double hy = zoomIn ? (b / 4) * s : b * s;
    CFloatRect rect(static_cast<float>(c[0] - hx), static_cast<float>(c[1] - hy),
        static_cast<float>(c[0] + hx), static_cast<float>(c[1] + hy));
    m_pRulerManager->SetVisibleRect(&rect);
    m_pRulerManager->InvalidateRulers(true);
    Invalidate(false);
}
