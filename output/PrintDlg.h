#pragma once
// The Print Out dialog: the active document's page on a printer (a CUPS printer or a PDF file)
// at a chosen scale, with margins, an optional border, a mirror and a quarter turn. The dialog
// shows the printer, the paper, page and drawing sizes and the scale; Print stores the choices
// in section "PrintInfo" of the settings and runs the job, in which every block of the document
// prints itself.

#include <QDialog>
#include <QString>

#include <cstdint>
#include <memory>

#include "model/Geometry.h"

class CQUORVINXDoc;
class QCheckBox;
class QLineEdit;
class QPrinter;
class QPushButton;
class QRadioButton;

// Dialog and control identifiers: tests and scripts find each control by its identifier (its
// object name).
constexpr int IDD_PRINT_OUT = 202;
constexpr int IDC_PRINT_DEVICE = 1323; // the printer's name (or the PDF file), read only
constexpr int IDC_PRINT_SETUP = 1324; // "Printer Seting": the system's print dialog
constexpr int IDC_PRINT_PAPER_X = 1287; // the paper's size, mm
constexpr int IDC_PRINT_PAPER_Y = 1288;
constexpr int IDC_PRINT_PAGE_X = 1276; // the document's page, mm
constexpr int IDC_PRINT_PAGE_Y = 1277;
constexpr int IDC_PRINT_GRAPH_X = 1278; // the box of the document's blocks, mm
constexpr int IDC_PRINT_GRAPH_Y = 1279;
constexpr int IDC_PRINT_ZOOMED_PAGE_X = 1327; // the page and the blocks' box at the ratio
constexpr int IDC_PRINT_ZOOMED_PAGE_Y = 1328;
constexpr int IDC_PRINT_ZOOMED_GRAPH_X = 1329;
constexpr int IDC_PRINT_ZOOMED_GRAPH_Y = 1330;
constexpr int IDC_PRINT_SPACE_LEFT = 1151; // margins, whole mm
constexpr int IDC_PRINT_SPACE_TOP = 1333;
constexpr int IDC_PRINT_SPACE_RIGHT = 1152;
constexpr int IDC_PRINT_SPACE_BOTTOM = 1153;
constexpr int IDC_PRINT_BORDER = 1334;
constexpr int IDC_PRINT_FILL_OUT = 1335; // hidden
constexpr int IDC_PRINT_IMAGE = 1336;
constexpr int IDC_PRINT_ROTATE90 = 1337;
constexpr int IDC_PRINT_MIRROR = 1101;
constexpr int IDC_PRINT_BY_PAGE = 1340;
constexpr int IDC_PRINT_BY_GLYPH = 1341;
constexpr int IDC_PRINT_USER_RATIO = 1342;
constexpr int IDC_PRINT_RATIO = 1143;
constexpr int IDC_PRINT_COPIES = 1147;
constexpr int IDC_PRINT_OK = 1;
constexpr int IDC_PRINT_CANCEL = 2;

// The job's settings as read from the dialog.
struct PrintParams {
    uint32_t PageX = 0; // page size in mm as shown
    uint32_t PageY = 0;
    uint32_t PaperX = 0; // paper size in mm as shown
    uint32_t PaperY = 0;
    int32_t SpaceLeft = 0; // mm
    int32_t SpaceTop = 0;
    int32_t SpaceRight = 0;
    int32_t SpaceBottom = 0;
    int32_t Copies = 1;
    float Ratio = 1.0f;
    uint32_t PrintBoard = 0;
    uint32_t PrintRotate90 = 0;
    uint32_t PrintImage = 0;
    uint32_t PrintMirror = 0;
    float PixelsPerMmX = 0; // the printer's resolution
    float PixelsPerMmY = 0;
};

// The width and length in mm of a paper code (the code a paper size is known by to printer
// drivers); false for a code the table lacks.
bool PaperSizeOfCode(int code, int& width, int& length);

// The matrix from page millimetres to printer pixels that prints the area of the page (the
// whole page, or the drawing's box when the drawing is printed by itself): its top-left corner
// to the paper's, mirrored, turned a quarter (about the area, so it stays on the paper), scaled
// by the ratio and the printer's pixels per mm, and moved by the left and top margins.
CMatrix MakePrintMatrix(const CFloatRect& area, const PrintParams& params);

