// The print dialog against real output: the job goes to a PDF file, pdfinfo reads its paper
// size and page count, pdfimages lists the pictures in it, and pdftoppm rasterises its pages to
// show where the drawing landed.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QFileDialog>
#include <QImage>
#include <QLineEdit>
#include <QPageLayout>
#include <QPageSize>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QRadioButton>

#include <array>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "app/QUORVINXDoc.h"
#include "model/CircleSeg.h"
#include "model/OutlinePath.h"
#include "model/RectangleSeg.h"
#include "output/PrintDlg.h"
#include "platform/DialogRunner.h"
#include "platform/MessageBox.h"
#include "platform/Profile.h"
#include "platform/SettingsFixture.h"
#include "text/CharBox.h"
#include "text/Language.h"
#include "text/TextAttr.h"
#include "text/TextSeg.h"
#include "text/WinFontList.h"

namespace {

// The printer's resolution in the tests and the rasterising one: one pixel is one pixel.
constexpr int kDpi = 300;

struct MmPoint {
    float x;
    float y;
};

std::string RunCommand(const std::string& command)
{
    std::string out;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[4096];
        size_t n;
        while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
            out.append(buffer, n);
        pclose(pipe);
    }
    return out;
}

// The value of one "Name: value" line of pdfinfo.
std::string PdfInfo(const std::string& pdf, const std::string& name)
{
    const std::string info = RunCommand("pdfinfo '" + pdf + "' 2>&1");
    const size_t at = info.find(name + ":");
    if (at == std::string::npos)
        return "(no " + name + " in: " + info + ")";
    size_t begin = info.find_first_not_of(' ', at + name.size() + 1);
    const size_t end = info.find('\n', begin);
    return info.substr(begin, end - begin);
}

// One page of the PDF as grey pixels at the test resolution.
QImage Rasterise(const std::string& pdf, int page = 1)
{
    const std::string prefix = pdf + "-page";
    const std::string command = "pdftoppm -gray -r " + std::to_string(kDpi) + " -f " + std::to_string(page)
        + " -l " + std::to_string(page) + " -singlefile '" + pdf + "' '" + prefix + "' 2>&1";
    RunCommand(command);
    QImage image(QString::fromStdString(prefix + ".pgm"));
    std::filesystem::remove(prefix + ".pgm");
    return image;
}

int Px(float mm)
{
    return static_cast<int>(mm * kDpi / 25.4f);
}

// The pictures pdfimages lists in the PDF, one line each (its two heading lines left out).
std::vector<std::string> PdfImages(const std::string& pdf)
{
    const std::string list = RunCommand("pdfimages -list '" + pdf + "' 2>&1");
    std::vector<std::string> lines;
    size_t begin = 0;
    while (begin < list.size()) {
        const size_t end = std::min(list.find('\n', begin), list.size());
        lines.push_back(list.substr(begin, end - begin));
        begin = end + 1;
    }
    if (lines.size() < 2 || lines[0].find("page") == std::string::npos)
        return { "(no list: " + list + ")" };
    return std::vector<std::string>(lines.begin() + 2, lines.end());
}

bool IsDark(const QImage& image, MmPoint p)
{
    return qGray(image.pixel(Px(p.x), Px(p.y))) < 128;
}

// The PDF's first page is dark at each dark point and light at each light one.
void ExpectInk(const std::string& pdf, const std::vector<MmPoint>& dark, const std::vector<MmPoint>& light)
{
    const QImage page = Rasterise(pdf);
    ASSERT_FALSE(page.isNull());
    for (MmPoint p : dark)
        EXPECT_TRUE(IsDark(page, p)) << p.x << ", " << p.y;
    for (MmPoint p : light)
        EXPECT_FALSE(IsDark(page, p)) << p.x << ", " << p.y;
}

// Whether any pixel within two pixels of the point is dark (a one-pixel line).
bool DarkNear(const QImage& image, MmPoint p)
{
    for (int dy = -2; dy <= 2; ++dy)
        for (int dx = -2; dx <= 2; ++dx)
            if (qGray(image.pixel(Px(p.x) + dx, Px(p.y) + dy)) < 128)
                return true;
    return false;
}

class PrintOutTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_pdf = ::testing::TempDir() + "qvx-print-"
            + ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".pdf";
        std::filesystem::remove(m_pdf);
        m_doc.GetPageInfo().m_width = 100;
        m_doc.GetPageInfo().m_height = 150;
        // A filled black rectangle from (10, 20) to (40, 30) on the page.
        auto* rect = new CRectangleSeg;
        rect->m_rect = CFloatRect(10, 20, 40, 30);
        rect->m_box = rect->m_rect;
        rect->m_color = 0;
        rect->m_stateFlags |= SEG_FLAG_FILLED;
        m_doc.AddSeg(rect);
    }
    void TearDown() override { std::filesystem::remove(m_pdf); }

    template <typename Widget> static Widget* Find(QDialog& dlg, int id)
    {
        auto* widget = dlg.findChild<Widget*>(QString::number(id));
        EXPECT_NE(widget, nullptr) << id;
        return widget;
    }
    static QString Text(QDialog& dlg, int id) { return Find<QLineEdit>(dlg, id)->text(); }
    static void SetText(QDialog& dlg, int id, const QString& text)
    {
        Find<QLineEdit>(dlg, id)->setText(text);
    }
    // As the user types: the field's edit handlers run.
    static void Type(QDialog& dlg, int id, const QString& text)
    {
        auto* field = Find<QLineEdit>(dlg, id);
        field->selectAll();
        field->insert(text);
    }
    static void Click(QDialog& dlg, int id) { Find<QAbstractButton>(dlg, id)->click(); }
    // Clicks the check box when it is not as wanted (the dialog opens with the stored choice).
    static void Check(QDialog& dlg, int id, bool checked)
    {
        if (Find<QCheckBox>(dlg, id)->isChecked() != checked)
            Click(dlg, id);
    }

    // Chooses the PDF file as the printer through the printer setup button, as the system's
    // print dialog would.
    void ChoosePdf(CPrintOutDlg& dlg, const QPageSize& paper,
        QPageLayout::Orientation orientation = QPageLayout::Portrait)
    {
        DialogScriptScope scope([&](QDialog& shown) {
            QPrinter* printer = static_cast<QPrintDialog&>(shown).printer();
            printer->setOutputFormat(QPrinter::PdfFormat);
            printer->setOutputFileName(QString::fromStdString(m_pdf));
            printer->setPageSize(paper);
            printer->setPageOrientation(orientation);
            printer->setResolution(kDpi);
            return QDialog::Accepted;
        });
        Click(dlg, IDC_PRINT_SETUP);
        EXPECT_EQ(scope.Runs(), 1);
    }

    SettingsFolders m_folders;
    CQUORVINXDoc m_doc;
    std::string m_pdf;
};

