// The design view's clipboard: Copy, Cut and Paste of output areas, of the edited text's
// characters and of the selected blocks, and the block paste the duplicate commands and the
// Ctrl copy-drag use.
//
// Blocks travel as one block-list buffer under the private block format and their texts as
// plain text; output areas as their own blob. Whatever is on the clipboard may come from any
// other program, so a pasted buffer is read only as far as its lengths hold, and a damaged one
// is refused whole.
#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/QUORVINXDoc.h"
#include "app/QUORVINXView.h"
#include "app/ReadFailureBoxes.h"
#include "app/UndoRecords.h"
#include "model/AuxObjArray.h"
#include "model/AuxObject.h"
#include "model/Seg.h"
#include "model/SegArray.h"
#include "platform/ByteIO.h"
#include "platform/Clipboard.h"
#include "platform/CodePage.h"
#include "text/CharBox.h"
#include "text/TextAttr.h"
#include "text/TextSeg.h"

namespace {

// Plain text of the program is multi-byte text in the code page of the default text charset;
// the GB2312 symbol rows are GB2312 text.
int DocumentTextCodePage()
{
    const int charset = g_DefaultTextAttr.m_Charset;
    return static_cast<int>(
        CodePageFromCharset(charset == kGbSymbolCharset ? int { GB2312_CHARSET } : charset));
}

bool IsEditingText(const CQUORVINXView& view)
{
    return view.m_editSeg && view.m_editSeg->m_kind == SEG_TEXT;
}

// Puts the selected blocks of the list on the clipboard: their records as one block-list buffer
// and the texts of the text-carrying kinds as plain text. False when the clipboard could not be
// had; copied tells whether the buffer went onto it (with no record the clipboard is left
// empty all the same).
bool CopySegsToClipboard(const CSegArray& segs, bool* copied)
{
    *copied = false;
    std::vector<uint8_t> buffer { kSegBufferTag, 0, 0, 0, 0 };
    // The texts grow as long as they are: a fixed buffer would cut a long selection's text.
    std::string text;
    bool anyRecord = false;
    for (CSeg* seg : segs) {
        if (!seg || seg->m_selected == 0)
            continue;
        switch (seg->m_kind) {
        // A Transform block gives the text of a Text child.
        case SEG_TRANSFORM:
        case SEG_TEXT:
        case SEG_GROUP: seg->GetText(text); break;
        case SEG_LINE:
        case SEG_RECTANGLE:
        case SEG_CIRCLE:
        case SEG_RIGHTPOLYGON:
        case SEG_GLYPH:
        case SEG_GRAPHLIB:
        case SEG_IMAGE: break;
        default: continue;
        }
        anyRecord = seg->AppendRecord(buffer) || anyRecord;
    }
    std::vector<std::pair<ClipboardFormat, std::vector<uint8_t>>> items;
    // Texts are zero-terminated multi-byte strings: a zero inside one ends the whole text.
    const size_t textLength = std::min(text.find('\0'), text.size());
    if (textLength > 0) {
        std::vector<uint8_t> bytes(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(textLength));
        bytes.push_back(0);
        items.emplace_back(CF_TEXT, std::move(bytes));
    }
    if (anyRecord && g_ClipboardFormats.segMulti != 0) {
        buffer.push_back(kSegBufferEnd);
        StoreU32(buffer.data() + 1, static_cast<uint32_t>(buffer.size()));
        items.emplace_back(g_ClipboardFormats.segMulti, std::move(buffer));
    }
    if (!SetClipboardData(items, DocumentTextCodePage()))
        return false;
    *copied = anyRecord && g_ClipboardFormats.segMulti != 0;
    return true;
}

// Whether an output-area blob is whole: every record between the header and the end byte is
// one the area reader takes, and they fill that range exactly. The list reader keeps the
// areas before damage; a paste takes a damaged blob not at all.
bool IsWholeAreaBlob(const std::vector<uint8_t>& blob)
{
    if (blob.size() < kAuxBlobHeader || blob[0] != kAuxBlobStart)
        return false;
    const uint32_t total = LoadU32(blob.data() + 1);
    if (total <= kAuxBlobEmptyLength || total > blob.size() || blob[total - 1] != kAuxBlobEnd)
        return false;
    const size_t recordsEnd = total - 1;
    size_t i = kAuxBlobHeader;
    while (i < recordsEnd) {
        if (recordsEnd - i < 5)
            return false;
        const uint32_t length = LoadU32(blob.data() + i + 1);
        if (length < 5 || length > recordsEnd - i || !CAuxObject::CreateFromRecord(blob.data() + i, length))
            return false;
        i += length;
    }
    return true;
}

// Appends the output areas of the clipboard's blob to the list; false (nothing appended) when
// there is no blob or it is damaged.
bool PasteAreas(CAuxObjArray& areas)
{
    if (g_ClipboardFormats.objMulti == 0 || !IsClipboardFormatAvailable(g_ClipboardFormats.objMulti))
        return false;
    const std::vector<uint8_t> blob = GetClipboardData(g_ClipboardFormats.objMulti);
    if (!IsWholeAreaBlob(blob))
        return false;
    std::unique_ptr<CAuxObjArray> list = CAuxObjArray::ReadFromMemory(blob.data(), blob.size());
    if (!list)
        return false;
    areas.Append(*list);
    return true;
}

} // namespace

