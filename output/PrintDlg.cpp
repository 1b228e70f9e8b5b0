/*
 * Fills the print dialog from the printer, the document and the stored settings, works out a
 * scale, and runs the print job. OnInitDialog sets up the QPrinter and fields, UpdateSizes and
 * SetPaperSize bring the size fields in line with the printer, and ComputeRatio derives the ratio
 * from those fields, so sizes must be filled before it runs. The fields hold the state while the
 * dialog is open; ReadFields checks them and copies them to m_params when Print is pressed. OnOK
 * then stores the settings and calls PrintJob, which builds one matrix with MakePrintMatrix and
 * draws each copy through PrintPage.
 */
#include "output/PrintDlg.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardPaths>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "app/QUORVINXApp.h"
#include "app/QUORVINXDoc.h"
#include "app/QUORVINXFrame.h"
#include "app/QUORVINXView.h"
#include "model/Helpers.h"
#include "model/Seg.h"
#include "platform/CommandUi.h"
#include "platform/DeviceContext.h"
#include "platform/DialogControls.h"
#include "platform/DialogRunner.h"
#include "platform/Profile.h"
#include "resources/Resource.h"

using namespace dlg;

namespace {

// Section for the keys that OnInitDialog reads and OnOK writes; the key names in both must stay
// the same, or a stored choice is lost at the next opening.
constexpr const char* kSection = "PrintInfo";
constexpr float kDefaultPageWidth = 400.0f;
constexpr float kDefaultPageHeight = 900.0f;
constexpr float kMmPerInch = 25.4f;
// The smallest ratio that still shows as more than zero in the two decimals ComputeRatio prints.
constexpr double kMinimumRatio = 0.01;

// One paper code with its size in whole millimetres, upright or not as the table lists it.
struct PaperRow {
    int code;
    int width;
    int length;
};
// Searched from the top by PaperSizeOfCode, so the first row with a code wins. Sizes are cut to
// whole millimetres: Letter, 215.9 x 279.4 mm, stands as 215 x 279. The codes are matched against
// QPageSize::windowsId().
constexpr PaperRow kPapers[] = {
    { 1, 215, 279 },
    { 2, 215, 279 },
    { 18, 215, 279 },
    { 3, 279, 431 },
    { 17, 279, 431 },
    { 4, 431, 279 },
    { 5, 215, 355 },
    { 6, 139, 215 },
    { 7, 190, 266 },
    { 8, 297, 420 },
    { 9, 210, 297 },
    { 10, 210, 297 },
    { 24, 210, 297 },
    { 25, 210, 297 },
    { 26, 210, 297 },
    { 256, 210, 297 },
    { 11, 148, 210 },
    { 12, 250, 354 },
    { 13, 182, 257 },
    { 14, 215, 330 },
    { 41, 215, 330 },
    { 15, 215, 275 },
    { 16, 254, 355 },
    { 19, 98, 225 },
    { 20, 104, 241 },
    { 21, 104, 263 },
    { 22, 114, 279 },
    { 23, 127, 292 },
    { 27, 110, 210 },
    { 28, 162, 229 },
    { 29, 324, 458 },
    { 30, 229, 324 },
    { 31, 114, 162 },
    { 32, 114, 229 },
    { 33, 250, 353 },
    { 34, 176, 250 },
    { 35, 176, 125 },
    { 36, 110, 230 },
    { 37, 98, 190 },
    { 38, 92, 165 },
    { 39, 377, 279 },
    { 40, 215, 304 },
};

// Codes whose size the user types.
bool IsUserPaper(int code)
{
    // The table still lists these four codes, all at 210 x 297, and that size is what the paper
    // fields start with before the user types another.
    return (code >= 24 && code <= 26) || code == 256;
}

// Disabled rather than set read-only, so the field takes no focus while the code can still set its
// text. UpdatePaper enables the two paper fields again when the paper is a typed one.
QLineEdit* ReadOnlyField(QWidget* parent, int id)
{
    auto* field = Control<QLineEdit>(parent, id);
    field->setEnabled(false);
    return field;
}

// A field's text as a number; a text that is no number reads as 0.
double Number(const QLineEdit* field)
{
    bool ok = false;
    const double value = field->text().trimmed().toDouble(&ok);
    return ok && std::isfinite(value) ? value : 0;
}

// The clamp comes before the cast because converting a double outside the range of int is
// undefined. The cast cuts toward zero: "12.7" gives 12, "-3.9" gives -3, and text that is no
// number gives 0.
int Integer(const QLineEdit* field)
{
    return static_cast<int>(std::clamp(Number(field), -1.0e9, 1.0e9));
}

QString Whole(double value)
{
    return QString::number(static_cast<long long>(std::clamp(value, -1.0e15, 1.0e15)));
}

// The paper size the printer itself reports, in whole mm; A4 when it reports none.
void PrinterOwnPaper(const QPrinter& printer, int& width, int& length)
{
    // pageSize() describes the paper upright, whatever the orientation; UpdatePaper handles
    // landscape on its own.
    const QPageSize size = printer.pageLayout().pageSize();
    const QSizeF mm = size.isValid() ? size.size(QPageSize::Millimeter) : QSizeF();
    // Sizes under 1 mm would be cut to 0 by the casts below, so they count as no size, and the
    // results are at least 1.
    if (mm.width() >= 1 && mm.height() >= 1) {
        width = static_cast<int>(mm.width());
        length = static_cast<int>(mm.height());
    } else {
        width = 210;
        length = 297;
    }
}

// Where the page goes when there is no printer: a PDF file named after the document in the
// user's documents folder (the home folder when there is none).
QString SuggestedPdfFile(const QString& title)
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        folder = QDir::homePath();
    // completeBaseName drops a leading folder and only the last suffix: a title
    // "plans/wing.v2.dat" suggests "wing.v2.pdf". An empty title ends up as "untitled.pdf".
    QString name = QFileInfo(title).completeBaseName();
    name.replace(QLatin1Char('/'), QLatin1Char('_'));
    if (name.trimmed().isEmpty())
        name = QStringLiteral("untitled");
    return QDir(folder).filePath(name + QStringLiteral(".pdf"));
}