TEST_F(PrintOutTest, ShowsTheSizesAndTheStoredChoices)
{
    g_Profile.WriteInt("PrintInfo", "SpaceLeft", 7);
    g_Profile.WriteInt("PrintInfo", "Copies", 2);
    g_Profile.WriteInt("PrintInfo", "PrintMirror", 1);
    g_Profile.WriteInt("PrintInfo", "ZoomType", 2);
    g_Profile.WriteString("PrintInfo", "PrintRatio", "1.5000");
    CPrintOutDlg dlg(&m_doc, QStringLiteral("Sign"), nullptr);
    EXPECT_EQ(dlg.objectName(), "202");
    EXPECT_EQ(dlg.windowTitle(), "Print Out");
    EXPECT_EQ(Text(dlg, IDC_PRINT_PAGE_X), "100");
    EXPECT_EQ(Text(dlg, IDC_PRINT_PAGE_Y), "150");
    EXPECT_EQ(Text(dlg, IDC_PRINT_GRAPH_X), "30");
    EXPECT_EQ(Text(dlg, IDC_PRINT_GRAPH_Y), "10");
    EXPECT_EQ(Text(dlg, IDC_PRINT_SPACE_LEFT), "7");
    EXPECT_EQ(Text(dlg, IDC_PRINT_COPIES), "2");
    EXPECT_TRUE(Find<QCheckBox>(dlg, IDC_PRINT_MIRROR)->isChecked());
    EXPECT_TRUE(Find<QRadioButton>(dlg, IDC_PRINT_USER_RATIO)->isChecked());
    EXPECT_EQ(Text(dlg, IDC_PRINT_RATIO), "1.5000");
    EXPECT_EQ(Text(dlg, IDC_PRINT_ZOOMED_PAGE_X), "150");
    EXPECT_EQ(Text(dlg, IDC_PRINT_ZOOMED_GRAPH_X), "45");
    EXPECT_TRUE(Find<QCheckBox>(dlg, IDC_PRINT_FILL_OUT)->isHidden());
    // Printing goes somewhere from the start: the printer, or without one a PDF file.
    EXPECT_FALSE(Text(dlg, IDC_PRINT_DEVICE).isEmpty());
    EXPECT_TRUE(Find<QPushButton>(dlg, IDC_PRINT_OK)->isEnabled());
    ChoosePdf(dlg, QPageSize(QPageSize::A4));
    EXPECT_EQ(Text(dlg, IDC_PRINT_DEVICE), QString::fromStdString(m_pdf));
    EXPECT_TRUE(Find<QPushButton>(dlg, IDC_PRINT_OK)->isEnabled());
}

// The paper the printer reports is shown in whole millimetres and becomes the PDF's page.
TEST_F(PrintOutTest, PaperSizeInMillimetres)
{
    struct Case {
        QPageSize::PageSizeId paper;
        QPageLayout::Orientation orientation;
        const char* shownX;
        const char* shownY;
        const char* pdfSize; // as pdfinfo prints it: points, rounded
        bool message; // a paper the table lacks is said so
    };
    const Case cases[] = {
        { QPageSize::A4, QPageLayout::Portrait, "210", "297", "595 x 842 pts (A4)", false },
        { QPageSize::A4, QPageLayout::Landscape, "297", "210", "842 x 595 pts (A4)", false },
        { QPageSize::A5, QPageLayout::Portrait, "148", "210", "420 x 595 pts (A5)", false },
        { QPageSize::Letter, QPageLayout::Portrait, "215", "279", "612 x 792 pts (letter)", false },
        // No code of the table: the printer's own paper, with a message.
        { QPageSize::A10, QPageLayout::Portrait, "26", "37", "73 x 105 pts", true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QPageSize(c.paper).name().toStdString());
        std::filesystem::remove(m_pdf);
        CPrintOutDlg dlg(&m_doc, QString(), nullptr);
        MessageBoxCapture messages;
        ChoosePdf(dlg, QPageSize(c.paper), c.orientation);
        EXPECT_EQ(Text(dlg, IDC_PRINT_PAPER_X), c.shownX);
        EXPECT_EQ(Text(dlg, IDC_PRINT_PAPER_Y), c.shownY);
        EXPECT_EQ(messages.Shown().size(), c.message ? 1u : 0u);
        Click(dlg, IDC_PRINT_OK);
        EXPECT_EQ(dlg.result(), QDialog::Accepted);
        EXPECT_EQ(PdfInfo(m_pdf, "Page size").rfind(c.pdfSize, 0), 0u) << PdfInfo(m_pdf, "Page size");
    }
}

