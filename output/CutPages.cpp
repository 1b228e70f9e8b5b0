/*
 * Builds the two pages of cut settings and carries what the user enters into the global options,
 * the cutter device and the cut view. Check boxes write their option at the click, while some text
 * fields are taken when they lose the focus and the others wait for ReadPanel. Changes to the
 * colour filter or the text lines post a rebuild of the job to the frame; save-paper, mirror,
 * rotation and zoom go straight to the view. The arrow buttons move the paper rectangle by its
 * side less the lap and then only repaint. The frame may have no view yet, so each use of it is
 * checked first.
 */
#include "output/CutPages.h"

#include <QCheckBox>
#include <QFocusEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QVBoxLayout>
#include <cmath>
#include <functional>
#include <utility>

#include "output/CutFrame.h"
#include "output/CutInfo.h"
#include "output/CutView.h"
#include "output/CutterDevice.h"
#include "output/Port.h"
#include "output/PortSetupDlg.h"
#include "platform/DialogControls.h"
#include "platform/DialogRunner.h"
#include "platform/MessageBox.h"

using dlg::Control;

namespace {

// A field whose value is taken when it loses the focus.
class FocusOutEdit : public QLineEdit {
public:
    // The callback may be empty; such a field is a plain edit whose text waits until somebody
    // reads it.
    FocusOutEdit(QWidget* parent, std::function<void()> onFocusOut)
        : QLineEdit(parent)
        , m_onFocusOut(std::move(onFocusOut))
    {
    }

protected:
    void focusOutEvent(QFocusEvent* event) override
    {
        // The base class finishes its own focus handling first, because the callback may replace
        // the text of this very field.
        QLineEdit::focusOutEvent(event);
        if (m_onFocusOut)
            m_onFocusOut();
    }

private:
    std::function<void()> m_onFocusOut;
};

QCheckBox* CheckBox(QWidget* parent, int id, const char* text)
{
    auto* box = Control<QCheckBox>(parent, id);
    box->setText(QString::fromLatin1(text));
    return box;
}

// The control's number becomes its object name, as decimal text. The handler is optional: Close
// and the two scale fields have none and are read in ReadPanel.
FocusOutEdit* Edit(QWidget* parent, int id, std::function<void()> onFocusOut = {})
{
    auto* edit = new FocusOutEdit(parent, std::move(onFocusOut));
    edit->setObjectName(QString::number(id));
    return edit;
}

QString Fixed(double value, int decimals)
{
    return QString::number(value, 'f', decimals);
}

// The field as a number; text that is no number reads as 0.
double Number(const QLineEdit* edit)
{
    bool ok = false;
    const double value = edit->text().trimmed().toDouble(&ok);
    // The conversion accepts words such as "inf" and "nan", so the finite test is needed besides
    // ok; they read as 0 too.
    return ok && std::isfinite(value) ? value : 0.0;
}

// Text that is no whole number reads as 0, and so does one with a fraction or beyond the range of
// int: "12" gives 12, "12.5" gives 0.
int Integer(const QLineEdit* edit)
{
    bool ok = false;
    const int value = edit->text().trimmed().toInt(&ok);
    return ok ? value : 0;
}

// A knife offset outside 0.1 to 0.51 millimetres is no drag knife's: the usual one is taken.
float KnifeOffset(double value)
{
    // Both limits themselves are accepted. Unreadable text arrives as 0 from Number, falls below
    // 0.1 and so takes 0.35 as well.
    return value > 0.51 || value < 0.1 ? 0.35f : static_cast<float>(value);
}

// Each entry a swatch of the colour whose stored value is its text, framed in navy when
// selected, else in white.
class ColorItemDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        // The text is the decimal form of a value with red in bits 16 to 23, green in 8 to 15 and
        // blue in the lowest eight. For example, "16711680" is 0xFF0000 and gives pure red; text
        // that is no number gives 0, black.
        const uint32_t stored = index.data(Qt::DisplayRole).toString().toUInt();
        const QColor fill((stored >> 16) & 0xFF, (stored >> 8) & 0xFF, stored & 0xFF);
        const bool selected = (option.state & QStyle::State_Selected) != 0;
        const QRect area = option.rect.adjusted(2, 0, -2, 0);
        painter->save();
        painter->fillRect(area, fill);
        QPen pen(selected ? QColor(0, 0, 128) : QColor(255, 255, 255));
        pen.setWidth(2);
        pen.setJoinStyle(Qt::MiterJoin);
        painter->setPen(pen);
        // The two-pixel pen is centred on the rectangle's edge, so the inset of one pixel keeps
        // the whole frame within the filled area.
        painter->drawRect(area.adjusted(1, 1, -1, -1));
        painter->restore();
    }
    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override { return { 20, 16 }; }
};