// Whether the file ends as a finished PDF does.
bool IsWholePdf(const QString& path)
{
    // A PDF closes with the marker %%EOF, so the last 64 bytes are enough to look for it. A file
    // that cannot be opened, is shorter than that or cannot be positioned counts as not whole.
    QFile file(path);
    constexpr qint64 kTail = 64;
    if (!file.open(QIODevice::ReadOnly) || file.size() < kTail || !file.seek(file.size() - kTail))
        return false;
    return file.read(kTail).contains("%%EOF");
}

} // namespace

// On false, width and length are left as the caller set them, so a caller must give them a value
// first or test the result.
bool PaperSizeOfCode(int code, int& width, int& length)
{
    for (const PaperRow& row : kPapers) {
        if (row.code == code) {
            width = row.width;
            length = row.length;
            return true;
        }
    }
    return false;
}

// Each multiplication adds a step after the ones already in the matrix, so the order of the lines
// is the order in which a point is changed. Without mirror or turn, an area starting at x = 10,
// ratio 0.5, 10 pixels per mm and a left margin of 5 take x = 30 to 20, then 10, then 100, and
// finally 150 pixels.
CMatrix MakePrintMatrix(const CFloatRect& area, const PrintParams& params)
{
    const float width = area.right - area.left;
    const float height = area.bottom - area.top;
    CMatrix m;
    // The area's corner goes to the origin first, because the mirror box and the turn below are
    // both given relative to 0, 0.
    m.m31 = 0.0f - area.left;
    m.m32 = 0.0f - area.top;
    if (params.PrintMirror) {
        // The helper returns a matrix the caller owns; the unique_ptr frees it at the end of the
        // block, and the turn below does the same.
        std::unique_ptr<CMatrix> mirror(MakeMirrorMatrix(0, 0, width, height, 1, 0));
        m *= *mirror;
    }
    if (params.PrintRotate90) {
        // For an area 400 wide, the corner (400, 0) turns to (0, -400), and the shift by 400 then
        // brings it to (0, 0).
        std::unique_ptr<CMatrix> turn(MakeRotationMatrix(0, 0, 0, 0, -90.0f));
        m *= *turn;
        // The turn about the area's corner takes it to negative y, off the paper: it goes back
        // down by the area's width, so its turned corner sits where the area's did.
        m *= CMatrix(1, 0, 0, 1, 0, width);
    }
    m *= CMatrix(params.Ratio, 0, 0, params.Ratio, 0, 0);
    m *= CMatrix(params.PixelsPerMmX, 0, 0, params.PixelsPerMmY, 0, 0);
    // The margins are added after the scaling, so they stay true millimetres on the paper whatever
    // the ratio: 5 mm is 5 mm at ratio 0.3 too. Placed before the scaling, they would shrink with
    // the drawing.
    m.m31 += static_cast<float>(params.SpaceLeft) * params.PixelsPerMmX;
    m.m32 += static_cast<float>(params.SpaceTop) * params.PixelsPerMmY;
    return m;
}

namespace {

// The design view the dialog prints from: the parent when it is one, else the active one.
CQUORVINXView* SourceView(QWidget* parent)
{
    // A null parent makes the cast give null too, so the active view is used.
    if (auto* view = dynamic_cast<CQUORVINXView*>(parent))
        return view;
    return GetActiveDesignView();
}

// The title of the window that shows the view.
QString TitleOf(const CQUORVINXView* view)
{
    // Climbs the chain of parents to the nearest frame. With no view or no frame the title stays
    // empty, and the job name and the suggested PDF name fall back to their defaults.
    for (QWidget* w = view ? view->parentWidget() : nullptr; w; w = w->parentWidget())
        if (auto* frame = qobject_cast<CQUORVINXFrame*>(w))
            return frame->Title();
    return QString();
}

} // namespace

// Hands over to the other constructor with a null document when there is no view; the page size
// methods and PrintPage allow for that.
CPrintOutDlg::CPrintOutDlg(QWidget* parent)
    : CPrintOutDlg(
        SourceView(parent) ? SourceView(parent)->GetDocument() : nullptr, TitleOf(SourceView(parent)), parent)
{
}

