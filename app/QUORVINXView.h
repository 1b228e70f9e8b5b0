#pragma once
// The design view: the window in which a sign is drawn and edited. It adds to the base view the
// editing state of one document window (tool, edited block, pending block, undo stack,
// trackers), paints the page, its blocks, guides and marks, takes the document's update
// hints, and holds the command map of every drawing and editing command of the document window.

#include "app/DURVENView.h"

class CQUORVINXDoc;
class CTextAttr;

class CQUORVINXView : public CDURVENView {
    Q_OBJECT
public:
    explicit CQUORVINXView(CQUORVINXDoc* document, QWidget* parent = nullptr);
    ~CQUORVINXView() override;

    CQUORVINXDoc* GetDocument() const { return m_pDocument; }

    void OnInitialUpdate() override;
    // The window became (or stopped being) the active view.
    void OnActivateView(bool activate);

    // Text attributes in force; null stands for the global defaults.
    CTextAttr* m_pTextAttr = nullptr;

private:
    CQUORVINXDoc* m_pDocument;
};

// The active view of the active document window when it is a design view; null otherwise
// (no main window, no document window, or another kind of view active, as in print preview).
CQUORVINXView* GetActiveDesignView();
