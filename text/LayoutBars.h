#pragma once
// The property pages of the arc (template 260), arch (1159) and path (268) layouts: a row of
// position buttons, the ThrowBack / Rotate180 / AutoFill boxes and the kind's edits. Each
// control's object name is its control id, so the property window and tests find them. The
// buttons only hold state: the layout reads them when the page is applied. Enter in the page
// asks the host (the property window) to apply it to the selected block.

#include <QWidget>
#include <functional>
#include <string>

#include "model/GuideLine.h"

class CLayoutBar : public QWidget, public CPageControls {
    Q_OBJECT
public:
    // The page's template id; its controls.
    int PageId() const { return m_pageId; }

    std::string GetItemText(int id) const override;
    void SetItemText(int id, const std::string& text) override;
    bool IsButtonChecked(int id) const override;
    // Works on check boxes too: the one of first..last whose id is given is checked, the others
    // cleared (a single box with id 0 is cleared).
    void CheckRadioButton(int first, int last, int id) override;

    // What Enter does: the host applies the page to its selected block; true when taken.
    void SetApplyHandler(std::function<bool()> handler) { m_apply = std::move(handler); }
    // Enter: nothing without a host handler.
    bool OnOK();

protected:
    CLayoutBar(int pageId, QWidget* parent);
    // The position buttons and flag boxes every layout bar has.
    void AddFlagButtons();
    // An edit with a label before it; Enter in it applies the page.
    void AddEdit(int id, const char* label);

private:
    int m_pageId;
    std::function<bool()> m_apply;
};

class CArcLayoutBar : public CLayoutBar {
    Q_OBJECT
public:
    explicit CArcLayoutBar(QWidget* parent = nullptr);
};

class CVaultLayoutBar : public CLayoutBar {
    Q_OBJECT
public:
    explicit CVaultLayoutBar(QWidget* parent = nullptr);
};

class CPathLayoutBar : public CLayoutBar {
    Q_OBJECT
public:
    explicit CPathLayoutBar(QWidget* parent = nullptr);
};

// The bar of a layout page template (260, 1159 or 268) as a child of the parent; null for any
// other template.
QWidget* CreateLayoutBar(int templateId, QWidget* parent);
