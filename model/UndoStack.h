#pragma once
// Undo: every design view owns one stack of steps; a step holds the records of one editing
// command, and each record reverts one change. There is no redo.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class CDesignViewServices;

class CUndoItem {
public:
    static constexpr uint16_t kRepaintKind = 0x8000;

    explicit CUndoItem(uint16_t kind = 0)
        : m_kind(kind)
    {
    }
    virtual ~CUndoItem() = default;
    CUndoItem(const CUndoItem&) = delete;
    CUndoItem& operator=(const CUndoItem&) = delete;

    uint16_t Kind() const { return m_kind; }
    // Reverts the change on the view; 1 when something was done.
    virtual int Undo(CDesignViewServices* view);

private:
    uint16_t m_kind;
};

// Asks for a full repaint of the view; it heads its step, so it runs after every other record.
class CUndoRepaint : public CUndoItem {
public:
    CUndoRepaint()
        : CUndoItem(kRepaintKind)
    {
    }
    int Undo(CDesignViewServices* view) override;
};

class CUndoStep {
public:
    CUndoStep() = default;
    ~CUndoStep();
    CUndoStep(const CUndoStep&) = delete;
    CUndoStep& operator=(const CUndoStep&) = delete;

    int GetSize() const { return static_cast<int>(m_items.size()); }
    // The record at the index, -1 for the newest; null when the step is empty or the index is out of range.
    CUndoItem* GetItem(int index) const;
    int Append(CUndoItem* item);
    void InsertAtHead(CUndoItem* item);
    // Reverts every record, newest first.
    void UndoAll(CDesignViewServices* view);

private:
    std::vector<CUndoItem*> m_items;
};

// The caption of a record refused for want of a step.
constexpr const char* kUndoFailureCaption = "Error";

class CUndoStack {
public:
    static constexpr int kDefaultStepLimit = 10;
    // Told the caption and text of a record refused for want of a step; the view that owns the
    // stack shows them.
    using FailureHandler = std::function<void(const std::string& caption, const std::string& text)>;

    // The limit is the "UndoStep" setting; a negative value falls back to the default.
    explicit CUndoStack(int stepLimit = kDefaultStepLimit);
    ~CUndoStack();
    CUndoStack(const CUndoStack&) = delete;
    CUndoStack& operator=(const CUndoStack&) = delete;

    void SetStepLimit(int stepLimit);
    int GetStepLimit() const { return m_stepLimit; }

    void BeginUndoStep(bool repaint = false);
    void EndUndoStep();
    int IsRecording() const;
    // Takes ownership of the record; its index in the newest step, or -1 when it was dropped
    // (a record while recording that finds no step is a failure: see SetFailureHandler).
    int AppendUndoItem(CUndoItem* item);
    // Takes ownership of a record that must be kept even while no step is being recorded: it
    // goes to the open step, else to the newest one, so that it is undone before every older
    // record. Without any step no record can need it and it is dropped. Its index in the step,
    // or -1 when it was dropped.
    int KeepUndoItem(CUndoItem* item);
    // Asks for a repaint record at the head of the step; a failure when there is no step.
    void AppendUndoRepaintItem();
    void DisableRecord() { m_recordingOff = true; }
    void EnableRecord() { m_recordingOff = false; }
    int NewStep();
    // The step at the index, -1 for the newest; null when the stack is empty.
    CUndoStep* GetStep(int index) const;
    int GetSize() const { return static_cast<int>(m_steps.size()); }
    void RemoveFirstStep();
    void RemoveLastStep();
    void RemoveAll();
    // Reverts the newest step with recording off and deletes it; false when there is none.
    // The view's Undo command wraps this with erasing and redrawing the selection marks.
    bool UndoLastStep(CDesignViewServices* view);

    // The last status text sent by BeginUndoStep (tests and the status bar read it).
    const std::string& LastStatusText() const { return m_statusText; }
    // Where failures go; the text of the last one stays readable.
    void SetFailureHandler(FailureHandler handler) { m_failureHandler = std::move(handler); }
    const std::string& LastFailureText() const { return m_failureText; }

private:
    // Keeps the text of a refused record and hands it to the handler.
    void Fail(const char* text);

    std::vector<CUndoStep*> m_steps;
    int m_stepLimit = kDefaultStepLimit;
    bool m_repaint = false;
    bool m_recordingOff = false;
    int m_depth = 0;
    bool m_newStep = false;
    std::string m_statusText;
    FailureHandler m_failureHandler;
    std::string m_failureText;
};
