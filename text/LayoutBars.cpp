/*
 * Builds the layout property pages as one row of Qt controls and reaches each control again by its
 * number. The base constructor installs the row, and the derived constructors then append the flag
 * buttons and their own edits from left to right. Layout code shows and reads values through the
 * text and button accessors, which look the control up on each call and tolerate a missing one.
 * Enter in an edit and a click of the hidden button both end in OnOK, which passes the request to
 * the host's handler.
 */
#include "text/LayoutBars.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include "text/ArcLayout.h"

namespace {

QString ControlName(int id)
{
    // Creation and look-up must both use this plain decimal form: 1174 becomes "1174".
    return QString::number(id);
}

} // namespace

CLayoutBar::CLayoutBar(int pageId, QWidget* parent)
    : QWidget(parent)
    , m_pageId(pageId)
{
    setObjectName(ControlName(pageId));
    // Must exist before AddFlagButtons or AddEdit runs, since both cast layout() to this type
    // unchecked.
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(2, 1, 2, 1);
    row->setSpacing(2);
    // The default button: not shown, Enter runs it.
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(ControlName(1));
    ok->setDefault(true);
    ok->hide();
    connect(ok, &QPushButton::clicked, this, [this] { OnOK(); });
    // A box of the templates that nothing reads.
    auto* hidden = new QCheckBox(this);
    hidden->setObjectName(ControlName(1441));
    hidden->hide();
}

void CLayoutBar::AddFlagButtons()
{
    struct Button {
        int id;
        const char* caption;
        bool radio;
    };
    // Table order is the order on screen.
    static const Button kButtons[] = {
        { kLayoutOutsideButton, "OutSide", true },
        { kLayoutInsideButton, "InSide", true },
        { kLayoutCenterLineButton, "CenterLine", true },
        { kLayoutCenterWordButton, "CenterWord", true },
        { kLayoutThrowBackCheck, "ThrowBack", false },
        { kLayoutRotate180Check, "Rotate180", false },
        { kLayoutAutoFillCheck, "AutoFill", false },
    };
    auto* row = static_cast<QHBoxLayout*>(layout());
    for (const Button& b : kButtons) {
        QAbstractButton* button = b.radio ? static_cast<QAbstractButton*>(new QRadioButton(this))
                                          : static_cast<QAbstractButton*>(new QCheckBox(this));
        button->setObjectName(ControlName(b.id));
        button->setToolTip(QString::fromLatin1(b.caption));
        row->addWidget(button);
    }
}

// A null or empty label adds the edit alone. Labels are UTF-8, as the angle sign needs.
void CLayoutBar::AddEdit(int id, const char* label)
{
    auto* row = static_cast<QHBoxLayout*>(layout());
    if (label && *label)
        row->addWidget(new QLabel(QString::fromUtf8(label), this));
    auto* edit = new QLineEdit(this);
    edit->setObjectName(ControlName(id));
    // Matches the 20 characters CPathLayout::ReadProperties takes; longer text set by code is cut
    // as well.
    edit->setMaxLength(20);
    edit->setFixedWidth(48);
    row->addWidget(edit);
    connect(edit, &QLineEdit::returnPressed, this, [this] { OnOK(); });
}

// An unknown id gives an empty string, which CPathLayout::ReadProperties takes as "keep the old
// value".
std::string CLayoutBar::GetItemText(int id) const
{
    const auto* edit = findChild<QLineEdit*>(ControlName(id));
    return edit ? edit->text().toStdString() : std::string();
}

void CLayoutBar::SetItemText(int id, const std::string& text)
{
    if (auto* edit = findChild<QLineEdit*>(ControlName(id)))
        edit->setText(QString::fromStdString(text));
}

bool CLayoutBar::IsButtonChecked(int id) const
{
    const auto* button = findChild<QAbstractButton*>(ControlName(id));
    return button && button->isChecked();
}

void CLayoutBar::CheckRadioButton(int first, int last, int id)
{
    // Radio buttons of one parent exclude each other on their own; set them one by one so
    // that unchecking works as well.
    for (int i = first; i <= last; ++i) {
        if (auto* button = findChild<QAbstractButton*>(ControlName(i))) {
            const bool exclusive = button->autoExclusive();
            // While exclusive, Qt refuses to uncheck the group's checked button. With 5, 7 and id
            // 6, button 6 ends checked, 5 and 7 cleared; ids without a button are skipped.
            button->setAutoExclusive(false);
            button->setChecked(i == id);
            button->setAutoExclusive(exclusive);
        }
    }
}

bool CLayoutBar::OnOK()
{
    // Calling an empty std::function would throw, so it is tested first.
    return m_apply && m_apply();
}

CArcLayoutBar::CArcLayoutBar(QWidget* parent)
    : CLayoutBar(kArcLayoutPageId, parent)
{
    AddFlagButtons();
    AddEdit(1278, "\u2220");
    AddEdit(1279, "\u2220");
    AddEdit(1446, "R");
}

CVaultLayoutBar::CVaultLayoutBar(QWidget* parent)
    : CLayoutBar(kVaultLayoutPageId, parent)
{
    AddFlagButtons();
    AddEdit(1144, "Width:");
    AddEdit(1145, "Height:");
}

CPathLayoutBar::CPathLayoutBar(QWidget* parent)
    : CLayoutBar(kPathLayoutPageId, parent)
{
    AddFlagButtons();
    // Both ids must equal kOffLineEdit and kGapEdit in PathLayout.cpp, or the values are silently
    // neither shown nor read.
    AddEdit(1174, "OffLine");
    AddEdit(1200, "Gap");
}

// A non-null parent owns the returned bar and deletes it.
QWidget* CreateLayoutBar(int templateId, QWidget* parent)
{
    switch (templateId) {
    case kArcLayoutPageId: return new CArcLayoutBar(parent);
    case kVaultLayoutPageId: return new CVaultLayoutBar(parent);
    case kPathLayoutPageId: return new CPathLayoutBar(parent);
    default: return nullptr;
    }
}