class CPrintOutDlg : public QDialog {
    Q_OBJECT
public:
    // Prints the document of the design view that is the parent, else of the active one (none:
    // an empty page of the default size).
    explicit CPrintOutDlg(QWidget* parent = nullptr);
    // Prints the given document; the title names the job for the spooler.
    CPrintOutDlg(CQUORVINXDoc* document, const QString& title, QWidget* parent);
    ~CPrintOutDlg() override;

    // Runs the dialog modally (through the dialog runner).
    int DoModal();

    void OnInitDialog();
    // Print: the fields are read, stored and printed, and the dialog closes. Copies below 1, a
    // ratio that is not above 0 or a typed paper of no size are refused with a message, and a
    // print that fails says so; the dialog stays open then. Without a printer the page goes to
    // a PDF file, asked for first.
    void OnOK();
    void OnCancel();
    // The system's print dialog on the dialog's printer; the sizes follow the new choice.
    void OnPrinterSetup();
    void OnZoomByPage();
    void OnZoomByGlyph();
    void OnZoomUser();
    void OnRotate90();
    void OnChangeRatio();

    void UpdateSizes();
    void UpdatePaper();
    void SetPaperSize();
    void UpdateZoomed();
    void ComputeRatio();
    bool ReadFields();
    // Prints Copies pages in one job; false (with a message) when the printer cannot be opened
    // or the job cannot be finished.
    bool PrintJob();

    QPrinter& Printer() { return *m_printer; }
    const PrintParams& Params() const { return m_params; }
    const CFloatRect& GraphRect() const { return m_graphRect; }

private:
    // The document's page size, a default page without a document.
    float PageWidth() const;
    float PageHeight() const;
    void SwapTexts(QLineEdit* a, QLineEdit* b);
    // What is printed: the page, or the drawing's box with "By Glyph".
    CFloatRect PrintArea() const;
    // The border and every block, each printing itself on the printer's page.
    void PrintPage(class QPainter& painter, const CMatrix& matrix);
    // The paper the user typed, in the printer's terms.
    void ApplyTypedPaper();
    // The PDF file that stands in for a missing printer, asked for; false when the user cancels.
    bool AskPdfFile();

    CQUORVINXDoc* m_pDocument = nullptr;
    QString m_title;
    std::unique_ptr<QPrinter> m_printer;
    CMatrix m_matrix;
    CFloatRect m_graphRect;
    PrintParams m_params;
    // The printer's paper code is one whose size the user types.
    bool m_typedPaper = false;
    // No printer: the page goes to a PDF file that the user has not chosen yet.
    bool m_askPdfFile = false;

    QLineEdit* m_pDevice = nullptr;
    QPushButton* m_pSetup = nullptr;
    QLineEdit* m_pPaperX = nullptr;
    QLineEdit* m_pPaperY = nullptr;
    QLineEdit* m_pPageX = nullptr;
    QLineEdit* m_pPageY = nullptr;
    QLineEdit* m_pGraphX = nullptr;
    QLineEdit* m_pGraphY = nullptr;
    QLineEdit* m_pZoomedPageX = nullptr;
    QLineEdit* m_pZoomedPageY = nullptr;
    QLineEdit* m_pZoomedGraphX = nullptr;
    QLineEdit* m_pZoomedGraphY = nullptr;
    QLineEdit* m_pSpaceLeft = nullptr;
    QLineEdit* m_pSpaceTop = nullptr;
    QLineEdit* m_pSpaceRight = nullptr;
    QLineEdit* m_pSpaceBottom = nullptr;
    QCheckBox* m_pBorder = nullptr;
    QCheckBox* m_pFillOut = nullptr;
    QCheckBox* m_pImage = nullptr;
    QCheckBox* m_pRotate90 = nullptr;
    QCheckBox* m_pMirror = nullptr;
    QRadioButton* m_pByPage = nullptr;
    QRadioButton* m_pByGlyph = nullptr;
    QRadioButton* m_pUserRatio = nullptr;
    QLineEdit* m_pRatio = nullptr;
    QLineEdit* m_pCopies = nullptr;
    QPushButton* m_pPrint = nullptr;
};