// An arrow button drawn from its image at its top-left corner, the pressed look while held.
class ArrowButton : public QPushButton {
public:
    ArrowButton(QWidget* parent, int id, const char* text, int image)
        : QPushButton(QString::fromLatin1(text), parent)
        , m_image(image)
    {
        setObjectName(QString::number(id));
        setFixedSize(16, 16);
        // Without focus of its own, the button leaves the focus in the lap field when clicked. The
        // field's focus-out handler then does not run, which is why the paging methods call
        // ReadLap themselves instead of using the stored lap.
        setFocusPolicy(Qt::NoFocus);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        // The base class does not paint, so the button's text is not drawn; the image alone shows,
        // and isDown picks its pressed form.
        painter.drawPixmap(0, 0, CPlotControlPage::ArrowImage(m_image, isDown()));
    }

private:
    int m_image;
};

constexpr int kColorBoxWide = 120;
constexpr int kColorBoxNarrow = 15;

} // namespace

// ---- Option page ----

CCutOptionPage::CCutOptionPage(CCutFrame* frame, QWidget* parent)
    : QWidget(parent)
    , m_frame(frame)
{
    setObjectName(QString::number(IDD));
    m_savePaper = CheckBox(this, IDC_SAVE_PAPER, "SavePaper");
    m_color = CheckBox(this, IDC_COLOR, "Color");
    m_colorList = Control<QListWidget>(this, IDC_COLOR_LIST);
    // A Qt item view does not take ownership of its delegate; the list as parent deletes it.
    m_colorList->setItemDelegate(new ColorItemDelegate(m_colorList));
    m_colorList->setSelectionMode(QAbstractItemView::SingleSelection);
    m_colorList->setFixedHeight(60);
    m_autoFeed = CheckBox(this, IDC_AUTO_FEED, "AutoFeed");
    m_textLine = CheckBox(this, IDC_TEXT_LINE, "TextLine");
    m_pageRect = CheckBox(this, IDC_PAGE_RECT, "PageRect");
    m_sort = CheckBox(this, IDC_SORT, "Sort");
    m_plotdesk = CheckBox(this, IDC_PLOTDESK, "Plotdesk");
    auto* mirror = Control<QPushButton>(this, IDC_MIRROR);
    mirror->setText(QStringLiteral("MIRROR"));
    auto* rotate = Control<QPushButton>(this, IDC_ROTATE90);
    rotate->setText(QStringLiteral("Rotate90"));
    // The two fields take their value on losing the focus, not at each key, so a half-typed number
    // is not applied.
    m_accuracy = Edit(this, IDC_ACCURACY, [this] { OnAccuracyChanged(); });
    m_zoom = Edit(this, IDC_ZOOM, [this] { OnZoomChanged(); });

    auto* colorRow = new QHBoxLayout;
    colorRow->addWidget(m_color, 0, Qt::AlignLeft | Qt::AlignTop);
    colorRow->addWidget(m_colorList, 1);
    colorRow->addStretch();
    auto* fields = new QGridLayout;
    fields->addWidget(new QLabel(QStringLiteral("ACC:"), this), 0, 0);
    fields->addWidget(m_accuracy, 0, 1);
    fields->addWidget(new QLabel(QStringLiteral("ZOOM:"), this), 1, 0);
    fields->addWidget(m_zoom, 1, 1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->addWidget(m_savePaper);
    layout->addLayout(colorRow);
    for (QWidget* w :
        { static_cast<QWidget*>(m_autoFeed), static_cast<QWidget*>(m_textLine),
            static_cast<QWidget*>(m_pageRect), static_cast<QWidget*>(m_sort),
            static_cast<QWidget*>(m_plotdesk), static_cast<QWidget*>(mirror), static_cast<QWidget*>(rotate) })
        layout->addWidget(w);
    layout->addLayout(fields);
    layout->addStretch();

    // The boxes are connected to clicked, which setChecked does not raise. OnInitDialog and
    // EnablePlotdesk can therefore set them without running these handlers. The list's
    // itemSelectionChanged is different: changes made by code raise it too, so FillColorList has
    // to block it.
    connect(m_savePaper, &QCheckBox::clicked, this, &CCutOptionPage::OnSavePaper);
    connect(m_color, &QCheckBox::clicked, this, &CCutOptionPage::OnColorCheck);
    connect(m_colorList, &QListWidget::itemSelectionChanged, this, &CCutOptionPage::OnColorSelected);
    connect(m_autoFeed, &QCheckBox::clicked, this, [](bool on) { g_CutInfo.AutoFeed = on ? 1 : 0; });
    connect(m_textLine, &QCheckBox::clicked, this, &CCutOptionPage::OnTextLine);
    connect(m_pageRect, &QCheckBox::clicked, this, [](bool on) { g_CutInfo.PageRect = on ? 1 : 0; });
    connect(m_sort, &QCheckBox::clicked, this, [](bool on) { g_CutInfo.Sort = on ? 1 : 0; });
    connect(m_plotdesk, &QCheckBox::clicked, this, [](bool on) { g_CutInfo.RemoteCut = on ? 1 : 0; });
    connect(mirror, &QPushButton::clicked, this, &CCutOptionPage::OnMirror);
    connect(rotate, &QPushButton::clicked, this, &CCutOptionPage::OnRotate90);
    // This comes last because it writes to the controls created above.
    OnInitDialog();
}

CCUTView* CCutOptionPage::View() const
{
    return m_frame ? m_frame->GetCutView() : nullptr;
}

// The rebuild is queued, so it does not run inside the signal handler of the control that asked
// for it.
void CCutOptionPage::PostRedraw()
{
    if (m_frame)
        m_frame->PostCommand(CCutFrame::kGetRedraw);
}

void CCutOptionPage::OnInitDialog()
{
    const CCutInfo& o = g_CutInfo;
    m_plotdesk->setChecked(o.RemoteCut != 0);
    m_pageRect->setChecked(o.PageRect != 0);
    m_savePaper->setChecked(o.SavePaper != 0);
    m_autoFeed->setChecked(o.AutoFeed != 0);
    m_textLine->setChecked(o.TextLine != 0);
    m_sort->setChecked(o.Sort != 0);
    // The filter outlives one cut window in a run; the box and the list show it as it stands.
    m_color->setChecked(o.ColorFilterOn != 0);
    m_colorList->setVisible(o.ColorFilterOn != 0);
    m_color->setFixedWidth(o.ColorFilterOn ? kColorBoxNarrow : kColorBoxWide);
    m_accuracy->setText(Fixed(o.CurveAccurate, 2));
    m_zoom->setText(Fixed(o.ZoomCut, 2));
    // A port without a number, such as "File", cannot use the cutting manager. This clears and
    // greys the box; g_CutInfo.RemoteCut itself changes when StoreChecks copies the box into it.
    if (CPort::GetPortNumber(o.Port) < 1)
        EnablePlotdesk(false);
}

// Copies the boxes into whichever options object the caller passes, which need not be the global
// one. The colour filter is left out; OnColorCheck and OnColorSelected write that to g_CutInfo
// themselves.
void CCutOptionPage::StoreChecks(CCutInfo& options)
{
    options.RemoteCut = m_plotdesk->isChecked() ? 1 : 0;
    options.PageRect = m_pageRect->isChecked() ? 1 : 0;
    options.SavePaper = m_savePaper->isChecked() ? 1 : 0;
    options.AutoFeed = m_autoFeed->isChecked() ? 1 : 0;
    options.TextLine = m_textLine->isChecked() ? 1 : 0;
    options.Sort = m_sort->isChecked() ? 1 : 0;
}

void CCutOptionPage::EnablePlotdesk(bool enable)
{
    if (!enable)
        m_plotdesk->setChecked(false);
    m_plotdesk->setEnabled(enable);
}

void CCutOptionPage::FillColorList(const std::vector<std::string>& colors)
{
    // Clearing the list may change its selection. Unblocked, that would reach OnColorSelected,
    // which could set the filter colour and post another rebuild although the user chose nothing.
    const QSignalBlocker blocker(m_colorList);
    m_colorList->clear();
    for (const std::string& color : colors)
        m_colorList->addItem(QString::fromStdString(color));
}

void CCutOptionPage::OnSavePaper()
{
    // The option is stored before the view is told, and it is kept even when there is no view.
    g_CutInfo.SavePaper = m_savePaper->isChecked() ? 1 : 0;
    if (CCUTView* view = View())
        view->OnSavePaper(g_CutInfo.SavePaper != 0);
}

void CCutOptionPage::OnColorCheck()
{
    const bool on = m_color->isChecked();
    // FilterColor is not touched here. If no colour has been picked since the options were loaded
    // it is still -1, so switching the filter on leaves every colour in the job until one is
    // selected.
    g_CutInfo.ColorFilterOn = on ? 1 : 0;
    // Narrowed to its box, the check box leaves the room beside it to the list.
    m_color->setFixedWidth(on ? kColorBoxNarrow : kColorBoxWide);
    m_colorList->setVisible(on);
    PostRedraw();
}

void CCutOptionPage::OnColorSelected()
{
    // With no current entry, or with text that does not fit a signed int, the former filter colour
    // stays and no rebuild is posted.
    QListWidgetItem* item = m_colorList->currentItem();
    if (!item)
        return;
    bool ok = false;
    const int color = item->text().toInt(&ok);
    if (!ok)
        return;
    g_CutInfo.FilterColor = color;
    PostRedraw();
}

void CCutOptionPage::OnTextLine()
{
    g_CutInfo.TextLine = m_textLine->isChecked() ? 1 : 0;
    PostRedraw();
}

void CCutOptionPage::OnMirror()
{
    if (CCUTView* view = View())
        view->OnMirror();
}

void CCutOptionPage::OnRotate90()
{
    if (CCUTView* view = View())
        view->OnRotate90();
}

void CCutOptionPage::OnAccuracyChanged()
{
    const double value = Number(m_accuracy);
    // Unreadable text counts as 0 and ends here too: "abc" and "0.3" both become 0.5, whereas "2"
    // is stored as 2.0 and the field keeps it as typed. The job is not rebuilt for a new accuracy.
    if (value < 0.5) {
        m_accuracy->setText(QStringLiteral("0.5"));
        g_CutInfo.CurveAccurate = 0.5f;
        return;
    }
    g_CutInfo.CurveAccurate = static_cast<float>(value);
}

void CCutOptionPage::OnZoomChanged()
{
    // The view applies the factor, so without one the entry is not taken and the field stays as
    // typed.
    CCUTView* view = View();
    if (!view)
        return;
    const double value = Number(m_zoom);
    // The view refuses a negative factor; the field then shows the one in force.
    if (!view->OnZoomChanged(static_cast<float>(value))) {
        m_zoom->setText(Fixed(g_CutInfo.ZoomCut, 2));
        return;
    }
    // Zero, which unreadable text also gives, is handed to the view like any other factor; once
    // accepted, the field shows 1 for it.
    if (value == 0)
        m_zoom->setText(QStringLiteral("1"));
}

// ---- Plot-control page ----

CPlotControlPage::CPlotControlPage(CCutFrame* frame, QWidget* parent)
    : QWidget(parent)
    , m_frame(frame)
{
    setObjectName(QString::number(IDD));
    m_plotMode = CheckBox(this, IDC_PLOT_MODE, "PlotMode");
    m_knife = Edit(this, IDC_KNIFE, [this] { OnKnifeChanged(); });
    // Close and the scale fields have no focus handler: what is typed there reaches the driver
    // when ReadPanel runs.
    m_close = Edit(this, IDC_CLOSE);
    m_scaleX = Edit(this, IDC_SCALE_X);
    m_scaleY = Edit(this, IDC_SCALE_Y);
    m_lap = Edit(this, IDC_LAP, [this] { OnLapChanged(); });
    m_pause = CheckBox(this, IDC_PAUSE, "Pause");
    // The last argument is the picture number of ArrowImage, not the order on the page: 0 left, 1
    // right, 2 up, 3 down.
    auto* up = new ArrowButton(this, IDC_PAGE_UP, "^", 2);
    auto* left = new ArrowButton(this, IDC_PAGE_LEFT, "<", 0);
    auto* right = new ArrowButton(this, IDC_PAGE_RIGHT, ">", 1);
    auto* down = new ArrowButton(this, IDC_PAGE_DOWN, "V", 3);
    auto* portSetting = Control<QPushButton>(this, IDC_PORT_SETTING);
    portSetting->setText(QStringLiteral("PortSetting"));

    auto* fields = new QGridLayout;
    fields->addWidget(new QLabel(QStringLiteral("knife:"), this), 0, 0);
    fields->addWidget(m_knife, 0, 1);
    fields->addWidget(new QLabel(QStringLiteral("Close:"), this), 1, 0);
    fields->addWidget(m_close, 1, 1);
    auto* scale = new QGroupBox(QStringLiteral("Scale"), this);
    auto* scaleGrid = new QGridLayout(scale);
    scaleGrid->addWidget(new QLabel(QStringLiteral("X"), scale), 0, 0);
    scaleGrid->addWidget(m_scaleX, 0, 1);
    scaleGrid->addWidget(new QLabel(QStringLiteral("Y"), scale), 1, 0);
    scaleGrid->addWidget(m_scaleY, 1, 1);
    auto* split = new QGroupBox(QStringLiteral("SplitPage"), this);
    auto* splitGrid = new QGridLayout(split);
    splitGrid->addWidget(new QLabel(QStringLiteral("Lap:"), split), 0, 0);
    // The lap field spans three columns so that the arrows below it can form a cross, with up and
    // down in the middle column and left and right on either side.
    splitGrid->addWidget(m_lap, 0, 1, 1, 3);
    splitGrid->addWidget(up, 1, 2);
    splitGrid->addWidget(left, 2, 1);
    splitGrid->addWidget(right, 2, 3);
    splitGrid->addWidget(down, 3, 2);
    auto* desk = new QGroupBox(QStringLiteral("Plotdesk"), this);
    auto* deskLayout = new QVBoxLayout(desk);
    deskLayout->addWidget(m_pause);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->addWidget(m_plotMode);
    layout->addLayout(fields);
    layout->addWidget(scale);
    layout->addWidget(split);
    layout->addWidget(desk);
    layout->addWidget(portSetting);
    layout->addStretch();

    connect(m_pause, &QCheckBox::clicked, this, [](bool on) { g_CutInfo.PauseCut = on ? 1 : 0; });
    connect(up, &QPushButton::clicked, this, &CPlotControlPage::OnPageUp);
    connect(left, &QPushButton::clicked, this, &CPlotControlPage::OnPageLeft);
    connect(right, &QPushButton::clicked, this, &CPlotControlPage::OnPageRight);
    connect(down, &QPushButton::clicked, this, &CPlotControlPage::OnPageDown);
    connect(portSetting, &QPushButton::clicked, this, &CPlotControlPage::OnPortSetting);
    OnInitDialog();
}

void CPlotControlPage::OnInitDialog()
{
    m_lap->setText(QString::number(g_CutInfo.PageGaps));
    m_pause->setChecked(g_CutInfo.PauseCut != 0);
    ShowDevice(g_CutterDevice);
}

void CPlotControlPage::ShowDevice(const CCutterDevice& driver)
{
    // Plot mode is offered when m_HardOffset is 0 or the device has a plot command. With
    // m_HardOffset 1 and an empty PlotCmd the box is greyed and unchecked whatever m_PenMode says,
    // and ReadPanel then stores 0 for the mode. The knife field depends on m_HardOffset alone.
    const bool plotMode = driver.m_HardOffset == 0 || !driver.m_commands.PlotCmd.empty();
    m_plotMode->setEnabled(plotMode);
    m_plotMode->setChecked(plotMode && driver.m_PenMode != 0);
    m_knife->setEnabled(driver.m_HardOffset == 0);
    m_knife->setText(Fixed(driver.m_Offset, 2));
    m_close->setText(QString::number(driver.m_OVERCUT));
    // ReadPanel takes the scale back from this text, so what lies beyond the fourth decimal is
    // lost on the way: 1.00004 comes back as 1. The knife offset is rounded to two decimals in the
    // same way.
    m_scaleX->setText(Fixed(driver.m_RatioX, 4));
    m_scaleY->setText(Fixed(driver.m_RatioY, 4));
}

void CPlotControlPage::ReadPanel(CCutterDevice* driver, CCutInfo* options)
{
    // The two pointers are independent: a caller may fill a driver of its own and still write the
    // lap and Pause to the global options.
    CCutterDevice& d = driver ? *driver : g_CutterDevice;
    CCutInfo& o = options ? *options : g_CutInfo;
    d.m_OVERCUT = Integer(m_close);
    // The limits are applied here again, since the field may still hold the focus and
    // OnKnifeChanged may not have corrected it.
    d.m_Offset = KnifeOffset(Number(m_knife));
    d.m_PenMode = m_plotMode->isChecked() ? 1 : 0;
    d.m_RatioX = static_cast<float>(Number(m_scaleX));
    d.m_RatioY = static_cast<float>(Number(m_scaleY));
    // The lap and Pause are taken as they change; a lap typed just before Cut is taken here.
    o.PageGaps = ReadLap();
    o.PauseCut = m_pause->isChecked() ? 1 : 0;
}

void CPlotControlPage::OnKnifeChanged()
{
    // Only the text is put right, with the same limits as KnifeOffset; the device gets its value
    // from ReadPanel.
    const double value = Number(m_knife);
    if (value > 0.51 || value < 0.1)
        m_knife->setText(QStringLiteral("0.35"));
}

// Reads the field without storing the result; the caller decides where it goes. The value to fall
// back on comes from g_CutInfo, even when ReadPanel is filling another options object.
int CPlotControlPage::ReadLap()
{
    bool ok = false;
    const int lap = m_lap->text().trimmed().toInt(&ok);
    // A negative lap would step the paper by more than its side and leave gaps in the cut.
    if (!ok || lap < 0) {
        m_lap->setText(QString::number(g_CutInfo.PageGaps));
        return g_CutInfo.PageGaps;
    }
    // Zero is accepted and makes neighbouring paper positions meet without overlapping.
    return lap;
}

void CPlotControlPage::OnLapChanged()
{
    g_CutInfo.PageGaps = ReadLap();
}

// Moving the paper leaves the job as it is, so a repaint is enough and no rebuild is posted.
void CPlotControlPage::Repaint()
{
    if (m_frame && m_frame->GetCutView())
        m_frame->GetCutView()->Invalidate(true);
}

void CPlotControlPage::OnPageUp()
{
    CFloatRect& paper = g_CutInfo.PaperRect;
    // The height is taken before the top moves and is used to set the bottom again, so the paper
    // keeps its size.
    const float height = paper.Height();
    // With a height of 900 and a lap of 10 the step is 890: a top of 1780 goes to 890 and then to
    // 0. From 500 the result would be -390, so the paper stops at 0 with a beep.
    float top = paper.top - (height - static_cast<float>(ReadLap()));
    if (top < 0) {
        top = 0;
        MessageBeep(0);
    }
    paper.top = top;
    paper.bottom = top + height;
    Repaint();
}

void CPlotControlPage::OnPageLeft()
{
    CFloatRect& paper = g_CutInfo.PaperRect;
    const float width = paper.Width();
    // The same step sideways: a paper 400 wide with a lap of 10 moves by 390. Arriving exactly at
    // 0 does not beep; only a position below 0 does.
    float left = paper.left - (width - static_cast<float>(ReadLap()));
    if (left < 0) {
        left = 0;
        MessageBeep(0);
    }
    paper.left = left;
    paper.right = left + width;
    Repaint();
}

void CPlotControlPage::OnPageRight()
{
    CFloatRect& paper = g_CutInfo.PaperRect;
    // Read before left changes, because the old width is needed to place the right edge.
    const float width = paper.Width();
    // For a width of 400 and a lap of 10, left goes from 0 to 390 and right from 400 to 790, so
    // both positions cover the strip from 390 to 400. There is no limit in this direction.
    paper.left += width - static_cast<float>(ReadLap());
    paper.right = paper.left + width;
    Repaint();
}

void CPlotControlPage::OnPageDown()
{
    CFloatRect& paper = g_CutInfo.PaperRect;
    const float height = paper.Height();
    // A height of 900 and a lap of 10 take the top from 0 to 890 and the bottom to 1790. As in
    // OnPageRight, nothing stops the paper at the end of the job.
    paper.top += height - static_cast<float>(ReadLap());
    paper.bottom = paper.top + height;
    Repaint();
}

void CPlotControlPage::OnPortSetting()
{
    // The dialog lives on the stack although it has a parent; its destructor takes it out of the
    // page's children, so it is not deleted twice.
    CPortSetupDlg dialog(this);
    RunModalDialog(dialog);
}

QPixmap CPlotControlPage::ArrowImage(int index, bool pressed)
{
    // A raised grey button face with a black arrow; pressed, the face is sunken and the arrow
    // one pixel down and right.
    constexpr int size = 14;
    QPixmap image(size, size);
    image.fill(QColor(192, 192, 192));
    QPainter painter(&image);
    const QColor light(255, 255, 255);
    const QColor dark(128, 128, 128);
    painter.setPen(pressed ? dark : light);
    painter.drawLine(0, 0, size - 1, 0);
    painter.drawLine(0, 0, 0, size - 1);
    // This pair of edges is drawn second, so the top-right and bottom-left corner pixels, which
    // both pairs share, take its colour.
    painter.setPen(pressed ? light : dark);
    painter.drawLine(size - 1, 0, size - 1, size - 1);
    painter.drawLine(0, size - 1, size - 1, size - 1);
    const qreal shift = pressed ? 1 : 0;
    // The centre is 7, or 8 when pressed, and all arrow points are measured from it, so the arrow
    // shifts as a whole. The left arrow, for example, has its tip at (4, 7) and its base from (9,
    // 3) to (9, 11).
    const qreal c = size / 2.0 + shift;
    QPainterPath arrow;
    switch (index) {
    case 0: // left
        arrow.moveTo(c - 3, c);
        arrow.lineTo(c + 2, c - 4);
        arrow.lineTo(c + 2, c + 4);
        break;
    case 1: // right
        arrow.moveTo(c + 3, c);
        arrow.lineTo(c - 2, c - 4);
        arrow.lineTo(c - 2, c + 4);
        break;
    case 2: // up
        arrow.moveTo(c, c - 3);
        arrow.lineTo(c - 4, c + 2);
        arrow.lineTo(c + 4, c + 2);
        break;
    // Any index other than 0, 1 and 2 ends here, not just 3.
    default: // down
        arrow.moveTo(c, c + 3);
        arrow.lineTo(c - 4, c - 2);
        arrow.lineTo(c + 4, c - 2);
        break;
    }
    arrow.closeSubpath();
    // Smoothing is switched on after the edges are drawn, so they stay sharp one-pixel lines and
    // only the arrow's slanted sides are softened.
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(arrow, Qt::black);
    return image;
}