// Creates the controls first, then the layouts, then the connections, and fills the fields last.
// The document is kept as a plain pointer and not deleted here, so it has to outlive the dialog.
CPrintOutDlg::CPrintOutDlg(CQUORVINXDoc* document, const QString& title, QWidget* parent)
    : QDialog(parent)
    , m_pDocument(document)
    , m_title(title)
{
    setObjectName(QString::number(IDD_PRINT_OUT));
    setWindowTitle(QStringLiteral("Print Out"));

    m_pDevice = ReadOnlyField(this, IDC_PRINT_DEVICE);
    m_pSetup = Control<QPushButton>(this, IDC_PRINT_SETUP);
    m_pSetup->setText(QStringLiteral("Printer Seting"));
    // Enter prints, also while the focus is on this first button of the dialog.
    m_pSetup->setAutoDefault(false);
    m_pPaperX = ReadOnlyField(this, IDC_PRINT_PAPER_X);
    m_pPaperY = ReadOnlyField(this, IDC_PRINT_PAPER_Y);
    m_pPageX = ReadOnlyField(this, IDC_PRINT_PAGE_X);
    m_pPageY = ReadOnlyField(this, IDC_PRINT_PAGE_Y);
    m_pGraphX = ReadOnlyField(this, IDC_PRINT_GRAPH_X);
    m_pGraphY = ReadOnlyField(this, IDC_PRINT_GRAPH_Y);
    m_pZoomedPageX = ReadOnlyField(this, IDC_PRINT_ZOOMED_PAGE_X);
    m_pZoomedPageY = ReadOnlyField(this, IDC_PRINT_ZOOMED_PAGE_Y);
    m_pZoomedGraphX = ReadOnlyField(this, IDC_PRINT_ZOOMED_GRAPH_X);
    m_pZoomedGraphY = ReadOnlyField(this, IDC_PRINT_ZOOMED_GRAPH_Y);
    m_pSpaceLeft = Control<QLineEdit>(this, IDC_PRINT_SPACE_LEFT);
    m_pSpaceTop = Control<QLineEdit>(this, IDC_PRINT_SPACE_TOP);
    m_pSpaceRight = Control<QLineEdit>(this, IDC_PRINT_SPACE_RIGHT);
    m_pSpaceBottom = Control<QLineEdit>(this, IDC_PRINT_SPACE_BOTTOM);
    m_pBorder = Control<QCheckBox>(this, IDC_PRINT_BORDER);
    m_pBorder->setText(QStringLiteral("Border"));
    m_pFillOut = Control<QCheckBox>(this, IDC_PRINT_FILL_OUT);
    m_pFillOut->setText(QStringLiteral("FillOut"));
    m_pFillOut->hide();
    m_pImage = Control<QCheckBox>(this, IDC_PRINT_IMAGE);
    m_pImage->setText(QStringLiteral("PrintImage"));
    m_pRotate90 = Control<QCheckBox>(this, IDC_PRINT_ROTATE90);
    m_pRotate90->setText(QStringLiteral("Rotate90"));
    m_pMirror = Control<QCheckBox>(this, IDC_PRINT_MIRROR);
    m_pMirror->setText(QStringLiteral("Mirror"));
    m_pByPage = Control<QRadioButton>(this, IDC_PRINT_BY_PAGE);
    m_pByPage->setText(QStringLiteral("by Page"));
    m_pByGlyph = Control<QRadioButton>(this, IDC_PRINT_BY_GLYPH);
    m_pByGlyph->setText(QStringLiteral("By Glyph"));
    m_pUserRatio = Control<QRadioButton>(this, IDC_PRINT_USER_RATIO);
    m_pUserRatio->setText(QStringLiteral("User Define"));
    m_pRatio = Control<QLineEdit>(this, IDC_PRINT_RATIO);
    m_pCopies = Control<QLineEdit>(this, IDC_PRINT_COPIES);
    m_pPrint = Control<QPushButton>(this, IDC_PRINT_OK);
    m_pPrint->setText(QStringLiteral("Print"));
    m_pPrint->setDefault(true);
    auto* cancel = Control<QPushButton>(this, IDC_PRINT_CANCEL);
    cancel->setText(QStringLiteral("Cancel"));
    // Makes the three zoom choices exclude each other, which ComputeRatio, PrintArea and OnOK rely
    // on when they test them one after another.
    auto* zoomGroup = new QButtonGroup(this);
    zoomGroup->addButton(m_pByPage, IDC_PRINT_BY_PAGE);
    zoomGroup->addButton(m_pByGlyph, IDC_PRINT_BY_GLYPH);
    zoomGroup->addButton(m_pUserRatio, IDC_PRINT_USER_RATIO);

    auto* device = new QHBoxLayout;
    device->addWidget(new QLabel(QStringLiteral("Device:"), this));
    device->addWidget(m_pDevice, 1);
    device->addWidget(m_pSetup);

    auto* origin = new QGroupBox(QStringLiteral("Origin Size:"), this);
    auto* originGrid = new QGridLayout(origin);
    originGrid->addWidget(new QLabel(QStringLiteral("Paper"), origin), 0, 1);
    originGrid->addWidget(new QLabel(QStringLiteral("Page"), origin), 0, 2);
    originGrid->addWidget(new QLabel(QStringLiteral("Graph"), origin), 0, 3);
    originGrid->addWidget(new QLabel(QStringLiteral("SizeX:"), origin), 1, 0);
    originGrid->addWidget(new QLabel(QStringLiteral("SizeY:"), origin), 2, 0);
    originGrid->addWidget(m_pPaperX, 1, 1);
    originGrid->addWidget(m_pPaperY, 2, 1);
    originGrid->addWidget(m_pPageX, 1, 2);
    originGrid->addWidget(m_pPageY, 2, 2);
    originGrid->addWidget(m_pGraphX, 1, 3);
    originGrid->addWidget(m_pGraphY, 2, 3);

    auto* zoomed = new QGroupBox(QStringLiteral("Zoomed"), this);
    auto* zoomedGrid = new QGridLayout(zoomed);
    zoomedGrid->addWidget(new QLabel(QStringLiteral("Page"), zoomed), 0, 0);
    zoomedGrid->addWidget(new QLabel(QStringLiteral("Graph"), zoomed), 0, 1);
    zoomedGrid->addWidget(m_pZoomedPageX, 1, 0);
    zoomedGrid->addWidget(m_pZoomedPageY, 2, 0);
    zoomedGrid->addWidget(m_pZoomedGraphX, 1, 1);
    zoomedGrid->addWidget(m_pZoomedGraphY, 2, 1);

    auto* space = new QGroupBox(QStringLiteral("Space"), this);
    auto* spaceRows = new QFormLayout(space);
    spaceRows->addRow(QStringLiteral("Left:"), m_pSpaceLeft);
    spaceRows->addRow(QStringLiteral("Top:"), m_pSpaceTop);
    spaceRows->addRow(QStringLiteral("Right"), m_pSpaceRight);
    spaceRows->addRow(QStringLiteral("Bottom"), m_pSpaceBottom);

    auto* operation = new QGroupBox(QStringLiteral("Operation"), this);
    auto* operationRows = new QVBoxLayout(operation);
    operationRows->addWidget(m_pBorder);
    operationRows->addWidget(m_pImage);
    operationRows->addWidget(m_pRotate90);
    operationRows->addWidget(m_pMirror);
    operationRows->addWidget(m_pFillOut);

    auto* zoom = new QGroupBox(QStringLiteral("Zoom"), this);
    auto* zoomRows = new QFormLayout(zoom);
    zoomRows->addRow(m_pByPage);
    zoomRows->addRow(m_pByGlyph);
    zoomRows->addRow(m_pUserRatio);
    zoomRows->addRow(QStringLiteral("Ratio:"), m_pRatio);
    zoomRows->addRow(QStringLiteral("Copies:"), m_pCopies);

    auto* groups = new QGridLayout;
    groups->addWidget(origin, 0, 0);
    groups->addWidget(zoomed, 0, 1);
    groups->addWidget(space, 1, 0);
    groups->addWidget(operation, 1, 1);
    groups->addWidget(zoom, 1, 2);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_pPrint);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(device);
    layout->addLayout(groups);
    layout->addLayout(buttons);

    connect(m_pSetup, &QPushButton::clicked, this, &CPrintOutDlg::OnPrinterSetup);
    connect(m_pByPage, &QRadioButton::clicked, this, &CPrintOutDlg::OnZoomByPage);
    connect(m_pByGlyph, &QRadioButton::clicked, this, &CPrintOutDlg::OnZoomByGlyph);
    connect(m_pUserRatio, &QRadioButton::clicked, this, &CPrintOutDlg::OnZoomUser);
    // clicked comes from a click and not from setChecked, so restoring the stored state in
    // OnInitDialog does not swap the fields; UpdateSizes does that swap itself.
    connect(m_pRotate90, &QCheckBox::clicked, this, &CPrintOutDlg::OnRotate90);
    // textChanged also fires when the code sets the text, which is how a ratio from ComputeRatio
    // reaches the zoomed fields without a direct call.
    connect(m_pRatio, &QLineEdit::textChanged, this, &CPrintOutDlg::OnChangeRatio);
    // Only the user's own edits compute the ratio again, as the fields being filled must not.
    for (QLineEdit* field :
        { m_pPaperX, m_pPaperY, m_pSpaceLeft, m_pSpaceTop, m_pSpaceRight, m_pSpaceBottom })
        connect(field, &QLineEdit::textEdited, this, [this] { ComputeRatio(); });
    connect(m_pPrint, &QPushButton::clicked, this, &CPrintOutDlg::OnOK);
    connect(cancel, &QPushButton::clicked, this, &CPrintOutDlg::OnCancel);

    // Has to come last: it fills the controls made above and counts on the ratio connection to
    // fill the zoomed sizes.
    OnInitDialog();
}

