/*
 * Shows the current palette of g_PaletteManager as a column of swatches and hands a picked colour
 * to the installed sink. List rows are palette indexes, so the list has to be refilled when the
 * manager's palette or colours change, as OnMoreColors does after adding some. The visible scroll
 * bar only mirrors the list's hidden one: SyncScrollBar copies its state, and OnVScroll moves the
 * list. Colours come in two forms, stored 0x00RRGGBB in the palette and reference form, with red
 * in the low byte, from the colour dialog; convert before passing one on.
 */
#include "app/PaletteBar.h"

#include <QColorDialog>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <algorithm>

#include "app/MainFrame.h"
#include "app/PaletteManager.h"
#include "app/QUORVINXApp.h"
#include "app/QUORVINXView.h"
#include "platform/DialogRunner.h"

namespace {

// Has to match the rows' real height, since OnVScroll divides by it to count the visible rows.
constexpr int kItemHeight = 20;
// The scroll bar's place in the bar; resizing keeps it.
constexpr int kScrollLeft = 2;
constexpr int kScrollTop = 2;
// One column of swatches with room for the scroll bar's arrows around it.
constexpr int kBarWidth = 56;
constexpr int kBarHeight = 300;

CPaletteBar::ColorDialog& ColorDialogSlot()
{
    static CPaletteBar::ColorDialog dialog;
    return dialog;
}

ColorCommandSink& ColorSinkSlot()
{
    static ColorCommandSink sink;
    return sink;
}

QColor FromStored(uint32_t color)
{
    return QColor((color >> 16) & 0xFF, (color >> 8) & 0xFF, color & 0xFF);
}

// Pure red becomes 0x0000FF here, while the same colour in stored form is 0xFF0000.
ColorRef ToReference(const QColor& color)
{
    return static_cast<ColorRef>(color.red()) | (static_cast<ColorRef>(color.green()) << 8)
        | (static_cast<ColorRef>(color.blue()) << 16);
}

bool RunColorDialog(CPaletteBar::ColorChoice& choice)
{
    if (ColorDialogSlot())
        return ColorDialogSlot()(choice);
    QColorDialog dialog(GetMainFrame());
    dialog.setOption(QColorDialog::DontUseNativeDialog);
    if (RunModalDialog(dialog) != QDialog::Accepted)
        return false;
    choice.color = ToReference(dialog.selectedColor());
    choice.customColors.clear();
    for (int i = 0; i < QColorDialog::customCount(); ++i)
        choice.customColors.push_back(ToReference(QColorDialog::customColor(i)));
    return true;
}

// Each item a swatch of its colour framed in navy when selected, else in white.
class SwatchDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const QRect area = option.rect.adjusted(1, 0, -1, 0);
        const QColor fill = FromStored(index.data(Qt::UserRole).toUInt());
        const bool selected = (option.state & QStyle::State_Selected) != 0;
        painter->save();
        painter->fillRect(area, fill);
        QPen pen(selected ? QColor(0, 0, 128) : QColor(255, 255, 255));
        pen.setWidth(2);
        pen.setJoinStyle(Qt::MiterJoin);
        painter->setPen(pen);
        painter->drawRect(area.adjusted(1, 1, -1, -1));
        painter->restore();
    }
    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override
    {
        return { 20, kItemHeight };
    }
};

// The bar's face: its controls are placed by hand on every resize, as the bar's sizing border
// asks, and it starts as narrow as one column of swatches.
class PaletteFace : public QWidget {
public:
    explicit PaletteFace(CPaletteBar* bar)
        : QWidget(bar)
        , m_bar(bar)
    {
    }
    QSize sizeHint() const override { return { kBarWidth, kBarHeight }; }
    QSize minimumSizeHint() const override { return { 30, 120 }; }

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        m_bar->OnSize(event->size().width(), event->size().height());
    }

private:
    CPaletteBar* m_bar;
};

} // namespace

ColorCommandSink SetPaletteColorSink(ColorCommandSink sink)
{
    // The old function is returned so that the caller can put it back; the slot, left unspecified
    // by the move, is refilled at once.
    ColorCommandSink previous = std::move(ColorSinkSlot());
    ColorSinkSlot() = std::move(sink);
    return previous;
}

CPaletteBar::ColorDialog CPaletteBar::SetColorDialog(ColorDialog dialog)
{
    ColorDialog previous = std::move(ColorDialogSlot());
    ColorDialogSlot() = std::move(dialog);
    return previous;
}

