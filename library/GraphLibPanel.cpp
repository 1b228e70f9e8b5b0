/*
 * Fills three dependent lists, source, kind and symbol, and paints each symbol as a small picture
 * in the drop-down. Choosing a source refills the kinds, which in turn refills the symbols, so a
 * selection has to be restored in that order. Filling the kinds also opens m_library on the chosen
 * library, and the painting of symbols relies on that. Font sources go through the installed
 * symbol source instead.
 */
#include "library/GraphLibPanel.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QStyledItemDelegate>

#include "app/QUORVINXView.h"
#include "library/GraphLibCatalog.h"
#include "library/GraphLibPicker.h"
#include "model/GraphlibSeg.h"
#include "model/OutlinePath.h"
#include "platform/Bitmap.h"
#include "platform/DeviceContext.h"
#include "platform/Profile.h"
#include "platform/SharedPens.h"

using namespace graphlib;

namespace {

constexpr int kItemHeight = 50;
constexpr int kDroppedWidth = 140;

// Items of the symbol list: the symbol drawn beside its number.
class SymbolItemDelegate : public QStyledItemDelegate {
public:
    explicit SymbolItemDelegate(CGraphLibPanel* panel)
        : QStyledItemDelegate(panel)
        , m_panel(panel)
    {
    }
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        m_panel->PaintSymbolItem(*painter, option.rect, index.row(), option.state & QStyle::State_Selected);
    }
    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override
    {
        return { kDroppedWidth, kItemHeight };
    }

private:
    CGraphLibPanel* m_panel;
};

} // namespace

CGraphLibPanel::CGraphLibPanel(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("220"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    m_types = new QComboBox(this);
    m_types->setObjectName(QStringLiteral("1400"));
    m_kinds = new QComboBox(this);
    m_kinds->setObjectName(QStringLiteral("1068"));
    m_symbols = new QComboBox(this);
    m_symbols->setObjectName(QStringLiteral("1158"));
    m_symbols->setEditable(true);
    // A typed number stays in the edit field and is not added as an item, so rows keep matching
    // the numbers filled in by OnSelchangeKind.
    m_symbols->setInsertPolicy(QComboBox::NoInsert);
    m_symbols->setItemDelegate(new SymbolItemDelegate(this));
    m_symbols->view()->setMinimumWidth(kDroppedWidth);
    auto* hidden = new QPushButton(this);
    hidden->setObjectName(QStringLiteral("1"));
    hidden->hide();
    layout->addWidget(m_types, 3);
    layout->addWidget(m_kinds, 3);
    layout->addWidget(m_symbols, 2);
    setFixedSize(320, 24);

    FillSources();

    // The activated signal comes only from the user's choice, not from setCurrentIndex; code that
    // sets an index must call the handler itself, as FillSources and ShowSelectedSymbol do.
    connect(m_types, &QComboBox::activated, this, [this] { OnSelchangeType(); });
    connect(m_kinds, &QComboBox::activated, this, [this] { OnSelchangeKind(); });
}

CGraphLibPanel::~CGraphLibPanel() = default;

void CGraphLibPanel::FillSources()
{
    m_types->clear();
    m_types->addItem(QStringLiteral("Symbols"));
    m_types->addItem(QStringLiteral("English Fonts"));
    g_GraphLibCatalog.EnsureMounted();
    for (size_t i = 0; i < g_GraphLibCatalog.Count(); ++i) {
        std::string name;
        g_GraphLibCatalog.GetLibName(i, name);
        m_types->addItem(QString::fromStdString(name));
    }
    const int type = g_Profile.GetInt("SystemParam", "CurrentPicLibType", 1);
    // A stored source beyond the list, say 5 with four items, selects nothing, and OnSelchangeType
    // then returns without filling the kinds.
    m_types->setCurrentIndex(type >= 0 && type < m_types->count() ? type : -1);
    OnSelchangeType();
}

void CGraphLibPanel::OnSelchangeType()
{
    const int source = m_types->currentIndex();
    if (source < 0)
        return;
    m_kinds->clear();
    m_symbols->clear();
    // Besides giving the names, this opens m_library when the source is a library; PaintSymbolItem
    // draws from that object.
    m_kinds->addItems(KindNames(source, m_library));
    m_kinds->setCurrentIndex(m_kinds->count() > 0 ? 0 : -1);
    OnSelchangeKind();
}

void CGraphLibPanel::OnSelchangeKind()
{
    const int source = m_types->currentIndex();
    if (source < 0)
        return;
    m_symbols->clear();
    // Library symbols are numbered from 0, font codes from kFirstFontCode, so a row is not always
    // its symbol's number.
    const int first = source >= kGraphlibFirstLibrary ? 0 : kFirstFontCode;
    QStringList numbers;
    for (int n = first; n <= kLastNumber; ++n)
        numbers << QString::number(n);
    m_symbols->addItems(numbers);
    m_symbols->setCurrentIndex(0);
}

void CGraphLibPanel::PaintSymbolItem(QPainter& painter, const QRect& rect, int row, bool selected)
{
    // The number is read from the item's text because the row is offset for font sources.
    const int number = m_symbols->itemText(row).toInt();
    Bitmap picture(rect.width(), rect.height(), selected ? 0x000080 : 0xFFFFFF);
    {
        DeviceContext dc(picture);
        dc.SelectPen(selected ? Pen { PS_SOLID, 1, 0xFFFFFF } : g_StockBlackPen);
        std::unique_ptr<COutlinePath> outline
            = SymbolOutline(m_types->currentIndex(), m_kinds->currentIndex(), number, m_library);
        // The first 25 pixels are kept for the number: a row 140 wide leaves a box of 115 for the
        // symbol. A missing symbol leaves only the number.
        if (outline)
            StrokeFitted(dc, *outline, 25, 0, rect.width() - 25, rect.height());
    }
    painter.drawImage(rect.topLeft(), picture.Image());
    painter.setPen(Qt::red);
    painter.drawText(
        rect.left() + 1, rect.top() + 5 + painter.fontMetrics().ascent(), m_symbols->itemText(row));
}

bool CGraphLibPanel::ShowSelectedSymbol()
{
    CQUORVINXView* view = GetActiveDesignView();
    if (!view || !view->m_editSeg || view->m_editSeg->m_kind != SEG_GRAPHLIB)
        return false;
    const auto* seg = static_cast<const CGraphlibSeg*>(view->m_editSeg);
    // Each handler call below rebuilds the next list and selects its first item, so the kind can
    // be set only after OnSelchangeType and the symbol only after OnSelchangeKind.
    m_types->setCurrentIndex(seg->m_source < m_types->count() ? seg->m_source : -1);
    OnSelchangeType();
    m_kinds->setCurrentIndex(seg->m_code < m_kinds->count() ? seg->m_code : -1);
    OnSelchangeKind();
    m_symbols->setCurrentIndex(m_symbols->findText(QString::number(seg->m_index)));
    return true;
}

int CGraphLibPanel::GetSelection(int& source, int& kind, int& symbol) const
{
    source = m_types->currentIndex();
    kind = m_kinds->currentIndex();
    // Text that is no number gives 0, and a typed number is not checked against the list's range.
    // Source and kind are -1 when nothing is chosen.
    symbol = m_symbols->currentText().toInt();
    return symbol;
}
