/*
 * Records undoable changes as steps and plays the newest one back. BeginUndoStep and EndUndoStep
 * bracket a change and may nest; the step itself is made when the first item arrives, so an empty
 * bracket adds nothing to the stack. A step owns the items appended to it, and the append methods
 * delete an item they turn down. UndoLastStep takes the last step off, runs its items in reverse
 * and destroys it.
 */
#include "model/UndoStack.h"

#include <cstdio>

#include "model/DesignView.h"
#include "platform/Commands.h"
#include "resources/Resource.h"

int CUndoItem::Undo(CDesignViewServices*)
{
    return 0;
}

int CUndoRepaint::Undo(CDesignViewServices* view)
{
    if (view)
        view->Invalidate(false);
    return 1;
}

CUndoStep::~CUndoStep()
{
    for (auto it = m_items.rbegin(); it != m_items.rend(); ++it)
        delete *it;
}

// Index -1 asks for the newest item; any other index outside the list gives null.
CUndoItem* CUndoStep::GetItem(int index) const
{
    if (m_items.empty())
        return nullptr;
    if (index == -1)
        return m_items.back();
    if (index < 0 || index >= GetSize())
        return nullptr;
    return m_items[index];
}

int CUndoStep::Append(CUndoItem* item)
{
    m_items.push_back(item);
    return GetSize() - 1;
}

// The head is undone last, so a repaint item placed here runs after the other items have restored
// their state.
void CUndoStep::InsertAtHead(CUndoItem* item)
{
    m_items.insert(m_items.begin(), item);
}

// Newest first, so each item finds the state that its change left behind.
void CUndoStep::UndoAll(CDesignViewServices* view)
{
    for (auto it = m_items.rbegin(); it != m_items.rend(); ++it)
        (*it)->Undo(view);
}

CUndoStack::CUndoStack(int stepLimit)
{
    SetStepLimit(stepLimit);
}

CUndoStack::~CUndoStack()
{
    RemoveAll();
}

void CUndoStack::SetStepLimit(int stepLimit)
{
    // The setting is stored in 16 bits; a negative value would keep tens of thousands of steps.
    if (stepLimit < 0)
        stepLimit = kDefaultStepLimit;
    // Zero is kept as given, and 70000 becomes 65535.
    m_stepLimit = stepLimit > 0xFFFF ? 0xFFFF : stepLimit;
}

void CUndoStack::BeginUndoStep(bool repaint)
{
    if (m_recordingOff)
        return;
    // Only the outermost begin asks for a new step; nested ones add to the same step. A repaint
    // wanted at any level stays wanted, as inner calls can set the flag but not clear it.
    if (m_depth == 0) {
        m_repaint = false;
        m_newStep = true;
    }
    if (repaint)
        m_repaint = true;
    char text[64] = "";
    if (m_depth > 5)
        std::snprintf(text, sizeof text, "iStartRecord=%d,iStartRecord", m_depth);
    m_statusText = text;
    SendCommandToMainWindow(ID_STATUS_UNDO_DEPTH, m_statusText.c_str());
    ++m_depth;
}

void CUndoStack::EndUndoStep()
{
    if (m_recordingOff)
        return;
    // An unbalanced end must not leave a negative depth, which would read as recording.
    if (m_depth > 0)
        --m_depth;
}

// Gives the nesting depth, not just yes or no; callers compare it with 0.
int CUndoStack::IsRecording() const
{
    return m_recordingOff ? 0 : m_depth;
}

// Takes ownership in every case: a result of -1 for a non-null item means it has been deleted, so
// the caller must not use it again.
int CUndoStack::AppendUndoItem(CUndoItem* item)
{
    if (!item)
        return -1;
    if (IsRecording() == 0) {
        delete item;
        return -1;
    }
    if (m_newStep)
        NewStep();
    if (m_steps.empty()) {
        Fail("Cant't AppendUndoItem,Because can't find UndoStep!");
        delete item;
        return -1;
    }
    CUndoStep* step = m_steps.back();
    if (m_repaint) {
        CUndoItem* head = step->GetItem(0);
        // The head goes in before the item, so the first item of a new step with a repaint gets
        // index 1, not 0.
        if (!head || head->Kind() != CUndoItem::kRepaintKind)
            step->InsertAtHead(new CUndoRepaint);
    }
    m_repaint = false;
    m_newStep = false;
    return step->Append(item);
}

// Unlike AppendUndoItem, an item that arrives outside recording joins the newest existing step,
// and is dropped only if there is none.
int CUndoStack::KeepUndoItem(CUndoItem* item)
{
    if (!item)
        return -1;
    if (IsRecording() != 0)
        return AppendUndoItem(item);
    if (m_steps.empty()) {
        delete item;
        return -1;
    }
    return m_steps.back()->Append(item);
}

void CUndoStack::AppendUndoRepaintItem()
{
    m_repaint = true;
    // No step exists yet for this bracket, so the flag alone is left for AppendUndoItem to act on;
    // going on would mark the previous step.
    if (m_newStep)
        return;
    if (m_steps.empty()) {
        Fail("Cant't AppendUndo Repaint Item,Because can't find UndoStep!");
        return;
    }
    CUndoStep* step = m_steps.back();
    if (step->GetSize() == 0)
        return;
    CUndoItem* head = step->GetItem(0);
    if (!head || head->Kind() != CUndoItem::kRepaintKind)
        step->InsertAtHead(new CUndoRepaint);
    m_repaint = false;
}

void CUndoStack::Fail(const char* text)
{
    // Stored first, so the text is kept even when no handler is set.
    m_failureText = text;
    if (m_failureHandler)
        m_failureHandler(kUndoFailureCaption, m_failureText);
}

int CUndoStack::NewStep()
{
    if (GetSize() > m_stepLimit)
        RemoveFirstStep();
    m_steps.push_back(new CUndoStep);
    return GetSize() - 1;
}

CUndoStep* CUndoStack::GetStep(int index) const
{
    if (m_steps.empty())
        return nullptr;
    if (index == -1)
        return m_steps.back();
    if (index < 0 || index >= GetSize())
        return nullptr;
    return m_steps[index];
}

void CUndoStack::RemoveFirstStep()
{
    if (m_steps.empty())
        return;
    delete m_steps.front();
    m_steps.erase(m_steps.begin());
}

void CUndoStack::RemoveLastStep()
{
    if (m_steps.empty())
        return;
    delete m_steps.back();
    m_steps.pop_back();
}

void CUndoStack::RemoveAll()
{
    while (!m_steps.empty())
        RemoveLastStep();
}

bool CUndoStack::UndoLastStep(CDesignViewServices* view)
{
    if (m_steps.empty())
        return false;
    // The step leaves the stack before its records run: a record kept while it is undone goes
    // to the step before it, and the step's own list does not change under its loop.
    std::unique_ptr<CUndoStep> step(m_steps.back());
    m_steps.pop_back();
    DisableRecord();
    step->UndoAll(view);
    // Destroyed before recording is enabled again, so the items' destructors run under the same
    // condition as their Undo.
    step.reset();
    EnableRecord();
    return true;
}