// Defined here, where QPrinter is a complete type; the header only declares it, and the unique_ptr
// needs the full type to delete it.
CPrintOutDlg::~CPrintOutDlg() = default;

int CPrintOutDlg::DoModal()
{
    return RunModalDialog(*this);
}

float CPrintOutDlg::PageWidth() const
{
    return m_pDocument ? m_pDocument->GetPageInfo().m_width : kDefaultPageWidth;
}

float CPrintOutDlg::PageHeight() const
{
    return m_pDocument ? m_pDocument->GetPageInfo().m_height : kDefaultPageHeight;
}

// The order matters: printer, then drawing box, then stored fields, then sizes, then ratio.
// UpdateSizes looks at the restored Rotate90 box, and setting the ratio text runs UpdateZoomed,
// which reads m_graphRect.
void CPrintOutDlg::OnInitDialog()
{
    // The system's default printer. With no printer at all the page goes to a PDF file, which
    // the device field shows and Print asks the user to confirm.
    m_printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    // Print Setup chose the printer and its paper for the whole run.
    if (const QPrinter* chosen = AfxGetApp() ? AfxGetApp()->PrinterSettings() : nullptr) {
        // An empty name would not select a printer, so the default one stays in place.
        if (!chosen->printerName().isEmpty())
            m_printer->setPrinterName(chosen->printerName());
        // The layout follows the name, so that the chosen paper is applied to the printer that
        // will be used.
        m_printer->setPageLayout(chosen->pageLayout());
    }
    m_askPdfFile = false;
    if (m_printer->printerName().isEmpty()) {
        m_printer->setOutputFormat(QPrinter::PdfFormat);
        m_printer->setOutputFileName(SuggestedPdfFile(m_title));
        m_askPdfFile = true;
    }

    // Without a document the drawing's box is the whole default page, so both computed zoom modes
    // give the same ratio.
    m_graphRect = CFloatRect(0, 0, PageWidth(), PageHeight());
    if (m_pDocument)
        m_pDocument->GetSegsRect(&m_graphRect);

    m_pSpaceLeft->setText(QString::number(g_Profile.GetInt(kSection, "SpaceLeft", 0)));
    m_pSpaceTop->setText(QString::number(g_Profile.GetInt(kSection, "SpaceTop", 0)));
    m_pSpaceRight->setText(QString::number(g_Profile.GetInt(kSection, "SpaceRight", 0)));
    m_pSpaceBottom->setText(QString::number(g_Profile.GetInt(kSection, "SpaceBottom", 0)));
    m_pCopies->setText(QString::number(g_Profile.GetInt(kSection, "Copies", 1)));
    m_pBorder->setChecked(g_Profile.GetInt(kSection, "PrintBoard", 0) != 0);
    m_pRotate90->setChecked(g_Profile.GetInt(kSection, "PrintRotate90", 0) != 0);
    m_pImage->setChecked(g_Profile.GetInt(kSection, "PrintImage", 0) != 0);
    m_pMirror->setChecked(g_Profile.GetInt(kSection, "PrintMirror", 0) != 0);
    const int zoomType = g_Profile.GetInt(kSection, "ZoomType", 0);
    // The stored numbers are those OnOK writes: 1 for by glyph, 2 for the user's ratio. Another
    // value, or none stored, falls back to by page.
    QRadioButton* zoom = zoomType == 1 ? m_pByGlyph : zoomType == 2 ? m_pUserRatio : m_pByPage;
    zoom->setChecked(true);
    m_pRatio->setEnabled(zoom == m_pUserRatio);
    // Only the user's own ratio is taken from the settings; in the other two modes ComputeRatio
    // would replace it at once.
    if (zoom == m_pUserRatio)
        m_pRatio->setText(QString::fromStdString(g_Profile.GetString(kSection, "PrintRatio", "1.0")));

    UpdateSizes();
    // A ratio by page or by drawing is there from the start: an empty field would print at 0.
    ComputeRatio();
}