TEST_F(PrintOutTest, RatioByPageAndByDrawing)
{
    struct Case {
        float pageW, pageH;
        bool byGlyph;
        const char* left;
        const char* right;
        const char* ratio;
    };
    const Case cases[] = {
        // A4 portrait, the default page of 400 x 900: min(210/400, 297/900) = 0.33, shown 0.32.
        { 400, 900, false, "0", "0", "0.32" },
        { 100, 150, false, "0", "0", "1.97" },
        // The drawing (30 x 10): min(210/30, 297/10) = 7.
        { 100, 150, true, "0", "0", "6.99" },
        // Margins wider than the paper leave no room: the ratio stays above 0.
        { 100, 150, false, "150", "60", "0.01" },
        { 100, 150, false, "300", "0", "0.01" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.left) + " " + c.right);
        m_doc.GetPageInfo().m_width = c.pageW;
        m_doc.GetPageInfo().m_height = c.pageH;
        CPrintOutDlg dlg(&m_doc, QString(), nullptr);
        ChoosePdf(dlg, QPageSize(QPageSize::A4));
        Click(dlg, c.byGlyph ? IDC_PRINT_BY_GLYPH : IDC_PRINT_BY_PAGE);
        Type(dlg, IDC_PRINT_SPACE_LEFT, QString::fromLatin1(c.left));
        Type(dlg, IDC_PRINT_SPACE_RIGHT, QString::fromLatin1(c.right));
        EXPECT_EQ(Text(dlg, IDC_PRINT_RATIO), c.ratio);
        EXPECT_FALSE(Find<QLineEdit>(dlg, IDC_PRINT_RATIO)->isEnabled());
    }
}

// The drawing lands on the paper at the ratio, mirrored and turned as chosen; a turned page
// stays on the paper.
TEST_F(PrintOutTest, DrawingOnThePaper)
{
    struct Case {
        const char* name;
        bool mirror;
        bool rotate;
        const char* ratio;
        const char* left;
        const char* top;
        std::vector<MmPoint> dark;
        std::vector<MmPoint> light;
    };
    const Case cases[] = {
        { "plain", false, false, "1", "0", "0", { { 25, 25 }, { 11, 21 }, { 39, 29 } },
            { { 25, 35 }, { 50, 25 }, { 5, 25 } } },
        { "ratio 2", false, false, "2", "0", "0", { { 70, 55 }, { 22, 42 } }, { { 25, 25 }, { 85, 55 } } },
        { "margins", false, false, "1", "10", "5", { { 45, 32 }, { 21, 26 } }, { { 15, 22 }, { 52, 32 } } },
        // x becomes 100 - x.
        { "mirror", true, false, "1", "0", "0", { { 75, 25 } }, { { 25, 25 } } },
        // (x, y) becomes (y, 100 - x): the rectangle lies from (20, 60) to (30, 90).
        { "turned", false, true, "1", "0", "0", { { 25, 75 }, { 21, 61 } }, { { 25, 25 }, { 75, 25 } } },
        { "mirrored and turned", true, true, "1", "0", "0", { { 25, 25 } }, { { 25, 75 } } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(m_pdf);
        CPrintOutDlg dlg(&m_doc, QString(), nullptr);
        ChoosePdf(dlg, QPageSize(QPageSize::A4));
        Check(dlg, IDC_PRINT_MIRROR, c.mirror);
        Check(dlg, IDC_PRINT_ROTATE90, c.rotate);
        Click(dlg, IDC_PRINT_USER_RATIO);
        SetText(dlg, IDC_PRINT_RATIO, QString::fromLatin1(c.ratio));
        SetText(dlg, IDC_PRINT_SPACE_LEFT, QString::fromLatin1(c.left));
        SetText(dlg, IDC_PRINT_SPACE_TOP, QString::fromLatin1(c.top));
        Click(dlg, IDC_PRINT_OK);
        ExpectInk(m_pdf, c.dark, c.light);
    }
}

// The border is the page's outline on the paper, turned with it.
TEST_F(PrintOutTest, Border)
{
    struct Case {
        bool border;
        bool rotate;
        std::vector<MmPoint> onLine; // mid points of the outline's sides
    };
    const Case cases[] = {
        { true, false, { { 10, 80 }, { 60, 5 }, { 110, 80 }, { 60, 155 } } },
        { true, true, { { 10, 50 }, { 85, 5 }, { 160, 50 }, { 85, 105 } } },
        { false, false, {} },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.border) + std::to_string(c.rotate));
        std::filesystem::remove(m_pdf);
        CPrintOutDlg dlg(&m_doc, QString(), nullptr);
        ChoosePdf(dlg, QPageSize(QPageSize::A4));
        Check(dlg, IDC_PRINT_BORDER, c.border);
        Check(dlg, IDC_PRINT_ROTATE90, c.rotate);
        Click(dlg, IDC_PRINT_USER_RATIO);
        SetText(dlg, IDC_PRINT_RATIO, QStringLiteral("1"));
        SetText(dlg, IDC_PRINT_SPACE_LEFT, QStringLiteral("10"));
        SetText(dlg, IDC_PRINT_SPACE_TOP, QStringLiteral("5"));
        Click(dlg, IDC_PRINT_OK);
        const QImage page = Rasterise(m_pdf);
        ASSERT_FALSE(page.isNull());
        for (MmPoint p : c.onLine) {
            EXPECT_TRUE(DarkNear(page, p)) << p.x << ", " << p.y;
            EXPECT_FALSE(DarkNear(page, { p.x + 3, p.y + 3 })) << p.x << ", " << p.y;
        }
        if (!c.border)
            EXPECT_FALSE(DarkNear(page, { 10, 80 }));
    }
}

