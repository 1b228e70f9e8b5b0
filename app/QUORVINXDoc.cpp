/*
 * Keeps a drawing's blocks, guide lines, output areas, page settings and text together, and
 * carries changes to the views that show them. Additions go into the block array, set the modified
 * flag and then send a hint through UpdateAllViews; removals set the flag but send no hint, so the
 * caller sees to the repaint. Saving and loading both hand the same bundle of pointers to the
 * document file code. A list of living documents, shared by all instances, lets the text pane and
 * the undo code get from a key or a view back to its document.
 */
#include "app/QUORVINXDoc.h"

#include <algorithm>

#include "app/DocumentFile.h"
#include "app/FontChangeCheck.h"
#include "app/ReadFailureBoxes.h"
#include "app/TextEditorPaneSlot.h"
#include "app/UndoRecords.h"
#include "model/DesignView.h"
#include "model/Seg.h"
#include "platform/Commands.h"
#include "platform/FileStream.h"
#include "platform/MessageBox.h"
#include "resources/Resource.h"
#include "text/Language.h"
#include "text/TextAttr.h"

namespace {

// The documents alive, so that undo records find the document of the view they are undone on.
std::vector<CQUORVINXDoc*>& LiveDocuments()
{
    static std::vector<CQUORVINXDoc*> documents;
    return documents;
}

// The text editor pane reads and changes a document's text where the document keeps it.
std::string* LiveDocumentText(CTextEditorDlg::DocumentKey key)
{
    // The key is only compared with the living documents, not dereferenced, so a key of a
    // destroyed document gives null.
    for (CQUORVINXDoc* document : LiveDocuments()) {
        if (document == key)
            return &document->GetDocumentText();
    }
    return nullptr;
}

} // namespace

CQUORVINXDoc::CQUORVINXDoc()
{
    LiveDocuments().push_back(this);
    CTextEditorDlg::SetDocumentTextLookup(&LiveDocumentText);
    // These attributes are one global object, so creating a further document rereads them for the
    // documents already open too.
    g_DefaultTextAttr.LoadDefaults();
}

CQUORVINXDoc::~CQUORVINXDoc()
{
    // The document leaves the list first, so neither FromView nor the text lookup can find it
    // while it is being taken apart. The pane is closed while m_text still exists.
    auto& documents = LiveDocuments();
    documents.erase(std::remove(documents.begin(), documents.end(), this), documents.end());
    if (CTextEditorDlg* pane = GetTextEditorPane())
        pane->CloseDocument(this);
    m_guides.DeleteAll();
    m_segs.DeleteAll();
    m_outAreas.DeleteAll();
}

bool CQUORVINXDoc::OnNewDocument()
{
    SetModifiedFlag(false);
    m_pageInfo.SetNewDocumentDefaults();
    // Sent after the page has its defaults, because the views read the page when this hint
    // arrives.
    UpdateAllViews(nullptr, DocUpdate { kHintNewDocument, nullptr, 0 });
    return true;
}

// The bundle holds pointers into this document, so it must not outlive it. Reading fills the same
// objects that saving writes.
DocumentParts CQUORVINXDoc::Parts()
{
    DocumentParts parts;
    parts.pageInfo = &m_pageInfo;
    parts.guides = &m_guides;
    parts.segs = &m_segs;
    // The fonts the program has installed are the document's font table when it is saved.
    parts.fonts = &g_Language;
    parts.textEditor = GetTextEditorPane();
    parts.textKey = this;
    parts.text = &m_text;
    return parts;
}

bool CQUORVINXDoc::OnSaveDocument(const std::string& path)
{
    AtomicFileWriter file;
    std::string reason;
    bool saved = file.Open(path);
    // Commit runs only after everything was written; a failure in opening, writing or committing
    // ends in the one branch below.
    if (saved && !WriteDocumentFile(file, Parts(), &reason))
        saved = false;
    else if (saved)
        saved = file.Commit();
    if (!saved) {
        // An empty reason means the writer gave none, so the file's own error text is used. It is
        // fetched before Abandon gives the file up.
        if (reason.empty())
            reason = file.ErrorText();
        file.Abandon();
        ShowMessageBox(kDocumentErrorCaption, DocumentSaveMessage(path, reason));
        return false;
    }
    SetModifiedFlag(false);
    return true;
}

bool CQUORVINXDoc::OnOpenDocument(const std::string& path)
{
    SendDocumentStatus(IDS_OPEN_FILE);
    DiskFile file;
    if (!file.Open(path, DiskFile::ReadOnly)) {
        ShowMessageBox(kDocumentErrorCaption, kDocumentOpenFailed);
        return false;
    }
    DocumentReadReport report;
    {
        // The collector lives just for this block: it must exist before reading starts and still
        // be there when its failures are shown.
        CReadFailureCollector failures;
        report = ReadDocumentFile(file, Parts());
        ShowReadFailures(failures);
    }
    if (report.result != DocumentReadResult::Ok) {
        file.Close();
        const std::string message = DocumentReadMessage(report);
        if (!message.empty())
            ShowMessageBox(kDocumentErrorCaption, message);
        return false;
    }
    if (report.segsDamaged) {
        ShowMessageBox(kSegBufferDamagedCaption, DocumentRescueMessage(report), MB_ICON_NONE, MB_BUTTONS_OK);
        m_rescuedCopy = true;
    }
    if (report.guidesDamaged)
        ShowMessageBox(kDocumentWarningCaption, kDocumentGuidesDamaged, MB_ICON_WARNING);
    // Runs after the read because it works on the blocks that are now in m_segs.
    if (report.fontTable)
        RunFontChangeCheck(*report.fontTable, m_segs);
    SendDocumentStatus(IDS_OPEN_COMPLETED);
    file.Close();
    // What was rescued differs from the file on disk, so it counts as unsaved.
    if (m_rescuedCopy)
        SetModifiedFlag(true);
    return true;
}