// Refills the size fields from the printer and the document each time, in unturned form, before
// the swap below. Calling it twice therefore does not swap twice.
void CPrintOutDlg::UpdateSizes()
{
    m_pPageX->setText(Whole(PageWidth()));
    m_pPageY->setText(Whole(PageHeight()));
    m_pGraphX->setText(Whole(m_graphRect.Width()));
    m_pGraphY->setText(Whole(m_graphRect.Height()));
    UpdatePaper();
    // The fields show the turned page while Rotate90 is set, as clicking it leaves them.
    if (m_pRotate90->isChecked()) {
        SwapTexts(m_pPaperX, m_pPaperY);
        SwapTexts(m_pGraphX, m_pGraphY);
    }
    // An empty device field means there is neither a printer nor a PDF file to print to.
    m_pPrint->setEnabled(!m_pDevice->text().isEmpty());
}

void CPrintOutDlg::UpdatePaper()
{
    QPrinter& printer = *m_printer;
    QString name = printer.printerName();
    if (name.isEmpty() && printer.outputFormat() == QPrinter::PdfFormat)
        name = printer.outputFileName();
    m_pDevice->setText(name);

    // Runs before the size is read, because it may change the printer's paper.
    SetPaperSize();
    const QPageSize size = printer.pageLayout().pageSize();
    const QSizeF mm = size.size(QPageSize::Millimeter);
    QString width = Whole(mm.width());
    QString length = Whole(mm.height());
    const int code = size.windowsId();
    m_typedPaper = IsUserPaper(code);
    int tableWidth = 0;
    int tableLength = 0;
    // A paper the user types starts at its code's size; the printer's paper keeps its code
    // until Print, which sets the typed size.
    if (m_typedPaper && PaperSizeOfCode(code, tableWidth, tableLength)) {
        width = QString::number(tableWidth);
        length = QString::number(tableLength);
    }
    // The sizes read above are upright, so landscape exchanges them: A4 shows as 297 x 210.
    const bool portrait = printer.pageLayout().orientation() == QPageLayout::Portrait;
    m_pPaperX->setText(portrait ? width : length);
    m_pPaperY->setText(portrait ? length : width);
    m_pPaperX->setEnabled(m_typedPaper);
    m_pPaperY->setEnabled(m_typedPaper);
    if (m_typedPaper)
        m_pPaperX->setFocus();
}

