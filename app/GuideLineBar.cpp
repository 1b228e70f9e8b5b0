/*
 * Builds the guide line's property page and hands it to the active view's ruler manager when Enter
 * is pressed. Controls are found by object name, which is the control id as text, so the getters
 * and setters need no member pointers. OnOK wraps the widget in a PageHandle, through which the
 * ruler manager reaches the fields by id.
 */
#include "app/GuideLineBar.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include "app/DURVENView.h"
#include "app/RulerManager.h"
#include "model/DesignView.h"
#include "model/Seg.h"
#include "resources/Resource.h"

namespace {

// The page as the guide line reads it: a page window of template 227 with its controls.
class PageHandle : public CPropertyHost, public CPageControls {
public:
    explicit PageHandle(CGuideLineBar& bar)
        : m_bar(bar)
    {
    }
    // The widget already exists and Qt owns it, so this host reports a window but leaves creating,
    // destroying, moving and titling it undone.
    bool HasWindow() const override { return true; }
    int PageId() const override { return CGuideLineBar::kPageId; }
    void DestroyPage() override { }
    bool CreatePage(int) override { return false; }
    void HidePage() override { }
    DeviceRect WindowRect() const override
    {
        // The right and bottom edges are position plus size: a bar at 10, 20 measuring 200 by 80
        // gives 10, 20, 210, 100. The position is relative to the parent widget.
        return { m_bar.x(), m_bar.y(), m_bar.x() + m_bar.width(), m_bar.y() + m_bar.height() };
    }
    DevicePoint PageClientSize() const override { return { m_bar.width(), m_bar.height() }; }
    void MoveWindow(int, int, int, int) override { }
    void ShowWindow() override { }
    void SetTitle(const std::string&) override { }

    std::string GetItemText(int id) const override { return m_bar.GetItemText(id); }
    void SetItemText(int id, const std::string& text) override { m_bar.SetItemText(id, text); }
    bool IsButtonChecked(int id) const override { return m_bar.IsButtonChecked(id); }
    void CheckRadioButton(int first, int last, int id) override { m_bar.CheckRadioButton(first, last, id); }

private:
    CGuideLineBar& m_bar;
};

QString ControlName(int id)
{
    return QString::number(id);
}

} // namespace

CGuideLineBar::CGuideLineBar(QWidget* parent)
    : QWidget(parent)
{
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(4, 4, 4, 4);
    auto* pointAngle = new QRadioButton(QStringLiteral("PA"), this);
    pointAngle->setObjectName(ControlName(IDC_GUIDE_POINT_ANGLE));
    auto* twoPoints = new QRadioButton(QStringLiteral("PP"), this);
    twoPoints->setObjectName(ControlName(IDC_GUIDE_TWO_POINTS));
    grid->addWidget(pointAngle, 0, 0, 1, 2);
    grid->addWidget(twoPoints, 0, 2, 1, 2);

    struct Field {
        int id;
        const char* label;
        int row;
        int column;
    };
    // The angle field stands after the angle symbol.
    const Field fields[] = {
        { IDC_GUIDE_X1, "X1:", 1, 0 },
        { IDC_GUIDE_Y1, "Y1:", 1, 2 },
        { IDC_GUIDE_X2, "X2:", 2, 0 },
        { IDC_GUIDE_Y2, "Y2:", 2, 2 },
        { IDC_GUIDE_ANGLE, "\u2220", 3, 0 },
    };
    for (const Field& f : fields) {
        auto* edit = new QLineEdit(this);
        edit->setObjectName(ControlName(f.id));
        grid->addWidget(new QLabel(QString::fromUtf8(f.label), this), f.row, f.column);
        // Each label takes its listed column and the edit the next one, which is why the fields
        // use columns 0 and 2: X2 has its label in column 0 and its edit in column 1.
        grid->addWidget(edit, f.row, f.column + 1);
        connect(edit, &QLineEdit::returnPressed, this, [this] { OnOK(); });
    }
    // The default button: not shown, Enter runs it.
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(ControlName(1));
    ok->setDefault(true);
    ok->hide();
    connect(ok, &QPushButton::clicked, this, [this] { OnOK(); });
    // Runs last because it looks up the "PA" button by the name given above.
    OnInitDialog();
}

void CGuideLineBar::OnInitDialog()
{
    // "PA" checked; the buttons exclude each other.
    if (auto* pointAngle = findChild<QRadioButton*>(ControlName(IDC_GUIDE_POINT_ANGLE)))
        pointAngle->setChecked(true);
}

std::string CGuideLineBar::GetItemText(int id) const
{
    const auto* edit = findChild<QLineEdit*>(ControlName(id));
    // An id without an edit reads as empty text, and SetItemText ignores such an id.
    return edit ? edit->text().toStdString() : std::string();
}

void CGuideLineBar::SetItemText(int id, const std::string& text)
{
    if (auto* edit = findChild<QLineEdit*>(ControlName(id)))
        edit->setText(QString::fromStdString(text));
}

bool CGuideLineBar::IsButtonChecked(int id) const
{
    const auto* button = findChild<QRadioButton*>(ControlName(id));
    return button && button->isChecked();
}

void CGuideLineBar::CheckRadioButton(int first, int last, int id)
{
    // Radio buttons of one parent exclude each other on their own; set them one by one so
    // that unchecking works as well.
    for (int i = first; i <= last; ++i) {
        if (auto* button = findChild<QRadioButton*>(ControlName(i))) {
            // Qt will not uncheck the checked button of an exclusive group, so exclusivity is off
            // while the state is set. An id outside first to last therefore leaves the whole range
            // unchecked.
            button->setAutoExclusive(false);
            button->setChecked(i == id);
            button->setAutoExclusive(true);
        }
    }
}

bool CGuideLineBar::OnOK()
{
    auto* view = dynamic_cast<CDURVENView*>(GetActiveDesignViewServices());
    // The cast gives null both for no active view and for a view of another kind; either way the
    // page stays as typed and false is returned.
    if (!view || !view->GetRulerManager())
        return false;
    // The handle lives on the stack and refers to this widget, so its address is valid only during
    // the call below and must not be kept.
    PageHandle page(*this);
    return view->GetRulerManager()->ApplyGuideProperties(&page);
}
