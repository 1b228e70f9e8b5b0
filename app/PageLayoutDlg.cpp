/*
 * Fills the dialog's controls from a copy of the page information and writes them out again only
 * when OK is accepted. The two colour picks live in m_backColor and m_gridColor, set by the lists'
 * signals and reset by OnSelchangePaletteType, while sizes and palette are read from the controls
 * in OnOK. Colours are browsed through the dialog's own palette manager, so browsing does not
 * switch the palette of g_PaletteManager. OnOK checks the sizes first, then updates the settings,
 * the document and, if it shows that document, the active view.
 */
#include "app/PageLayoutDlg.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/QUORVINXApp.h"
#include "app/QUORVINXDoc.h"
#include "app/QUORVINXView.h"
#include "model/Geometry.h"
#include "platform/CodePage.h"
#include "platform/DialogControls.h"
#include "platform/IniFile.h"
#include "platform/Profile.h"
#include "resources/DialogIds.h"

using namespace dlg;

namespace {

constexpr const char* kSystemParam = "SystemParam";
constexpr const char* kPageSection = "PAGE";
constexpr int kMinimumPageSide = 10;
constexpr int kColorItemHeight = 18;
// A chosen colour's swatch leaves room for the check mark on its left.
constexpr int kCheckMarkWidth = 18;
// An item's stored colour travels under this role; the item's text, the same number in decimal, is
// not painted by the delegate.
constexpr int kColorRole = Qt::UserRole;

QColor StoredToQColor(uint32_t color)
{
    return QColor((color >> 16) & 0xFF, (color >> 8) & 0xFF, color & 0xFF);
}

QString FormatSize(float value)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.2f", static_cast<double>(value));
    return QString::fromLatin1(text);
}

// The sizes are shown with two decimals and read back with them; a text that is no number
// reads as 0.
float ParseSize(const QString& text)
{
    // std::from_chars takes no leading plus sign, so it is stepped over, and it ignores what
    // follows the number: "+12.5mm" reads as 12.5. An empty text gives 0, which OnOK refuses as
    // too small.
    const std::string s = text.trimmed().toStdString();
    const char* first = s.c_str();
    if (*first == '+')
        ++first;
    float value = 0;
    if (std::from_chars(first, s.c_str() + s.size(), value).ec != std::errc())
        return 0;
    return value;
}

// Unlike ParseSize this wants the whole text to be a number: "50" gives 50, but "50mm", an empty
// text or an overflow gives 0.
int ParseInt(const QString& text)
{
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    return ok ? value : 0;
}

// Each colour as a swatch framed navy when chosen and white otherwise; a chosen colour's
// swatch moves right to make room for a check mark.
class ColorItemDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const bool selected = option.state & QStyle::State_Selected;
        QRect swatch = option.rect.adjusted(2, 0, -2, 0);
        painter->save();
        painter->fillRect(option.rect, Qt::white);
        if (selected) {
            // The swatch now starts 2 + 18 = 20 pixels into the row, while the check mark's
            // rightmost point lies at 2 + 14 = 16, so the two stay apart.
            swatch.setLeft(swatch.left() + kCheckMarkWidth);
            QPen check(Qt::black, 2);
            painter->setPen(check);
            const QPoint o = option.rect.topLeft() + QPoint(2, 0);
            const int h = option.rect.height();
            painter->drawPolyline(
                QPolygon({ o + QPoint(3, h / 2), o + QPoint(7, h - 4), o + QPoint(14, 3) }));
        }
        painter->fillRect(swatch, StoredToQColor(index.data(kColorRole).toUInt()));
        QPen frame(selected ? QColor(0, 0, 128) : QColor(255, 255, 255), 2);
        frame.setJoinStyle(Qt::MiterJoin);
        painter->setPen(frame);
        painter->setBrush(Qt::NoBrush);
        painter->drawRect(swatch.adjusted(1, 1, -1, -1));
        painter->restore();
    }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        return QSize(QStyledItemDelegate::sizeHint(option, index).width(), kColorItemHeight);
    }
};

QListWidget* ColorList(QWidget* parent, int id)
{
    auto* list = Control<QListWidget>(parent, id);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setUniformItemSizes(true);
    // A Qt view does not own its delegate, so the list is made the parent and deletes it.
    list->setItemDelegate(new ColorItemDelegate(list));
    return list;
}

} // namespace

CPageLayoutDlg::CPageLayoutDlg(QWidget* parent)
    : CPageLayoutDlg(GetActiveDesignView() ? GetActiveDesignView()->GetDocument() : nullptr, parent)
{
}