void CQUORVINXDoc::OnCloseDocument()
{
    SendCommandToMainWindow(ID_DOCUMENT_CLOSED, nullptr);
}

void CQUORVINXDoc::AddSeg(CSeg* seg)
{
    m_segs.Add(seg);
    SetModifiedFlag();
    UpdateAllViews(nullptr, DocUpdate { kHintSegAdded, seg, 0 });
}

void CQUORVINXDoc::InsertSegAt(CSeg* seg, int index)
{
    m_segs.InsertAt(index, seg);
    SetModifiedFlag();
    UpdateAllViews(nullptr, DocUpdate { kHintSegAdded, seg, 0 });
}

int CQUORVINXDoc::AppendSegs(const CSegArray& list)
{
    // With 3 blocks present and 2 appended, first is 3 and the views find the new blocks at 3 and
    // 4.
    const int first = m_segs.Append(list);
    SetModifiedFlag();
    UpdateAllViews(nullptr, DocUpdate { kHintSegsAppended, nullptr, first });
    return first;
}

int CQUORVINXDoc::RemoveSeg(CSeg* seg)
{
    const int index = m_segs.Find(seg);
    if (index >= 0) {
        m_segs.RemoveAt(index);
        // A removal (weld, cut, undo of an add) changes the document as much as an addition.
        SetModifiedFlag(true);
    }
    return index;
}

CSeg* CQUORVINXDoc::RemoveSegAt(int index)
{
    CSeg* seg = m_segs.GetAt(index);
    // An index out of range gives null and leaves the modified flag as it was.
    if (seg) {
        m_segs.RemoveAt(index);
        SetModifiedFlag(true);
    }
    return seg;
}

void CQUORVINXDoc::RemoveSegs(const CSegArray& list)
{
    // The list must not be the document's own array, which would shrink during the loop. Blocks
    // the document does not hold are skipped.
    for (CSeg* seg : list)
        RemoveSeg(seg);
}

bool CQUORVINXDoc::RemoveEmptySegs(CSeg* seg)
{
    if (!seg || !seg->IsEmpty())
        return false;
    const int index = RemoveSeg(seg);
    if (index < 0)
        return false;
    // Records of earlier steps may still name the block, recording or not: a delete record keeps
    // it behind them and, undone first, puts it back for them. The record frees the block when
    // the stack has no step that could name it.
    CDesignViewServices* view = GetActiveDesignViewServices();
    // The active view may show another document, whose undo stack must not receive this block; the
    // first view of this document then stands in.
    if (!view || !HasView(view))
        view = m_views.empty() ? nullptr : m_views.front().view;
    auto* record = new CUndoDeleteSeg(seg, index);
    if (view)
        view->GetUndoStack().KeepUndoItem(record);
    else
        delete record;
    return true;
}

bool CQUORVINXDoc::GetSegsRect(CFloatRect* out) const
{
    if (m_segs.IsEmpty() || !out)
        return false;
    // Starting from the first box instead of zeros keeps the origin out of the union:
    // (10,20,30,40) and (5,25,50,35) give (5,20,50,40).
    CFloatRect box = m_segs.GetAt(0)->m_box;
    for (CSeg* seg : m_segs) {
        box.left = std::min(box.left, seg->m_box.left);
        box.top = std::min(box.top, seg->m_box.top);
        box.right = std::max(box.right, seg->m_box.right);
        box.bottom = std::max(box.bottom, seg->m_box.bottom);
    }
    *out = box;
    return true;
}

void CQUORVINXDoc::AddView(CDesignViewServices* view, UpdateHandler handler)
{
    // A view is entered once; adding it again keeps the first handler.
    if (!view || HasView(view))
        return;
    m_views.push_back(ViewEntry { view, std::move(handler) });
}

void CQUORVINXDoc::RemoveView(CDesignViewServices* view)
{
    m_views.erase(std::remove_if(m_views.begin(), m_views.end(),
                      [view](const ViewEntry& entry) { return entry.view == view; }),
        m_views.end());
}

bool CQUORVINXDoc::HasView(const CViewServices* view) const
{
    return std::any_of(
        m_views.begin(), m_views.end(), [view](const ViewEntry& entry) { return entry.view == view; });
}

void CQUORVINXDoc::UpdateAllViews(CDesignViewServices* sender, const DocUpdate& update)
{
    // A handler may add or remove views: it works on a copy of the list.
    const std::vector<ViewEntry> views = m_views;
    for (const ViewEntry& entry : views)
        if (entry.view != sender && entry.handler)
            entry.handler(sender, update);
}

CQUORVINXDoc* CQUORVINXDoc::FromView(const CViewServices* view)
{
    if (!view)
        return nullptr;
    // Returns the first document holding the view, so a view should be added to one document only.
    for (CQUORVINXDoc* document : LiveDocuments())
        if (document->HasView(view))
            return document;
    return nullptr;
}