// Each copy is a page of the one job; no copies at all is refused before a job is opened.
TEST_F(PrintOutTest, Copies)
{
    struct Case {
        const char* copies;
        bool printed;
        const char* pages;
    };
    const Case cases[] = { { "3", true, "3" }, { "1", true, "1" }, { "0", false, "" }, { "-2", false, "" } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.copies);
        std::filesystem::remove(m_pdf);
        g_Profile.WriteInt("PrintInfo", "Copies", 7);
        CPrintOutDlg dlg(&m_doc, QString(), nullptr);
        ChoosePdf(dlg, QPageSize(QPageSize::A4));
        SetText(dlg, IDC_PRINT_COPIES, QString::fromLatin1(c.copies));
        MessageBoxCapture messages;
        Click(dlg, IDC_PRINT_OK);
        EXPECT_EQ(std::filesystem::exists(m_pdf), c.printed);
        EXPECT_EQ(messages.Shown().size(), c.printed ? 0u : 1u);
        if (c.printed) {
            EXPECT_EQ(dlg.result(), QDialog::Accepted);
            EXPECT_EQ(PdfInfo(m_pdf, "Pages"), c.pages);
            // The last copy holds the whole drawing too (by page: at 1.97).
            EXPECT_TRUE(IsDark(Rasterise(m_pdf, std::stoi(c.pages)), { 30, 50 }));
            EXPECT_EQ(g_Profile.GetInt("PrintInfo", "Copies", 0), std::stoi(c.copies));
        } else {
            // The dialog stays open and nothing is stored.
            EXPECT_EQ(dlg.result(), 0);
            EXPECT_EQ(g_Profile.GetInt("PrintInfo", "Copies", 0), 7);
        }
    }
}

TEST_F(PrintOutTest, RatioOfZeroIsRefused)
{
    for (const char* ratio : { "0", "-1", "x" }) {
        SCOPED_TRACE(ratio);
        std::filesystem::remove(m_pdf);
        CPrintOutDlg dlg(&m_doc, QString(), nullptr);
        ChoosePdf(dlg, QPageSize(QPageSize::A4));
        Click(dlg, IDC_PRINT_USER_RATIO);
        SetText(dlg, IDC_PRINT_RATIO, QString::fromLatin1(ratio));
        MessageBoxCapture messages;
        Click(dlg, IDC_PRINT_OK);
        EXPECT_FALSE(std::filesystem::exists(m_pdf));
        EXPECT_EQ(messages.Shown().size(), 1u);
    }
}

