// Throwaway stand-ins for the Text block's typing side, so that the text tool links and its
// tests run; the typing work defines these.
#include "model/DesignView.h"
#include "text/CharBox.h"
#include "text/TextSeg.h"

#include <algorithm>

bool CTextSeg::CanTextEdit()
{
    m_pendingLead = 0;
    m_pendingTrail = 0;
    return true;
}

bool CTextSeg::LeaveTextMode(CDesignViewServices*)
{
    // A pending relayout refuses the exit before anything is changed, so after false the
    // selection, caret and mode are as they were.
    if (m_relayoutAnchor >= 0)
        return false;
    for (int i = 0; i < m_boxes.GetSize(); ++i)
        if (m_boxes.GetAt(i)->IsCharBox())
            static_cast<CCharBox*>(m_boxes.GetAt(i))->m_Attr &= static_cast<uint16_t>(~CHAR_SELECTED);
    m_selectedCount = 0;
    m_caretShown = 0;
    m_caretIndex = -1;
    m_editMode = 0;
    return true;
}

// The point is not used: the caret goes to side 1 of the given index, which is stored as it comes.
void CTextSeg::SetCaretAtPoint(CDesignViewServices*, int index, float, float)
{
    m_caretIndex = index;
    m_caretSide = 1;
    m_caretShown = 1;
}

void CTextSeg::ShowCaret(DeviceContext&, const CMatrix*)
{
    m_caretShown = 1;
}

void CTextSeg::HideCaret(DeviceContext&, const CMatrix*)
{
    m_caretShown = 0;
}

void CTextSeg::SelectRange(int a, int b)
{
    m_selectedCount = 0;
    // The ends may come in either order: SelectRange(5, 2) marks 2 to 5. Indices past the last
    // item end the loop, and negative ones are skipped inside it.
    for (int i = std::min(a, b); i <= std::max(a, b) && i < m_boxes.GetSize(); ++i) {
        if (i >= 0 && m_boxes.GetAt(i)->IsCharBox()) {
            static_cast<CCharBox*>(m_boxes.GetAt(i))->m_Attr |= CHAR_SELECTED;
            ++m_selectedCount;
        }
    }
}

void CTextSeg::InvertSelection(DeviceContext&, const CMatrix*, bool clear)
{
    // Nothing is drawn here, so a call without clear has no effect.
    if (!clear)
        return;
    m_selectedCount = 0;
    for (int i = 0; i < m_boxes.GetSize(); ++i)
        if (m_boxes.GetAt(i)->IsCharBox())
            static_cast<CCharBox*>(m_boxes.GetAt(i))->m_Attr &= static_cast<uint16_t>(~CHAR_SELECTED);
}
