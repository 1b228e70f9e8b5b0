#include "app/QUORVINXDoc.h"

#include <algorithm>

#include "app/QUORVINXView.h"
#include "app/UndoRecords.h"
#include "model/Seg.h"

namespace {

// The documents alive, so that undo records find the document of the view they are undone on.
std::vector<CQUORVINXDoc*>& LiveDocuments()
{
    static std::vector<CQUORVINXDoc*> documents;
    return documents;
}

} // namespace

CQUORVINXDoc::CQUORVINXDoc()
{
    LiveDocuments().push_back(this);
}

CQUORVINXDoc::~CQUORVINXDoc()
{
    auto& documents = LiveDocuments();
    documents.erase(std::remove(documents.begin(), documents.end(), this), documents.end());
    m_segs.DeleteAll();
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
    const int first = m_segs.Append(list);
    SetModifiedFlag();
    UpdateAllViews(nullptr, DocUpdate { kHintSegsAppended, nullptr, first });
    return first;
}

int CQUORVINXDoc::RemoveSeg(CSeg* seg)
{
    const int index = m_segs.Find(seg);
    if (index >= 0)
        m_segs.RemoveAt(index);
    return index;
}

CSeg* CQUORVINXDoc::RemoveSegAt(int index)
{
    CSeg* seg = m_segs.GetAt(index);
    if (seg)
        m_segs.RemoveAt(index);
    return seg;
}

void CQUORVINXDoc::RemoveSegs(const CSegArray& list)
{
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
    CQUORVINXView* view = GetActiveDesignView();
    if (view && HasView(view) && view->IsUndoRecording()) {
        view->GetUndoStack().AppendUndoItem(new CUndoDeleteSeg(seg, index));
        return true;
    }
    delete seg;
    return true;
}

bool CQUORVINXDoc::GetSegsRect(CFloatRect* out) const
{
    if (m_segs.IsEmpty() || !out)
        return false;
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

void CQUORVINXDoc::AddView(CQUORVINXView* view, UpdateHandler handler)
{
    if (!view || HasView(view))
        return;
    m_views.push_back(ViewEntry { view, std::move(handler) });
}

void CQUORVINXDoc::RemoveView(CQUORVINXView* view)
{
    m_views.erase(std::remove_if(m_views.begin(), m_views.end(),
                      [view](const ViewEntry& entry) { return entry.view == view; }),
        m_views.end());
}

bool CQUORVINXDoc::HasView(const CDURVENView* view) const
{
    return std::any_of(
        m_views.begin(), m_views.end(), [view](const ViewEntry& entry) { return entry.view == view; });
}

void CQUORVINXDoc::UpdateAllViews(CQUORVINXView* sender, const DocUpdate& update)
{
    // A handler may add or remove views: it works on a copy of the list.
    const std::vector<ViewEntry> views = m_views;
    for (const ViewEntry& entry : views)
        if (entry.view != sender && entry.handler)
            entry.handler(sender, update);
}

CQUORVINXDoc* CQUORVINXDoc::FromView(const CDURVENView* view)
{
    if (!view)
        return nullptr;
    for (CQUORVINXDoc* document : LiveDocuments())
        if (document->HasView(view))
            return document;
    return nullptr;
}