TEST_F(PrintOutTest, StoresTheChoices)
{
    CPrintOutDlg dlg(&m_doc, QString(), nullptr);
    ChoosePdf(dlg, QPageSize(QPageSize::A4));
    Click(dlg, IDC_PRINT_BY_GLYPH);
    Find<QCheckBox>(dlg, IDC_PRINT_BORDER)->setChecked(true);
    Find<QCheckBox>(dlg, IDC_PRINT_IMAGE)->setChecked(true);
    SetText(dlg, IDC_PRINT_SPACE_BOTTOM, QStringLiteral("4"));
    Click(dlg, IDC_PRINT_OK);
    EXPECT_EQ(g_Profile.GetInt("PrintInfo", "ZoomType", -1), 1);
    EXPECT_EQ(g_Profile.GetInt("PrintInfo", "PrintBoard", -1), 1);
    EXPECT_EQ(g_Profile.GetInt("PrintInfo", "PrintImage", -1), 1);
    EXPECT_EQ(g_Profile.GetInt("PrintInfo", "SpaceBottom", -1), 4);
    EXPECT_EQ(g_Profile.GetString("PrintInfo", "PrintRatio", ""), "6.9900");
    EXPECT_EQ(dlg.Params().PrintImage, 1u);
    EXPECT_FLOAT_EQ(dlg.Params().PixelsPerMmX, kDpi / 25.4f);
}

// Each block prints itself as lines, curves and fills: the PDF holds no picture, is small, and
// shows a filled rectangle filled, an outline circle as a thin line and the text's letters.
TEST_F(PrintOutTest, PrintsVectorsNotPictures)
{
    auto* circle = new CCircleSeg;
    circle->m_rect = CFloatRect(50, 20, 90, 60);
    circle->m_box = circle->m_rect;
    m_doc.AddSeg(circle);
    // The text's language and the system's fonts, as the program loads them at its start; the
    // program's own tables are put back at the end.
    struct LanguageAndFonts {
        CLanguage saved = g_Language;
        explicit LanguageAndFonts(const std::string& folder)
        {
            SettingsFolders::WriteText(folder + "QUORVINX.INI", "[LANGUAGE0]\nID=0\nNAME=English\n");
            g_Language.LoadFromIni();
            g_WinFontList.EnumerateFonts();
        }
        ~LanguageAndFonts()
        {
            g_Language = saved;
            g_WinFontList.EnumerateFonts();
        }
    } languageAndFonts(m_folders.Home());
    const int slot = g_Language.GetLanguageIndex(0);
    ASSERT_GE(slot, 0);
    const int face = g_WinFontList.GetCatalog().FindFont(slot, 0, "DejaVu Sans");
    ASSERT_GE(face, 0) << "fonts-dejavu-core is needed";
    CTextAttr attr;
    attr.m_Width = attr.m_Height = 20;
    attr.m_FontId[slot] = static_cast<uint16_t>(face);
    auto* text = new CTextSeg(0, 10, 100, 90, 100);
    for (const char ch : std::string("HIH"))
        text->Boxes().Add(new CCharBox(0, static_cast<uint16_t>(ch), attr));
    text->Relayout(nullptr, 0);
    ASSERT_NE(text->GetOutline(nullptr, nullptr), nullptr);
    m_doc.AddSeg(text);
    const CFloatRect letters = text->m_box;

    CPrintOutDlg dlg(&m_doc, QString(), nullptr);
    ChoosePdf(dlg, QPageSize(QPageSize::A4));
    Click(dlg, IDC_PRINT_USER_RATIO);
    SetText(dlg, IDC_PRINT_RATIO, QStringLiteral("1"));
    Click(dlg, IDC_PRINT_OK);
    ASSERT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(PdfImages(m_pdf), std::vector<std::string> {});
    EXPECT_LT(std::filesystem::file_size(m_pdf), 20000u);

    const QImage page = Rasterise(m_pdf);
    ASSERT_FALSE(page.isNull());
    EXPECT_TRUE(IsDark(page, { 25, 25 })); // the filled rectangle
    EXPECT_TRUE(DarkNear(page, { 50, 40 })); // the circle's left edge
    EXPECT_FALSE(IsDark(page, { 70, 40 })); // its inside
    // The circle's outline is the thinnest line the device draws: at most two pixels across.
    int across = 0;
    for (int x = Px(45); x < Px(60); ++x)
        across += qGray(page.pixel(x, Px(40))) < 128 ? 1 : 0;
    EXPECT_GE(across, 1);
    EXPECT_LE(across, 2);
    int inLetters = 0;
    for (int y = Px(letters.top); y < Px(letters.bottom); ++y)
        for (int x = Px(letters.left); x < Px(letters.right); ++x)
            inLetters += qGray(page.pixel(x, y)) < 128 ? 1 : 0;
    EXPECT_GT(inLetters, 100);
}

