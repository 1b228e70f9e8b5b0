/*
 * Checks the installer from two sides: the painted backdrop window, compared with a formula for
 * its bands, and the installation itself, run on throwaway folders. The installation tests share a
 * fixture that lays out a program folder and an empty data folder; they call RunInstallation on
 * the pair, then look at the recorded message box and the files left behind. Folder paths carry a
 * closing slash, because file names are appended to them directly. The last test changes
 * XDG_DATA_HOME for the whole process and puts it back.
 */
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QImage>
#include <QScreen>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <string>

#include "installer/InputMethodSetup.h"
#include "installer/InstallerApp.h"
#include "installer/InstallerDlg.h"
#include "installer/Pictures.h"
#include "platform/MessageBox.h"

namespace {

namespace fs = std::filesystem;

const std::string kCaption = "朝文输入法安装程序";
const std::string kDone = "\n输入法安装成功完成";
const std::string kFailed = "\n输入法安装失败!!!!";

std::string ReadText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteText(const std::string& path, const std::string& text)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

// What the framework's own tool reads back from a compiled table, one "key text" a line.
std::string DumpTable(const std::string& table)
{
    const std::string dump = table + ".dump";
    const std::string command = std::string(QVX_TABLEDICT) + " -d '" + table + "' '" + dump + "'";
    if (std::system(command.c_str()) != 0)
        return {};
    return ReadText(dump);
}

// The blue of the backdrop's band that shows at row y of a window h rows high: band i covers
// rows 10i-1 to 10i+11 and the next one paints over it from row 10i+9.
int BandBlue(int y, int h)
{
    // The + 1 starts each band one row early: row 8 gives 9 / 10 = band 0, row 9 gives band 1,
    // whose blue in a window of 768 rows is (195840 - 2550) / 768 = 251.
    const int band = (y + 1) / 10;
    return ((255 * h - 2550 * band) / h) & 0xFF;
}

// The program's folder with the input method built beside the program, and a data folder,
// both fresh for each test.
class InstallFolders : public ::testing::Test {
public:
    void SetUp() override
    {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // The test's name in the path keeps tests from sharing a folder, and the removal clears
        // what an interrupted run left behind; copy_file below throws if its target already
        // exists.
        m_root = ::testing::TempDir() + "tesmir-" + info->name() + "/";
        fs::remove_all(m_root);
        program = m_root + "program/";
        data = m_root + "data/";
        fs::create_directories(program);
        fs::create_directories(data);
        for (const char* name : { "zelvo.ime", "zelvo.mb" })
            fs::copy_file(std::string(QVX_TESMIR_FOLDER) + name, program + name);
    }
    void TearDown() override
    {
        std::error_code error;
        fs::remove_all(m_root, error);
    }

    std::string Description() const { return RegisteredDescriptionPath(data); }
    std::string Table() const { return InstalledTablePath(data); }

    std::string m_root;
    // Public, since the cases of the failure test change these folders through an InstallFolders
    // reference from a derived class, where protected members would be out of reach.
    std::string program;
    std::string data;
};

} // namespace

TEST(InstallerBackdrop, BandsAndPicturesOnA1024By768Screen)
{
    // CTest gives this program a 1024 × 768 offscreen screen, which the window covers; run by
    // hand on another screen, the window is brought to that size.
    CInstallerDlg dialog;
    if (dialog.size() != QSize(1024, 768)) {
        std::printf("the screen is not 1024 x 768: the window is resized to it\n");
        dialog.resize(1024, 768);
    }
    // The grabbed picture is in device pixels: a screen scaled by 2 would give 2048 × 1536 and
    // shift every coordinate below, so the size is asserted first.
    const QImage screen = dialog.grab().toImage();
    ASSERT_EQ(screen.size(), QSize(1024, 768));

    struct Row {
        int y;
        int blue;
    };
    // Band 0 to its last row, bands 1 and 2 from their first, the last two bands.
    for (Row row : { Row { 0, 255 }, Row { 8, 255 }, Row { 9, 251 }, Row { 18, 251 }, Row { 19, 248 },
             Row { 749, 5 }, Row { 758, 5 }, Row { 759, 2 }, Row { 767, 2 } }) {
        // Column 500 lies between the pictures, which span columns 20 to 457 and 674 to 1008, so
        // only backdrop is read. Comparing all 24 colour bits with the bare blue also demands that
        // red and green are 0.
        EXPECT_EQ(screen.pixel(500, row.y) & 0xFFFFFF, static_cast<QRgb>(row.blue)) << "row " << row.y;
    }
    std::set<QRgb> bands;
    for (int y = 0; y < 768; ++y)
        bands.insert(screen.pixel(500, y) & 0xFFFFFF);
    // Row 767 falls in band 768 / 10 = 76, so bands 0 to 76 show; neighbours differ by about 3.3
    // in blue, enough to keep all 77 colours apart.
    EXPECT_EQ(bands.size(), 77u);

    struct Placed {
        Bitmap picture;
        int x, y, width, height;
    };
    for (const Placed& placed : { Placed { MakeTitlePicture(), 20, 20, 438, 69 },
             Placed { MakeMakerPicture(), 674, 708, 335, 34 } }) {
        ASSERT_EQ(placed.picture.Width(), placed.width);
        ASSERT_EQ(placed.picture.Height(), placed.height);
        // Something is drawn, in black on white only.
        EXPECT_GT(placed.picture.CountPixelsNot(0xFFFFFF), 100);
        // A black or white pixel is counted by one of the two calls, any other colour by both, so
        // the sum equals the area (438 × 69 = 30222 for the title) only if no other colour occurs.
        EXPECT_EQ(placed.picture.CountPixelsNot(0xFFFFFF) + placed.picture.CountPixelsNot(0),
            long(placed.width) * placed.height);
        long wrong = 0;
        for (int py = 0; py < placed.height; ++py)
            for (int px = 0; px < placed.width; ++px) {
                const int y = placed.y + py;
                const QRgb shown = screen.pixel(placed.x + px, y) & 0xFFFFFF;
                // Black in the picture appears white on the screen, and white lets the band
                // through: the title's first row is y = 20, band 2, so blue 248 is expected there.
                const QRgb expected = placed.picture.Pixel(px, py) == 0 ? 0xFFFFFF : QRgb(BandBlue(y, 768));
                wrong += shown != expected;
            }
        EXPECT_EQ(wrong, 0) << "picture at " << placed.x << ", " << placed.y;
    }
}