// Replaces a listed paper by the table's size for its code, so that the sheet printed on agrees
// with the fields. Typed papers are left to ApplyTypedPaper.
void CPrintOutDlg::SetPaperSize()
{
    QPrinter& printer = *m_printer;
    const int code = printer.pageLayout().pageSize().windowsId();
    // Setting the code's size would give the paper a standard size's code instead.
    if (IsUserPaper(code))
        return;
    int width = 0;
    int length = 0;
    if (!PaperSizeOfCode(code, width, length)) {
        // A paper the table does not list keeps the size the printer gives it.
        PrinterOwnPaper(printer, width, length);
        char text[160];
        std::snprintf(text, sizeof text, "The printer's paper is not in the paper table: %d x %d mm is used.",
            width, length);
        ShowMessage(this, MSG_KIND_WARNING, text);
    }
    // Millimetres, as the fields show them; a near standard size keeps its standard name.
    const QPageSize paper(QSizeF(width, length), QPageSize::Millimeter, QString(), QPageSize::FuzzyMatch);
    // Sets the paper only when it differs, leaving a matching page size and its name untouched.
    if (!paper.isEquivalentTo(printer.pageLayout().pageSize()))
        printer.setPageSize(paper);
}

// setText does not fire textEdited, so no ratio is computed while only one of the two fields has
// its new text.
void CPrintOutDlg::SwapTexts(QLineEdit* a, QLineEdit* b)
{
    const QString text = a->text();
    a->setText(b->text());
    b->setText(text);
}

// Fits the page or the drawing into the paper less its margins, taking the tighter side. For a 400
// x 900 page on 210 x 297 paper with margins of 10 all round, 190 / 400 is 0.475 and 277 / 900 is
// 0.307; the smaller, less 0.01, shows as "0.30". A user's ratio is left as typed.
void CPrintOutDlg::ComputeRatio()
{
    if (m_pUserRatio->isChecked()) {
        m_pRatio->setEnabled(true);
        return;
    }
    m_pRatio->setEnabled(false);
    // Typed paper sizes may have decimals, so the difference is cut to whole millimetres. Margins
    // wider than the paper make it negative, and the lower limit further down then applies.
    const int usableWidth
        = static_cast<int>(Number(m_pPaperX) - Integer(m_pSpaceLeft) - Integer(m_pSpaceRight));
    const int usableHeight
        = static_cast<int>(Number(m_pPaperY) - Integer(m_pSpaceTop) - Integer(m_pSpaceBottom));
    const bool byPage = m_pByPage->isChecked();
    // Reads the fields rather than the stored sizes, so it sees them as cut to whole millimetres
    // and as swapped by Rotate90.
    const double width = Number(byPage ? m_pPageX : m_pGraphX);
    const double height = Number(byPage ? m_pPageY : m_pGraphY);
    // A side of no length (a drawing that is one straight line) sets no limit.
    double r = 1;
    if (width > 0 && height > 0)
        r = std::min(usableWidth / width, usableHeight / height);
    else if (width > 0)
        r = usableWidth / width;
    else if (height > 0)
        r = usableHeight / height;
    // The shown ratio stays a little under the fit, and above 0: a ratio of 0 prints nothing.
    r = std::max(r - 0.01, kMinimumRatio);
    char text[64];
    std::snprintf(text, sizeof text, "%.2f", r);
    // Changing this text also refreshes the zoomed sizes through OnChangeRatio.
    m_pRatio->setText(QString::fromLatin1(text));
}

// The button is already checked when clicked arrives, so ComputeRatio sees the new mode.
void CPrintOutDlg::OnZoomByPage()
{
    ComputeRatio();
}

void CPrintOutDlg::OnZoomByGlyph()
{
    ComputeRatio();
}

void CPrintOutDlg::OnZoomUser()
{
    // The last computed ratio stays in the field as a starting point for the user.
    m_pRatio->setEnabled(m_pUserRatio->isChecked());
}

// Exchanges the shown sides in place, so a typed paper size survives the click, which a refill by
// UpdateSizes would overwrite. By page, the page's width is then measured against the paper's
// other side.
void CPrintOutDlg::OnRotate90()
{
    SwapTexts(m_pPaperX, m_pPaperY);
    SwapTexts(m_pGraphX, m_pGraphY);
    ComputeRatio();
}

void CPrintOutDlg::OnChangeRatio()
{
    UpdateZoomed();
}

// Scales the exact sizes, not the whole numbers shown: a page 900 high at 0.30 gives 270. A ratio
// text that is no number counts as 0 and shows zeros.
void CPrintOutDlg::UpdateZoomed()
{
    const double r = Number(m_pRatio);
    m_pZoomedPageX->setText(Whole(PageWidth() * r));
    m_pZoomedPageY->setText(Whole(PageHeight() * r));
    m_pZoomedGraphX->setText(Whole(m_graphRect.Width() * r));
    m_pZoomedGraphY->setText(Whole(m_graphRect.Height() * r));
}

void CPrintOutDlg::OnPrinterSetup()
{
    // The dialog works directly on m_printer, so an accepted choice needs no copying back.
    QPrintDialog dialog(m_printer.get(), this);
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, false);
    dialog.setOption(QAbstractPrintDialog::PrintSelection, false);
    // A printer (or a PDF file) the user chose is printed on as it is.
    if (RunModalDialog(dialog) == QDialog::Accepted)
        m_askPdfFile = false;
    // Runs after a cancel too, and puts a typed paper back to the starting size of its code.
    UpdateSizes();
    ComputeRatio();
}