// "By Glyph" puts the drawing, wherever it lies on the page, at the paper's corner (within the
// margins) at the ratio that fits it, turned with the page when asked.
TEST_F(PrintOutTest, ByGlyphPrintsTheDrawingWhereverItLies)
{
    struct Case {
        const char* name;
        bool rotate;
        const char* left;
        const char* top;
        const char* ratio;
        std::vector<MmPoint> dark;
        std::vector<MmPoint> light;
    };
    const Case cases[] = {
        // 200 x 300 on A4: min(210 / 200, 297 / 300) - 0.01 = 0.98, 196 x 294 mm.
        { "plain", false, "0", "0", "0.98", { { 2, 2 }, { 100, 150 }, { 194, 292 } }, { { 199, 150 } } },
        // min(200 / 200, 292 / 300) - 0.01 = 0.96: 192 x 288 mm from (10, 5).
        { "margins", false, "10", "5", "0.96", { { 12, 7 }, { 100, 150 }, { 200, 291 } },
            { { 8, 150 }, { 100, 3 }, { 204, 150 } } },
        // Turned with the paper's sides: min(297 / 300, 210 / 200) - 0.01 = 0.98; the drawing
        // lies 294 across and 196 down.
        { "turned", true, "0", "0", "0.98", { { 2, 2 }, { 100, 100 }, { 200, 194 } }, { { 100, 199 } } },
    };
    m_doc.GetPageInfo().m_width = 400;
    m_doc.GetPageInfo().m_height = 900;
    m_doc.GetSegArray().DeleteAll();
    auto* rect = new CRectangleSeg;
    rect->m_rect = CFloatRect(200, 600, 400, 900);
    rect->m_box = rect->m_rect;
    rect->m_stateFlags |= SEG_FLAG_FILLED;
    m_doc.AddSeg(rect);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(m_pdf);
        CPrintOutDlg dlg(&m_doc, QString(), nullptr);
        ChoosePdf(dlg, QPageSize(QPageSize::A4));
        Check(dlg, IDC_PRINT_ROTATE90, c.rotate);
        Click(dlg, IDC_PRINT_BY_GLYPH);
        Type(dlg, IDC_PRINT_SPACE_LEFT, QString::fromLatin1(c.left));
        Type(dlg, IDC_PRINT_SPACE_TOP, QString::fromLatin1(c.top));
        EXPECT_EQ(Text(dlg, IDC_PRINT_RATIO), c.ratio);
        Click(dlg, IDC_PRINT_OK);
        ExpectInk(m_pdf, c.dark, c.light);
    }
}

// A paper whose size the user types (a custom paper) takes the typed size; no size is refused.
TEST_F(PrintOutTest, TypedPaperSizeReachesThePrinter)
{
    CPrintOutDlg dlg(&m_doc, QString(), nullptr);
    ChoosePdf(dlg, QPageSize(QSizeF(100, 120), QPageSize::Millimeter));
    ASSERT_TRUE(Find<QLineEdit>(dlg, IDC_PRINT_PAPER_X)->isEnabled());
    ASSERT_TRUE(Find<QLineEdit>(dlg, IDC_PRINT_PAPER_Y)->isEnabled());
    EXPECT_EQ(Text(dlg, IDC_PRINT_PAPER_X), "210");
    EXPECT_EQ(Text(dlg, IDC_PRINT_PAPER_Y), "297");
    {
        Type(dlg, IDC_PRINT_PAPER_X, QStringLiteral("0"));
        MessageBoxCapture messages;
        Click(dlg, IDC_PRINT_OK);
        EXPECT_EQ(messages.Shown().size(), 1u);
        EXPECT_FALSE(std::filesystem::exists(m_pdf));
    }
    Type(dlg, IDC_PRINT_PAPER_X, QStringLiteral("150"));
    Type(dlg, IDC_PRINT_PAPER_Y, QStringLiteral("200"));
    Click(dlg, IDC_PRINT_OK);
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    // 150 x 200 mm in points.
    EXPECT_EQ(PdfInfo(m_pdf, "Page size").rfind("425 x 567 pts", 0), 0u) << PdfInfo(m_pdf, "Page size");
}