CPageLayoutDlg::CPageLayoutDlg(CQUORVINXDoc* document, QWidget* parent)
    : QDialog(parent)
    , m_pDocument(document)
{
    setObjectName(QString::number(IDD_PAGE_LAYOUT));
    setWindowTitle(QStringLiteral("Page Layout Setting"));

    m_pPageTypes = Control<QComboBox>(this, IDC_PAGE_TYPES);
    m_pWidth = Control<QLineEdit>(this, IDC_PAGE_WIDTH);
    m_pHeight = Control<QLineEdit>(this, IDC_PAGE_HEIGHT);
    m_pPaletteType = Control<QComboBox>(this, IDC_PAGE_PALETTE_TYPE);
    m_pBackColor = ColorList(this, IDC_PAGE_BACK_COLOR);
    m_pGridColor = ColorList(this, IDC_PAGE_GRID_COLOR);
    m_pGridSize = Control<QLineEdit>(this, IDC_PAGE_GRID_SIZE);
    QPushButton* ok = nullptr;
    QHBoxLayout* buttons = OkCancel(this, &ok);

    auto* page = new QFormLayout;
    page->addRow(QStringLiteral("Page Types:"), m_pPageTypes);
    page->addRow(QStringLiteral("Width:"), m_pWidth);
    page->addRow(QStringLiteral("Hiehgt:"), m_pHeight);
    auto* palette = new QGroupBox(QStringLiteral("Palette"), this);
    auto* paletteRows = new QFormLayout(palette);
    paletteRows->addRow(QStringLiteral("PaletteType:"), m_pPaletteType);
    paletteRows->addRow(QStringLiteral("BackGroup:"), m_pBackColor);
    paletteRows->addRow(QStringLiteral("Grid:"), m_pGridColor);
    auto* grid = new QFormLayout;
    grid->addRow(QStringLiteral("Grid Size:"), m_pGridSize);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(page);
    layout->addWidget(palette);
    layout->addLayout(grid);
    layout->addLayout(buttons);

    // QComboBox::activated answers only to the user, not to setCurrentIndex, which is why
    // OnInitDialog calls OnSelchangePaletteType itself.
    connect(m_pPageTypes, &QComboBox::activated, this, [this](int) { OnSelchangePageTypes(); });
    connect(m_pPaletteType, &QComboBox::activated, this, [this](int) { OnSelchangePaletteType(); });
    // The item is null when the list loses its current item; the colour held so far then stays.
    connect(m_pBackColor, &QListWidget::currentItemChanged, this, [this](QListWidgetItem* item) {
        if (item)
            m_backColor = item->data(kColorRole).toUInt();
    });
    connect(m_pGridColor, &QListWidget::currentItemChanged, this, [this](QListWidgetItem* item) {
        if (item)
            m_gridColor = item->data(kColorRole).toUInt();
    });
    connect(ok, &QPushButton::clicked, this, &CPageLayoutDlg::OnOK);

    OnInitDialog();
}

void CPageLayoutDlg::OnInitDialog()
{
    if (m_pDocument) {
        m_info = m_pDocument->GetPageInfo();
    } else {
        m_info = CPageInfo();
        m_info.m_width = g_Profile.GetFloat(kSystemParam, "PageWidth", 400.0f);
        m_info.m_height = g_Profile.GetFloat(kSystemParam, "PageHeight", 900.0f);
    }

    // Every page type is listed, however many the settings hold.
    m_pPageTypes->clear();
    // The item's text is converted for display, while its data keeps the key's raw bytes, which
    // OnSelchangePageTypes needs to find the key again.
    for (const std::string& name : g_ProgramIni.GetKeyNames(kPageSection)) {
        m_pPageTypes->addItem(
            QString::fromStdString(MultiByteToUtf8(CP_ACP, name)), QByteArray::fromStdString(name));
    }
    // The first item added to an empty combo box becomes current by itself; -1 undoes that, as the
    // page's size need not match a listed type.
    m_pPageTypes->setCurrentIndex(-1);

    m_pWidth->setText(FormatSize(m_info.m_width));
    m_pHeight->setText(FormatSize(m_info.m_height));

    m_Palette.Open("PALETTE.INI");
    m_pPaletteType->clear();
    std::string name;
    // Rows are added from palette 0 without gaps, because the row number is later used as the
    // palette number.
    for (int i = 0; g_PaletteManager.GetPaletteName(i, name); ++i)
        m_pPaletteType->addItem(QString::fromStdString(MultiByteToUtf8(CP_ACP, name)));
    m_pPaletteType->setCurrentIndex(g_PaletteManager.GetCurrentPalette());
    OnSelchangePaletteType();
    m_pGridSize->setText(QString::number(m_info.m_gridSize));
}

