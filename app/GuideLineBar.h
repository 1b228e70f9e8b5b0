#pragma once
// The guide line's property page (template 227): "PA" a point and an angle, or "PP" two
// points. Each control's object name is its control id ("1123" .. "1177"), so the property
// window and tests find them. Enter in the page takes it into the selected guide line of the
// active design view.

#include <QWidget>
#include <string>

#include "model/GuideLine.h"

class CGuideLineBar : public QWidget, public CPageControls {
    Q_OBJECT
public:
    explicit CGuideLineBar(QWidget* parent = nullptr);

    // The template id the page is made from.
    static constexpr int kPageId = 227;

    std::string GetItemText(int id) const override;
    void SetItemText(int id, const std::string& text) override;
    bool IsButtonChecked(int id) const override;
    void CheckRadioButton(int first, int last, int id) override;

    // Enter: the page goes to the active design view's ruler manager; nothing without one.
    // Returns whether a guide line took it.
    bool OnOK();

private:
    void OnInitDialog();
};