TEST(InstallerBackdrop, CoversTheScreenAndCarriesTheIcon)
{
    CInstallerDlg dialog;
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    EXPECT_EQ(dialog.geometry(), QRect(0, 0, screen.width(), screen.height()));
    EXPECT_TRUE(dialog.windowFlags() & Qt::FramelessWindowHint);
    const QIcon icon = dialog.OnQueryDragIcon();
    EXPECT_EQ(icon.availableSizes(), (QList<QSize> { QSize(32, 32), QSize(16, 16) }));
    EXPECT_EQ(dialog.windowIcon().cacheKey(), icon.cacheKey());
}

TEST_F(InstallFolders, InstallsTheTableAndTheDescription)
{
    MessageBoxCapture boxes;
    EXPECT_TRUE(RunInstallation(program, data));
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(boxes.Shown()[0].title, kCaption);
    EXPECT_EQ(boxes.Shown()[0].text, program + "zelvo.mb" + kDone);
    EXPECT_EQ(boxes.Shown()[0].buttons, MB_BUTTONS_OK);

    const std::string dump = DumpTable(Table());
    // The line breaks at both ends make each entry match a whole line; without them a longer key
    // ending in han, or a longer text starting with 한, would pass as well.
    for (const char* line : { "\nhan 한\n", "\ngeul 글\n", "\nsarang 사랑\n", "\nhangeul 한글\n" })
        EXPECT_NE(dump.find(line), std::string::npos) << line;

    const std::string description = ReadText(Description());
    EXPECT_NE(description.find("\nName=朝文输入法1.0\n"), std::string::npos) << description;
    EXPECT_NE(description.find("\nLangCode=ko\n"), std::string::npos);
    EXPECT_NE(description.find("\nAddon=table\n"), std::string::npos);
    // The framework finds the table the description names below its own data folder.
    const std::string key = "\nFile=";
    const size_t at = description.find(key);
    ASSERT_NE(at, std::string::npos);
    // The value runs from behind File= to the next line break; the search starts at at + 1 because
    // the match itself begins with one. For File=table/zelvo.mb that is 14 characters.
    const std::string file
        = description.substr(at + key.size(), description.find('\n', at + 1) - at - key.size());
    // canonical throws on a missing file, so this checks that the table exists as well as that
    // both spellings lead to it.
    EXPECT_EQ(fs::canonical(data + "fcitx5/" + file), fs::canonical(Table()));
}

TEST_F(InstallFolders, RunningAgainOverwritesTheTable)
{
    MessageBoxCapture boxes;
    fs::create_directories(fs::path(Table()).parent_path());
    WriteText(Table(), "an older table");
    EXPECT_TRUE(RunInstallation(program, data));
    EXPECT_TRUE(RunInstallation(program, data));
    EXPECT_EQ(ReadText(Table()), ReadText(program + "zelvo.mb"));
    EXPECT_EQ(boxes.Shown().size(), 2u);
}

TEST_F(InstallFolders, TheLayoutTextNamesTheMethodWhateverTheDescriptionSaid)
{
    // CRLF line ends and a foreign name go in; bare line feeds and the installer's own name come
    // out, while Name[ko] and File keep their values.
    WriteText(program + "zelvo.ime",
        "[InputMethod]\r\nName=other\r\nName[ko]=x\r\n[Table]\r\nFile=table/zelvo.mb\r\n");
    MessageBoxCapture boxes;
    EXPECT_TRUE(RunInstallation(program, data));
    EXPECT_EQ(ReadText(Description()),
        "[InputMethod]\nName=朝文输入法1.0\nName[ko]=x\n[Table]\nFile=table/zelvo.mb\n");
}