CPaletteBar::CPaletteBar(QWidget* parent)
    : QDockWidget(parent)
{
    setObjectName("176");
    setWindowTitle("Palette");
    setFeatures(QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetFloatable);
    auto* face = new PaletteFace(this);
    // The scroll bar lies under the list; only its arrows show, above and below it.
    m_pScroll = new QScrollBar(Qt::Vertical, face);
    m_pScroll->setObjectName("1113");
    // Made after the scroll bar, so it is stacked above it and covers its middle.
    m_pList = new QListWidget(face);
    m_pList->setObjectName("1226");
    m_pList->setItemDelegate(new SwatchDelegate(m_pList));
    m_pList->setUniformItemSizes(true);
    m_pList->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    m_pList->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_pList->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_pMore = new QPushButton("...", face);
    m_pMore->setObjectName("1134");
    // OnSize reads this position back and keeps it, so it is set before setWidget can bring the
    // first resize.
    m_pScroll->move(kScrollLeft, kScrollTop);
    setWidget(face);

    connect(m_pList, &QListWidget::currentRowChanged, this, [this](int row) {
        if (row >= 0)
            OnSelchange(row);
    });
    connect(m_pMore, &QPushButton::clicked, this, [this] { OnMoreColors(); });
    // The scroll bar shows where the list stands, however the list got there.
    QScrollBar* inner = m_pList->verticalScrollBar();
    // The list's own scroll bar is switched off from view but still keeps range and value; its
    // signals cover wheel, keys and refills alike.
    connect(inner, &QScrollBar::rangeChanged, this, [this] { SyncScrollBar(); });
    connect(inner, &QScrollBar::valueChanged, this, [this] { SyncScrollBar(); });
    // Qt sends actionTriggered after moving the slider position but before the value follows, so
    // setting the position back in the handler cancels a thumb drag or a page click.
    connect(m_pScroll, &QScrollBar::actionTriggered, this, [this](int action) {
        if (action == QAbstractSlider::SliderSingleStepSub)
            OnVScroll(-1);
        else if (action == QAbstractSlider::SliderSingleStepAdd)
            OnVScroll(1);
        // Only the arrows move the list; the thumb stays with the list's top item.
        m_pScroll->setSliderPosition(m_pList->verticalScrollBar()->value());
    });
    FillFromPalette();
}

void CPaletteBar::SyncScrollBar()
{
    const QScrollBar* inner = m_pList->verticalScrollBar();
    const QSignalBlocker blocker(m_pScroll);
    // The range goes first, since setValue is held within it: with an old range of 0 to 10, a
    // value of 30 would end up as 10.
    m_pScroll->setRange(inner->minimum(), inner->maximum());
    m_pScroll->setPageStep(inner->pageStep());
    m_pScroll->setValue(inner->value());
}

void CPaletteBar::OnVScroll(int lines)
{
    const int count = m_pList->count();
    if (lines == 0 || count == 0)
        return;
    // A viewport 200 pixels high shows 10 rows and gives a step of 8. With 50 items, top row 30
    // goes to 38, and row 36 to min(44, 42) = 42. With only 5 items the target is 5 - 8 = -3, and
    // nothing moves.
    const int rows = m_pList->viewport()->height() / kItemHeight;
    const int step = rows * 8 / 10;
    const QModelIndex first = m_pList->indexAt(QPoint(0, 0));
    const int top = first.isValid() ? first.row() : 0;
    int target = top;
    if (lines < 0)
        target = std::max(top - step, 0);
    else
        target = std::min(top + step, count - step);
    if (target == top || target < 0)
        return;
    m_pList->scrollToItem(m_pList->item(target), QAbstractItemView::PositionAtTop);
}

void CPaletteBar::OnSize(int cx, int cy)
{
    if (!m_pScroll)
        return;
    // For the starting size of 56 by 300 the scroll bar takes 51 by 265 from (2, 2) and ends at
    // 267. The list runs from 20 to 249, leaving 18 pixels for each arrow, and the button from 270
    // to 297.
    const QPoint place = m_pScroll->pos();
    m_pScroll->setGeometry(place.x(), place.y(), std::max(cx - 5, 0), std::max(cy - 35, 0));
    m_pList->setGeometry(place.x(), place.y() + 18, std::max(cx - 5, 0), std::max(cy - 71, 0));
    // "..." goes in the room left under the scroll bar.
    const int below = place.y() + m_pScroll->height();
    m_pMore->setGeometry(place.x(), below + 3, std::max(cx - 5, 0), std::max(cy - below - 6, 0));
}

void CPaletteBar::FillFromPalette()
{
    // Keeps currentRowChanged quiet, so a refill does not send a colour to the view.
    const QSignalBlocker blocker(m_pList);
    m_pList->clear();
    for (int i = 0; i < g_PaletteManager.GetColorCount(); ++i) {
        const uint32_t color = g_PaletteManager.GetColor(i);
        auto* item = new QListWidgetItem(QString::number(color), m_pList);
        item->setData(Qt::UserRole, color);
        item->setSizeHint({ 20, kItemHeight });
    }
}

void CPaletteBar::OnSelchange(int index)
{
    CQUORVINXView* view = GetActiveDesignView();
    if (!view)
        return;
    if (ColorSinkSlot())
        ColorSinkSlot()(g_PaletteManager.GetColor(index));
    view->setFocus();
}

void CPaletteBar::OnMoreColors()
{
    CQUORVINXView* view = GetActiveDesignView();
    if (view)
        view->setFocus();
    ColorChoice choice;
    if (!RunColorDialog(choice))
        return;
    if (view && ColorSinkSlot())
        ColorSinkSlot()(CPaletteManager::RGBToColor(choice.color));
    // Palette 0 is the makers' own: outside maker mode it takes no colours.
    if (g_PaletteManager.GetCurrentPalette() == 0 && g_MakerMode == 0)
        return;
    // AddColor returns the old index for a colour the palette has, so the count grows only for new
    // ones and the list, with its scroll position, is left alone otherwise.
    const int before = g_PaletteManager.GetColorCount();
    for (ColorRef color : choice.customColors)
        g_PaletteManager.AddColor(color);
    if (g_PaletteManager.GetColorCount() != before)
        FillFromPalette();
}
