#pragma once
// A document window: a child of the main window's document area holding the design view of
// one document, always maximised. It owns the document while it is open and takes the
// document's own commands (Save, Save As, Close) and the palette setting dialog (40058).

#include <QMdiSubWindow>
#include <memory>
#include <string>

#include "platform/CommandRouter.h"

class CQUORVINXDoc;
class CQUORVINXView;

// The document's own commands on the command route, between the view and its window.
class CDocumentTarget : public CCmdTarget {
public:
    explicit CDocumentTarget(class CQUORVINXFrame* frame);
};

class CQUORVINXFrame : public QMdiSubWindow, public CCmdTarget {
    Q_OBJECT
public:
    // Takes the document; makes its view.
    CQUORVINXFrame(std::unique_ptr<CQUORVINXDoc> document, QWidget* parent = nullptr);
    ~CQUORVINXFrame() override;

    CQUORVINXDoc* GetDocument() const { return m_pDocument.get(); }
    // Gives the document up (the window is about to go); the view goes with it first.
    std::unique_ptr<CQUORVINXDoc> TakeDocument();
    CQUORVINXView* GetView() const { return m_pView; }
    CCmdTarget* DocumentTarget() { return &m_docTarget; }

    // The file the document was read from or saved to; empty for a new one.
    const std::string& PathName() const { return m_path; }
    void SetPathName(const std::string& path);
    // The name shown in the title: the file's name, or "DURVEN<n>" for a new document.
    const QString& Title() const { return m_title; }
    void SetTitle(const QString& title);

    // Command 40058: the palette setting dialog; the palette bar is filled again after a Save.
    void OnPaletteSetting();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    std::unique_ptr<CQUORVINXDoc> m_pDocument;
    CQUORVINXView* m_pView = nullptr;
    CDocumentTarget m_docTarget;
    std::string m_path;
    QString m_title;
};