// Paths of any length: a program folder far longer than a hundred characters is named whole.
TEST_F(InstallFolders, MessagesNameLongFoldersWhole)
{
    const std::string deep = program + std::string(120, 'd') + "/" + std::string(120, 'e') + "/";
    fs::create_directories(deep);
    for (const char* name : { "zelvo.ime", "zelvo.mb" })
        fs::copy_file(program + name, deep + name);
    MessageBoxCapture boxes;
    EXPECT_TRUE(RunInstallation(deep, data));
    fs::remove(deep + "zelvo.ime");
    EXPECT_FALSE(RunInstallation(deep, data));
    ASSERT_EQ(boxes.Shown().size(), 2u);
    EXPECT_EQ(boxes.Shown()[0].text, deep + "zelvo.mb" + kDone);
    EXPECT_EQ(boxes.Shown()[1].text, deep + kFailed);
}

// Every failure reports the program's folder, and leaves the method either as it was before or
// not installed at all: never a registration without its table.
TEST_F(InstallFolders, FailuresLeaveNothingHalfInstalled)
{
    struct Case {
        const char* name;
        std::function<void(InstallFolders&)> arrange;
    };
    const Case cases[] = {
        { "missing description", [](InstallFolders& f) { fs::remove(f.program + "zelvo.ime"); } },
        { "no input-method description",
            [](InstallFolders& f) { WriteText(f.program + "zelvo.ime", "[Table]\n"); } },
        { "description is a folder",
            [](InstallFolders& f) {
                fs::remove(f.program + "zelvo.ime");
                fs::create_directory(f.program + "zelvo.ime");
            } },
        { "missing table", [](InstallFolders& f) { fs::remove(f.program + "zelvo.mb"); } },
        { "table is a folder",
            [](InstallFolders& f) {
                fs::remove(f.program + "zelvo.mb");
                fs::create_directory(f.program + "zelvo.mb");
            } },
        { "table folder cannot be made",
            [](InstallFolders& f) {
                fs::create_directories(f.data + "fcitx5");
                WriteText(f.data + "fcitx5/table", "");
            } },
        { "table cannot be written", [](InstallFolders& f) { fs::create_directories(f.Table()); } },
        { "data folder cannot be written",
            [](InstallFolders& f) {
                fs::remove_all(f.data);
                // The closing slash is cut off so that a plain file takes the data folder's name;
                // nothing can then be created below it.
                WriteText(f.data.substr(0, f.data.size() - 1), "");
            } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // gtest calls SetUp once per test, not per case, so the folders are rebuilt here by hand
        // and no case sees what an earlier one changed.
        TearDown();
        SetUp();
        c.arrange(*this);
        // Noted before the run: in the case that puts a folder in the table's place, that folder
        // may remain afterwards and does not count as an installed table.
        const bool tableWasFolder = fs::is_directory(Table());
        MessageBoxCapture boxes;
        EXPECT_FALSE(RunInstallation(program, data));
        ASSERT_EQ(boxes.Shown().size(), 1u);
        EXPECT_EQ(boxes.Shown()[0].title, kCaption);
        EXPECT_EQ(boxes.Shown()[0].text, program + kFailed);
        EXPECT_FALSE(fs::exists(Description()));
        if (!tableWasFolder)
            EXPECT_FALSE(fs::exists(Table()));
    }
}

// A failed reinstallation keeps the earlier registration as it was.
TEST_F(InstallFolders, AFailedCopyPutsBackTheEarlierRegistration)
{
    fs::create_directories(fs::path(Description()).parent_path());
    WriteText(Description(), "[InputMethod]\nName=earlier\n");
    fs::remove(program + "zelvo.mb");
    MessageBoxCapture boxes;
    EXPECT_FALSE(RunInstallation(program, data));
    EXPECT_EQ(ReadText(Description()), "[InputMethod]\nName=earlier\n");
}

TEST(InstallerFolders, DataFolderFollowsTheEnvironment)
{
    const char* saved = std::getenv("XDG_DATA_HOME");
    // Copied, because setenv may invalidate the text getenv returned; afterwards saved only tells
    // whether the variable was set at all.
    const std::string keep = saved ? saved : "";
    setenv("XDG_DATA_HOME", "/some/data", 1);
    EXPECT_EQ(GetDataFolder(), "/some/data/");
    setenv("XDG_DATA_HOME", "relative", 1);
    EXPECT_EQ(GetDataFolder(), std::string(std::getenv("HOME")) + "/.local/share/");
    if (saved)
        setenv("XDG_DATA_HOME", keep.c_str(), 1);
    else
        unsetenv("XDG_DATA_HOME");
    const std::string folder = GetModuleFolder();
    EXPECT_EQ(folder.back(), '/');
    EXPECT_TRUE(fs::exists(folder + "test_installer"));
}
