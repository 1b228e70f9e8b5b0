#include "app/PaletteBar.h"

#include <QColorDialog>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include "app/MainFrame.h"
#include "app/PaletteManager.h"
#include "app/QUORVINXApp.h"
#include "app/QUORVINXView.h"
#include "platform/DialogRunner.h"

namespace {

constexpr int kItemHeight = 20;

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

} // namespace

ColorCommandSink SetPaletteColorSink(ColorCommandSink sink)
{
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
    auto* face = new QWidget(this);
    auto* layout = new QVBoxLayout(face);
    layout->setContentsMargins(2, 2, 2, 2);
    m_pList = new QListWidget(face);
    m_pList->setObjectName("1226");
    m_pList->setItemDelegate(new SwatchDelegate(m_pList));
    m_pList->setUniformItemSizes(true);
    m_pList->setMinimumWidth(30);
    m_pMore = new QPushButton("...", face);
    m_pMore->setObjectName("1134");
    layout->addWidget(m_pList, 1);
    layout->addWidget(m_pMore);
    setWidget(face);

    connect(m_pList, &QListWidget::currentRowChanged, this, [this](int row) {
        if (row >= 0)
            OnSelchange(row);
    });
    connect(m_pMore, &QPushButton::clicked, this, [this] { OnMoreColors(); });
    FillFromPalette();
}

void CPaletteBar::FillFromPalette()
{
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
    const int before = g_PaletteManager.GetColorCount();
    for (ColorRef color : choice.customColors)
        g_PaletteManager.AddColor(color);
    if (g_PaletteManager.GetColorCount() != before)
        FillFromPalette();
}