// Collects the values in a local copy and hands them to m_params only when every check has passed,
// so a refused entry leaves the earlier settings as they were. A refusal also moves the focus to
// the field to correct.
bool CPrintOutDlg::ReadFields()
{
    PrintParams p;
    // Negative numbers become 0 before the conversion, as an unsigned type would turn them into
    // huge sizes.
    p.PageX = static_cast<uint32_t>(std::max(Integer(m_pPageX), 0));
    p.PageY = static_cast<uint32_t>(std::max(Integer(m_pPageY), 0));
    p.PaperX = static_cast<uint32_t>(std::max(Integer(m_pPaperX), 0));
    p.PaperY = static_cast<uint32_t>(std::max(Integer(m_pPaperY), 0));
    p.SpaceLeft = Integer(m_pSpaceLeft);
    p.SpaceTop = Integer(m_pSpaceTop);
    p.SpaceRight = Integer(m_pSpaceRight);
    p.SpaceBottom = Integer(m_pSpaceBottom);
    p.Copies = Integer(m_pCopies);
    p.Ratio = static_cast<float>(Number(m_pRatio));
    p.PrintBoard = m_pBorder->isChecked() ? 1 : 0;
    p.PrintRotate90 = m_pRotate90->isChecked() ? 1 : 0;
    p.PrintImage = m_pImage->isChecked() ? 1 : 0;
    p.PrintMirror = m_pMirror->isChecked() ? 1 : 0;
    // Nothing to print would still open a job on the printer: refused before anything starts.
    if (p.Copies < 1) {
        ShowMessage(this, MSG_KIND_WARNING, "Copies must be at least 1.");
        m_pCopies->setFocus();
        return false;
    }
    // Tested after the conversion to float, so a number too small for a float, which becomes 0, is
    // refused as well. Written as a negation, the test also catches a value that is not a number.
    if (!(p.Ratio > 0) || !std::isfinite(p.Ratio)) {
        ShowMessage(this, MSG_KIND_WARNING, "The ratio must be a number above 0.");
        m_pRatio->setFocus();
        return false;
    }
    // Only a typed paper is checked, since the other sizes come from the printer or the table.
    if (m_typedPaper && (Integer(m_pPaperX) < 1 || Integer(m_pPaperY) < 1)) {
        ShowMessage(this, MSG_KIND_WARNING, "The paper's width and length must be at least 1 mm.");
        m_pPaperX->setFocus();
        return false;
    }
    m_params = p;
    return true;
}

void CPrintOutDlg::OnOK()
{
    // The fields are checked first, so the user is not asked for a file when the entries will be
    // refused. Either failure returns before anything is stored.
    if (!ReadFields() || (m_askPdfFile && !AskPdfFile()))
        return;
    g_Profile.WriteInt(kSection, "SpaceLeft", m_params.SpaceLeft);
    g_Profile.WriteInt(kSection, "SpaceTop", m_params.SpaceTop);
    g_Profile.WriteInt(kSection, "SpaceRight", m_params.SpaceRight);
    g_Profile.WriteInt(kSection, "SpaceBottom", m_params.SpaceBottom);
    g_Profile.WriteInt(kSection, "PrintBoard", static_cast<int>(m_params.PrintBoard));
    g_Profile.WriteInt(kSection, "PrintRotate90", static_cast<int>(m_params.PrintRotate90));
    g_Profile.WriteInt(kSection, "PrintImage", static_cast<int>(m_params.PrintImage));
    g_Profile.WriteInt(kSection, "PrintMirror", static_cast<int>(m_params.PrintMirror));
    char ratio[64];
    // Four decimals keep more of a typed ratio than the two that ComputeRatio shows: 0.33333 is
    // stored as "0.3333".
    std::snprintf(ratio, sizeof ratio, "%.4f", static_cast<double>(m_params.Ratio));
    g_Profile.WriteString(kSection, "PrintRatio", ratio);
    g_Profile.WriteInt(kSection, "Copies", m_params.Copies);
    const int zoomType = m_pByGlyph->isChecked() ? 1 : m_pUserRatio->isChecked() ? 2 : 0;
    g_Profile.WriteInt(kSection, "ZoomType", zoomType);
    // The settings are already stored here, so a failed job keeps them, and the dialog stays open
    // for another try.
    if (PrintJob())
        accept();
}

void CPrintOutDlg::OnCancel()
{
    reject();
}

// Used for both the matrix and the drawing of the page, so the clip and border match the area that
// was placed on the paper.
CFloatRect CPrintOutDlg::PrintArea() const
{
    if (m_pByGlyph->isChecked())
        return m_graphRect;
    return CFloatRect(0, 0, PageWidth(), PageHeight());
}

// Undoes the swaps that UpdateSizes and UpdatePaper made for display. Fields of 300 x 200 with
// Rotate90 on a portrait printer give a sheet of 200 x 300; in landscape the two swaps cancel out.
void CPrintOutDlg::ApplyTypedPaper()
{
    // The fields show the paper as the page lies on it: turned back first, then as the
    // printer's orientation shows it.
    double across = Number(m_pPaperX);
    double down = Number(m_pPaperY);
    if (m_pRotate90->isChecked())
        std::swap(across, down);
    QPrinter& printer = *m_printer;
    if (printer.pageLayout().orientation() != QPageLayout::Portrait)
        std::swap(across, down);
    // ExactMatch keeps a typed size that is merely close to a standard one from being replaced by
    // it.
    printer.setPageSize(
        QPageSize(QSizeF(across, down), QPageSize::Millimeter, QString(), QPageSize::ExactMatch));
}