void CQUORVINXView::OnEditCopy()
{
    if (m_outAreaTracker.IsOutAreaMode()) {
        if (m_pDocument)
            m_pDocument->GetOutAreaList().CopySelectedToClipboard();
    } else if (IsEditingText(*this)) {
        // The edited text copies its selected characters.
        if (auto* text = dynamic_cast<CTextSeg*>(m_editSeg))
            text->CopyToClipboard();
    } else if (m_segTracker.m_selectedCount > 0) {
        CopySelectedSegs();
    }
}

void CQUORVINXView::OnUpdateEditCopy(CCmdUI* cmdUI)
{
    if (!cmdUI)
        return;
    if (m_outAreaTracker.IsOutAreaMode())
        cmdUI->Enable(m_outAreaTracker.m_selectedCount > 0);
    else
        cmdUI->Enable(IsEditingText(*this) || m_segTracker.m_selectedCount > 0);
}

void CQUORVINXView::OnEditCut()
{
    // Only what is safely on the clipboard is deleted: a copy that failed, or put nothing there
    // (no selected area, no block with a record), leaves the selection where it is.
    bool copied = false;
    if (m_outAreaTracker.IsOutAreaMode())
        copied = m_pDocument && m_pDocument->GetOutAreaList().CopySelectedToClipboard();
    else if (auto* text = IsEditingText(*this) ? dynamic_cast<CTextSeg*>(m_editSeg) : nullptr)
        // The edited text's selected characters, deleted by Delete once they are copied.
        copied = text->CopyToClipboard();
    else if (!IsEditingText(*this) && m_segTracker.m_selectedCount > 0 && m_pDocument)
        CopySegsToClipboard(m_pDocument->GetSegArray(), &copied);
    if (copied)
        OnEditClear();
}

void CQUORVINXView::OnEditPaste()
{
    m_undoStack.BeginUndoStep(false);
    if (m_outAreaTracker.IsOutAreaMode()) {
        // The areas show with the next paint.
        if (m_pDocument)
            PasteAreas(m_pDocument->GetOutAreaList());
    } else if (IsEditingText(*this)) {
        PasteIntoEditedText();
    } else {
        PasteSegs(nullptr);
    }
    m_undoStack.EndUndoStep();
}

bool CQUORVINXView::CopySelectedSegs()
{
    if (!m_pDocument)
        return false;
    bool copied = false;
    return CopySegsToClipboard(m_pDocument->GetSegArray(), &copied);
}

int CQUORVINXView::PasteSegs(const float* offset)
{
    if (!m_pDocument || g_ClipboardFormats.segMulti == 0
        || !IsClipboardFormatAvailable(g_ClipboardFormats.segMulti))
        return 0;
    const std::vector<uint8_t> data = GetClipboardData(g_ClipboardFormats.segMulti);
    // The reader's failures are shown here; the blocks it read before the damage are dropped
    // with the list, so a damaged buffer pastes nothing.
    SegBufferStatus status;
    std::unique_ptr<CSegArray> list;
    {
        CReadFailureCollector failures;
        list = CSegArray::ReadFromMemory(data.data(), data.size(), &status);
        ShowReadFailures(failures);
    }
    if (!list || !status.complete)
        return 0;
    const bool recording = IsUndoRecording() != 0;
    for (int i = list->GetSize() - 1; i >= 0; --i) {
        CSeg* seg = list->GetAt(i);
        if (offset)
            seg->Offset(offset[0], offset[1]);
        if (recording)
            m_undoStack.AppendUndoItem(new CUndoAddSeg(seg));
    }
    m_pDocument->AppendSegs(*list);
    list->RemoveAll();
    return 0;
}

bool CQUORVINXView::PasteIntoEditedText()
{
    auto* text = IsEditingText(*this) ? dynamic_cast<CTextSeg*>(m_editSeg) : nullptr;
    if (!text)
        return false;
    // The private list when there is one (refused whole when damaged), else plain text; the
    // items fit the block's matrix and go in at the caret, each insertion recorded.
    if (OwnedBoxArray items = ReadClipboardCharacters()) {
        text->PasteItems(this, *items);
        if (m_pDocument)
            m_pDocument->SetModifiedFlag();
    }
    return true;
}