void CPageLayoutDlg::OnSelchangePageTypes()
{
    const int index = m_pPageTypes->currentIndex();
    if (index < 0)
        return;
    const std::string key = m_pPageTypes->itemData(index).toByteArray().toStdString();
    const std::string value = g_ProgramIni.ReadString(kPageSection, key, "400,900");
    const size_t comma = value.find(',');
    // The value "400,900" gives 400 and 900. Without a comma the height becomes 0, which OnOK
    // refuses until another is entered; atoi also drops decimals, so "210.5,297" gives 210 and
    // 297.
    const int width = std::atoi(value.c_str());
    const int height = comma == std::string::npos ? 0 : std::atoi(value.c_str() + comma + 1);
    m_pWidth->setText(QString::number(width));
    m_pHeight->setText(QString::number(height));
}

void CPageLayoutDlg::OnSelchangePaletteType()
{
    // With no row chosen the index is -1 and LoadPalette keeps the colours it has.
    m_Palette.LoadPalette(m_pPaletteType->currentIndex());
    // A colour the palette lacks stays the page's colour: nothing is chosen, nothing is lost.
    m_gridColor = m_info.m_gridColor;
    // Each change of palette starts again from the page's colours; a pick made in the previous
    // palette is not carried over.
    m_backColor = m_info.m_backColor;
    FillColorList(m_pGridColor, m_gridColor);
    FillColorList(m_pBackColor, m_backColor);
}

void CPageLayoutDlg::FillColorList(QListWidget* list, uint32_t color)
{
    // Keeps the list's currentItemChanged handler from running during the refill; the caller has
    // already set the colour member.
    const QSignalBlocker blocker(list);
    list->clear();
    QListWidgetItem* chosen = nullptr;
    for (int i = 0; i < m_Palette.GetColorCount(); ++i) {
        const uint32_t c = m_Palette.GetColor(i);
        auto* item = new QListWidgetItem(QString::number(c), list);
        item->setData(kColorRole, c);
        // Of repeated colours the first is chosen. With 0x808080 that is row 8, the place of this
        // grey among the fixed colours, even if the file repeats it later.
        if (!chosen && c == color)
            chosen = item;
    }
    list->setCurrentItem(chosen);
    if (chosen)
        list->scrollToItem(chosen);
}

void CPageLayoutDlg::OnOK()
{
    const float width = ParseSize(m_pWidth->text());
    const float height = ParseSize(m_pHeight->text());
    // Returning before anything is written leaves settings and document untouched; a side of
    // exactly 10 passes.
    if (width < kMinimumPageSide || height < kMinimumPageSide)
        return;
    const int gridSize = ParseInt(m_pGridSize->text());
    const int paletteType = m_pPaletteType->currentIndex();

    g_Profile.WriteFloat(kSystemParam, "PAGEWIDTH", width);
    g_Profile.WriteFloat(kSystemParam, "PAGEHEIGHT", height);
    g_Profile.WriteInt(kSystemParam, "PALETTETYPE", paletteType);
    g_Profile.WriteInt(kSystemParam, "BACKCOLOR", static_cast<int>(m_backColor));
    g_Profile.WriteInt(kSystemParam, "GRIDSIZE", gridSize);
    g_Profile.WriteInt(kSystemParam, "GRIDCOLOR", static_cast<int>(m_gridColor));

    CQUORVINXView* view = GetActiveDesignView();
    // The active view may belong to another document than the one given to the constructor; only a
    // view of this document takes the new page.
    if (!m_pDocument || !view || view->GetDocument() != m_pDocument)
        view = nullptr;
    if (view) {
        view->m_pageWidth = width;
        view->m_pageHeight = height;
    }
    if (m_pDocument) {
        // This is a reference into the document, so the assignments change it directly, unlike
        // m_info, which is a copy.
        CPageInfo& info = m_pDocument->GetPageInfo();
        info.m_width = width;
        info.m_height = height;
        info.m_paletteType = paletteType;
        info.m_backColor = m_backColor;
        info.m_gridSize = gridSize;
        info.m_gridColor = m_gridColor;
    }
    CQUORVINXApp::InitSystem(1, nullptr);
    if (m_pDocument) {
        m_pDocument->SetModifiedFlag();
        m_pDocument->UpdateAllViews(nullptr, DocUpdate { 0, nullptr, 0 });
    }
    if (view) {
        // The whole page with its margin fits the view again; the rulers follow the new scale.
        CFloatRect page(-10.0f, -10.0f, width, height);
        view->ZoomToRect(&page);
        view->Invalidate(true);
    }
    accept();
}