// Leaves m_askPdfFile set, so another try after a failed job asks again; only an accepted printer
// setup clears it.
bool CPrintOutDlg::AskPdfFile()
{
    QFileDialog dialog(this, QStringLiteral("Print to PDF file"), m_printer->outputFileName(),
        QStringLiteral("PDF files (*.pdf)"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setDefaultSuffix(QStringLiteral("pdf"));
    dialog.selectFile(m_printer->outputFileName());
    // The test for an empty list guards the call to first() below.
    if (RunModalDialog(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return false;
    m_printer->setOutputFileName(dialog.selectedFiles().first());
    m_pDevice->setText(m_printer->outputFileName());
    return true;
}

// Sets up the printer completely before the painter begins, since paper, margins and job name
// belong to the job that begin() opens.
bool CPrintOutDlg::PrintJob()
{
    QPrinter& printer = *m_printer;
    // Margins count from the paper's edge; the copies are pages of their own in this one job.
    printer.setFullPage(true);
    printer.setCopyCount(1);
    printer.setDocName(m_title.isEmpty() ? LoadString(IDS_PRINT_DOCNAME) : m_title);
    if (m_typedPaper)
        ApplyTypedPaper();
    QPainter painter;
    if (!painter.begin(&printer)) {
        ShowMessage(this, MSG_KIND_ERROR, "Handle Create Error(hDC)");
        return false;
    }
    // Image blocks go into the job whole, never compressed with losses.
    painter.setRenderHint(QPainter::LosslessImageRendering, true);
    // Turns dots per inch into pixels per millimetre: 600 dpi gives about 23.62. The two
    // directions are kept apart because a printer's resolution may differ between them.
    m_params.PixelsPerMmX = static_cast<float>(printer.logicalDpiX()) / kMmPerInch;
    m_params.PixelsPerMmY = static_cast<float>(printer.logicalDpiY()) / kMmPerInch;
    m_matrix = MakePrintMatrix(PrintArea(), m_params);
    bool finished = true;
    for (int copy = 1; copy <= m_params.Copies && finished; ++copy) {
        // begin() has already opened the first page, so a new one is needed only from the second
        // copy on. A failed page change ends the loop.
        if (copy > 1)
            finished = printer.newPage();
        if (finished)
            PrintPage(painter, m_matrix);
    }
    // end() stands first so that it runs even after a failed page change; it closes the job, and
    // the PDF must be complete before its ending is checked.
    finished = painter.end() && finished && printer.printerState() != QPrinter::Error;
    // A PDF writer reports no failed write: a file that does not end as a PDF ends was cut
    // short (a full disk).
    const bool pdf = printer.outputFormat() == QPrinter::PdfFormat;
    if (finished && pdf)
        finished = IsWholePdf(printer.outputFileName());
    if (!finished) {
        const std::string where
            = (pdf ? "the file " + printer.outputFileName() : "the printer " + printer.printerName())
                  .toStdString();
        const std::string text = "The page could not be printed: " + where + " did not take the whole job.";
        ShowMessage(this, MSG_KIND_ERROR, text.c_str());
        return false;
    }
    return true;
}

void CPrintOutDlg::PrintPage(QPainter& painter, const CMatrix& matrix)
{
    const CFloatRect area = PrintArea();
    // Two page millimetres more on each side, so that the border and strokes lying on the edge are
    // not cut off. Being added before the matrix, they scale with the ratio.
    CFloatRect clipRect(area.left - 2, area.top - 2, area.right + 2, area.bottom + 2);
    DeviceRect clip;
    // The clip is an upright pixel box around the transformed area, which still fits after a
    // quarter turn.
    matrix.TransformRectBounds(clipRect, &clip);
    // The blocks print themselves as lines, curves and fills on the printer's own page.
    DeviceContext dc(painter, painter.device()->width(), painter.device()->height());
    dc.IntersectClipRect(clip.left, clip.top, clip.right, clip.bottom);
    dc.SelectPen(Pen { PS_SOLID, 1, 0 });
    dc.SetROP2(R2_COPYPEN);
    dc.SelectBrush(Brush { BS_SOLID, 0, HS_HORIZONTAL });
    if (m_params.PrintBoard) {
        FloatPoint q[4];
        matrix.TransformRectToQuad(area, q);
        // From the top-left corner clockwise back to it.
        const FloatPoint ring[5] = { q[0], q[1], q[3], q[2], q[0] };
        dc.MoveTo(TruncateToInt(ring[0].x), TruncateToInt(ring[0].y));
        for (int i = 1; i < 5; ++i)
            dc.LineTo(TruncateToInt(ring[i].x), TruncateToInt(ring[i].y));
    }
    if (!m_pDocument)
        return;
    // Hands the image choice on to each block, which does its own drawing.
    const SegPrintSettings settings { m_params.PrintImage };
    CSegArray& segs = m_pDocument->GetSegArray();
    // Goes from the last block to the first, so the block at index 0 is printed last, over those
    // it overlaps. Empty entries are skipped.
    for (int i = segs.GetSize() - 1; i >= 0; --i)
        if (CSeg* seg = segs.GetAt(i))
            seg->Print(dc, &matrix, &settings);
}