// A print that cannot start or cannot be finished says so, and the dialog stays open.
TEST_F(PrintOutTest, AFailedPrintSaysSo)
{
    struct Case {
        std::string file;
        const char* message;
    };
    const Case cases[] = {
        { ::testing::TempDir() + "no-such-folder/page.pdf", "Handle Create Error(hDC)" },
        // Every write fails, as on a full disk.
        { "/dev/full", "The page could not be printed: the file /dev/full did not take the whole job." },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        CPrintOutDlg dlg(&m_doc, QString(), nullptr);
        ChoosePdf(dlg, QPageSize(QPageSize::A4));
        dlg.Printer().setOutputFileName(QString::fromStdString(c.file));
        MessageBoxCapture messages;
        Click(dlg, IDC_PRINT_OK);
        ASSERT_EQ(messages.Shown().size(), 1u);
        EXPECT_NE(messages.Shown()[0].text.find(c.message), std::string::npos) << messages.Shown()[0].text;
        EXPECT_EQ(dlg.result(), 0);
        EXPECT_FALSE(std::filesystem::exists(::testing::TempDir() + "no-such-folder"));
    }
}

// With no printer on the system the page goes to a PDF file: the dialog names one at once, and
// Print asks where to write it.
TEST_F(PrintOutTest, WithoutAPrinterThePageGoesToAPdfFile)
{
    if (!QPrinterInfo::availablePrinterNames().isEmpty())
        GTEST_SKIP() << "the test runs where no printer is installed (its CTest run hides them)";
    for (const bool chosen : { false, true }) {
        SCOPED_TRACE(chosen ? "a file chosen" : "no file chosen");
        std::filesystem::remove(m_pdf);
        CPrintOutDlg dlg(&m_doc, QStringLiteral("Sign.qvx"), nullptr);
        const QString offered = Text(dlg, IDC_PRINT_DEVICE);
        EXPECT_TRUE(offered.endsWith(QStringLiteral("/Sign.pdf"))) << offered.toStdString();
        ASSERT_TRUE(Find<QPushButton>(dlg, IDC_PRINT_OK)->isEnabled());
        DialogScriptScope scope([&](QDialog& shown) {
            auto& files = dynamic_cast<QFileDialog&>(shown);
            EXPECT_EQ(files.acceptMode(), QFileDialog::AcceptSave);
            if (!chosen)
                return QDialog::Rejected;
            files.selectFile(QString::fromStdString(m_pdf));
            return QDialog::Accepted;
        });
        Click(dlg, IDC_PRINT_OK);
        EXPECT_EQ(scope.Runs(), 1);
        EXPECT_EQ(std::filesystem::exists(m_pdf), chosen);
        EXPECT_EQ(dlg.result(), chosen ? QDialog::Accepted : 0);
        if (chosen) {
            EXPECT_EQ(Text(dlg, IDC_PRINT_DEVICE), QString::fromStdString(m_pdf));
            EXPECT_EQ(PdfInfo(m_pdf, "Pages"), "1");
        }
    }
}

TEST(PrintPaperTable, Codes)
{
    struct Case {
        int code;
        bool known;
        int width;
        int length;
    };
    const Case cases[] = { { 9, true, 210, 297 }, { 1, true, 215, 279 }, { 4, true, 431, 279 },
        { 256, true, 210, 297 }, { 40, true, 215, 304 }, { 0, false, 0, 0 }, { 42, false, 0, 0 } };
    for (const Case& c : cases) {
        int w = 0;
        int l = 0;
        EXPECT_EQ(PaperSizeOfCode(c.code, w, l), c.known) << c.code;
        EXPECT_EQ(w, c.width) << c.code;
        EXPECT_EQ(l, c.length) << c.code;
    }
}

} // namespace
