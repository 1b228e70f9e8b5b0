// The Import File command in the started program, with the plug-in loaded by its path: drawings
// exported by our own writer come back where they were, as one undo step; text goes to the
// text editor pane; what cannot be read is said so and changes nothing.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/DocumentFile.h"
#include "app/MainFrame.h"
#include "app/QUORVINXView.h"
#include "app/StartedProgram.h"
#include "app/TextEditorPaneSlot.h"
#include "components/ImportOutlineStats.h"
#include "library/Export.h"
#include "library/Import.h"
#include "library/ImportCommands.h"
#include "library/ImportDlg.h"
#include "model/CircleSeg.h"
#include "model/LineSeg.h"
#include "model/SegArray.h"
#include "platform/Profile.h"
#include "resources/CommandIds.h"
#include "resources/Resource.h"
#include "text/TextEditorDlg.h"
#include "text/TextEditorPane.h"

#include <QPlainTextEdit>
#include <QStatusBar>

namespace fs = std::filesystem;
using importtest::OutlineStats;

namespace {

class ImportCommand : public StartedProgram {
protected:
    void SetUp() override
    {
        RegisterImportCommands();
        StartedProgram::SetUp();
        m_previousLibrary = SetImportLibraryName(QVX_IMPORT_LIBRARY);
        // A folder name well past 50 bytes, in lower and mixed case, as users' folders are.
        m_dir = fs::path(m_folders.Home()) / "Signs for the corner shop, spring collection" / "drawings";
        fs::create_directories(m_dir);
        SetOpenFileAsker([this](const OpenFileRequest& request) {
            m_requests.push_back(request);
            return m_chosen;
        });
    }
    void TearDown() override
    {
        SetOpenFileAsker({});
        SetImportLibraryName(m_previousLibrary);
        StartedProgram::TearDown();
    }

    CQUORVINXView& View() { return *GetActiveDesignView(); }
    CSegArray& Segs() { return View().GetDocument()->GetSegArray(); }
    std::string Write(const std::string& name, const std::string& bytes)
    {
        std::ofstream(m_dir / name, std::ios::binary) << bytes;
        return (m_dir / name).string();
    }
    std::string PaneText() { return GetTextEditorPane() ? GetTextEditorPane()->GetText() : std::string(); }

    std::string m_previousLibrary;
    fs::path m_dir;
    std::string m_chosen;
    std::vector<OpenFileRequest> m_requests;
};

OutlineStats MeasureAll(const CSegArray& segs, int from)
{
    OutlineStats stats;
    for (int i = from; i < segs.GetSize(); ++i)
        if (std::unique_ptr<COutlinePath> path = segs.GetAt(i)->GetOutline(nullptr, nullptr)) {
            path->ApplyMatrix();
            importtest::Measure(*path, stats);
        }
    return stats;
}

void AddLine(CSegArray& segs, float x1, float y1, float x2, float y2)
{
    auto* line = new CLineSeg;
    line->m_start = { x1, y1 };
    line->m_end = { x2, y2 };
    line->RecalcBox();
    segs.Add(line);
}

// A page drawing of an "L" and a circle, exported by our own writer to HP-GL and EPS and
// imported again: the outline comes back at its place and size (HP-GL to a plotter unit, EPS
// to its three decimals of a point), as one block that one Undo takes away. The chosen path
// is used as chosen (names here are case-sensitive), and the long folder is remembered whole.
TEST_F(ImportCommand, ExportedDrawingsComeBackAsOneUndoStep)
{
    CSegArray source;
    AddLine(source, 10, 10, 110, 10);
    AddLine(source, 10, 10, 10, 40);
    auto* circle = new CCircleSeg;
    circle->m_rect = CFloatRect(60, 20, 100, 60);
    circle->m_box = circle->m_rect;
    source.Add(circle);
    const OutlineStats want = MeasureAll(source, 0);

    struct Case {
        const char* name;
        std::string bytes;
        double tolerance;
    } cases[] = {
        { "Corner Sign.plt", BuildPltFile(source), 0.03 },
        { "Corner Sign.eps", BuildEpsFile(source), 0.01 },
    };
    for (const Case& c : cases) {
        ASSERT_FALSE(c.bytes.empty());
        m_chosen = Write(c.name, c.bytes);
        const int before = Segs().GetSize();
        const int steps = View().GetUndoStack().GetSize();
        const size_t boxes = m_capture->Shown().size();
        ASSERT_TRUE(Execute(ID_IMPORT_FILE));
        EXPECT_EQ(m_capture->Shown().size(), boxes) << c.name << ": " << m_capture->Shown().back().text;
        ASSERT_EQ(Segs().GetSize(), before + 1) << c.name;
        const OutlineStats got = MeasureAll(Segs(), before);
        EXPECT_NEAR(got.left, want.left, c.tolerance) << c.name;
        EXPECT_NEAR(got.top, want.top, c.tolerance) << c.name;
        EXPECT_NEAR(got.right, want.right, c.tolerance) << c.name;
        EXPECT_NEAR(got.bottom, want.bottom, c.tolerance) << c.name;
        EXPECT_NEAR(got.length, want.length, want.length * 0.002) << c.name;
        EXPECT_EQ(View().GetUndoStack().GetSize(), steps + 1) << c.name;
        EXPECT_TRUE(View().GetDocument()->IsModified());
        EXPECT_EQ(g_Profile.GetString("SystemParam", "FilePath"), m_dir.string());

        ASSERT_TRUE(Execute(ID_EDIT_UNDO));
        EXPECT_EQ(Segs().GetSize(), before) << c.name;
    }
    // The next dialog opens in the whole remembered folder.
    ASSERT_FALSE(m_requests.empty());
    EXPECT_EQ(m_requests.back().folder, m_dir.string());
    EXPECT_EQ(m_requests.back().title, "File importing...");
    EXPECT_NE(m_requests.back().filter.find("|*.DXF|"), std::string::npos) << m_requests.back().filter;
}

// A text file's text goes to the text editor pane; an empty one adds nothing; one too large to
// be notes (here 4 GiB less 5 bytes, where length + 10 wraps in 32 bits) is refused with a
// message instead of a short block overrun. The large file is sparse: it takes no disk.
TEST_F(ImportCommand, TextFilesGoToTheTextPane)
{
    m_chosen = Write("notes.TXT", "Shop front\r\nLetters 300 mm");
    ASSERT_TRUE(Execute(ID_IMPORT_FILE));
    EXPECT_NE(PaneText().find("Shop front\r\nLetters 300 mm"), std::string::npos) << PaneText();
    // The user sees where the text went: the pane is up, showing it, and the status bar says so;
    // also after the user had hidden the pane.
    CMDIMainFrame* frame = GetMainFrame();
    ASSERT_NE(frame, nullptr);
    for (int round = 0; round < 2; ++round) {
        auto* pane = qobject_cast<CTextEditorPane*>(frame->TextEditorWindow());
        ASSERT_NE(pane, nullptr);
        EXPECT_TRUE(pane->isVisible());
        EXPECT_NE(pane->Edit()->toPlainText().toStdString().find("Letters 300 mm"), std::string::npos);
        EXPECT_NE(frame->statusBar()->currentMessage().indexOf("Text Editor"), -1);
        pane->HidePane();
        frame->statusBar()->clearMessage();
        m_chosen = Write("more.txt", "Letters 300 mm, red");
        ASSERT_TRUE(Execute(ID_IMPORT_FILE));
    }
    const std::string text = PaneText();

    m_chosen = Write("empty", "");
    const size_t boxes = m_capture->Shown().size();
    ASSERT_TRUE(Execute(ID_IMPORT_FILE));
    EXPECT_EQ(PaneText(), text);
    EXPECT_EQ(m_capture->Shown().size(), boxes);

    m_chosen = (m_dir / "huge.txt").string();
    ASSERT_EQ(truncate(Write("huge.txt", "").c_str(), (off_t(1) << 32) - 5), 0);
    ASSERT_TRUE(Execute(ID_IMPORT_FILE));
    EXPECT_EQ(PaneText(), text);
    ASSERT_EQ(m_capture->Shown().size(), boxes + 1);
    EXPECT_NE(m_capture->Shown().back().text.find("too large"), std::string::npos);
}

// Files that give nothing say why and change neither the document nor the undo steps: the
// plug-in's reason for a file it cannot read, and the document readers' refusal of a file that
// is no document of theirs. Cancelling changes nothing, not even the remembered folder.
TEST_F(ImportCommand, WhatCannotBeReadIsSaidAndChangesNothing)
{
    g_Profile.WriteString("SystemParam", "FilePath", m_folders.Home());
    struct Case {
        const char* name;
        const char* bytes;
        const char* said;
    } cases[] = {
        { "broken.dxf", "0\nSECTION\n2\nENTITIES\n0\nLINE\n", "broken.dxf" },
        { "blank.plt", "IN;PU0,0;", "no HP-GL drawing" },
        { "old.qv5", "QV5", "cannot be imported" },
        { "Other.qvx", "QVX", "Invalidate file format!" },
        { "Older.qvw", "QVW", "Invalidate file format!" },
        { "picture.tiff", "II*", "picture.tiff" },
    };
    const int before = Segs().GetSize();
    const int steps = View().GetUndoStack().GetSize();
    for (const Case& c : cases) {
        m_chosen = Write(c.name, c.bytes);
        const size_t boxes = m_capture->Shown().size();
        ASSERT_TRUE(Execute(ID_IMPORT_FILE));
        ASSERT_EQ(m_capture->Shown().size(), boxes + 1) << c.name;
        EXPECT_NE(m_capture->Shown().back().text.find(c.said), std::string::npos)
            << c.name << ": " << m_capture->Shown().back().text;
        EXPECT_EQ(Segs().GetSize(), before) << c.name;
        EXPECT_EQ(View().GetUndoStack().GetSize(), steps) << c.name;
    }
    g_Profile.WriteString("SystemParam", "FilePath", m_folders.Home());
    m_chosen.clear();
    ASSERT_TRUE(Execute(ID_IMPORT_FILE));
    EXPECT_EQ(g_Profile.GetString("SystemParam", "FilePath"), m_folders.Home());
    EXPECT_EQ(Segs().GetSize(), before);
}

// The plug-in's buffer is outside data: it is read no further than the block it filled,
// whatever lengths it states. Damaged buffers add the blocks before the damage (none here)
// with the data-structure message, and never read past the block (the sanitizer build checks).
TEST_F(ImportCommand, ThePluginsBufferIsReadWithinItsBlock)
{
    auto buffer = [](std::vector<uint8_t> bytes) { return MovableMemory::Adopt(std::move(bytes)); };
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    } cases[] = {
        { "total past the block", { 0x02, 0x00, 0x10, 0x00, 0x00, 0xFE } },
        { "record length past the end",
            { 0x02, 0x0C, 0x00, 0x00, 0x00, '#', 0xFF, 0xFF, 0x00, 0x00, 0x00, 0xFE } },
        { "total below the header", { 0x02, 0x02, 0x00, 0x00, 0x00 } },
        { "cut short", { 0x02, 0x00 } },
    };
    const int before = Segs().GetSize();
    for (const Case& c : cases) {
        ImportResult result;
        result.blocks = buffer(c.bytes);
        const size_t shown = m_capture->Shown().size();
        ApplyImport(View(), result);
        EXPECT_EQ(Segs().GetSize(), before) << c.what;
        // The block reader only notes the damage; the import command shows it in its words.
        ASSERT_EQ(m_capture->Shown().size(), shown + 1) << c.what;
        EXPECT_EQ(m_capture->Shown().back().title, kSegBufferDamagedCaption) << c.what;
        EXPECT_EQ(m_capture->Shown().back().text, kSegBufferDamagedText) << c.what;
    }
    // Not a block list at all: nothing, quietly.
    const size_t boxes = m_capture->Shown().size();
    ImportResult result;
    result.blocks = buffer({ 0x07, 0x06, 0x00, 0x00, 0x00, 0xFE });
    ApplyImport(View(), result);
    EXPECT_EQ(Segs().GetSize(), before);
    EXPECT_EQ(m_capture->Shown().size(), boxes);
}

// Without the plug-in the loader says so, the dialog offers the built-in kinds only, and a
// drawing chosen anyway imports nothing.
TEST_F(ImportCommand, WithoutThePluginOnlyTheBuiltInKindsAreOffered)
{
    SetImportLibraryName("NoSuchImport.dll");
    m_chosen = Write("line.plt", "PU0,0;PD400,0;");
    const int before = Segs().GetSize();
    const size_t boxes = m_capture->Shown().size();
    ASSERT_TRUE(Execute(ID_IMPORT_FILE));
    ASSERT_GE(m_capture->Shown().size(), boxes + 1);
    EXPECT_NE(m_capture->Shown()[boxes].text.find("[NoSuchImport.dll] Open failed!"), std::string::npos);
    ASSERT_EQ(m_requests.size(), 1u);
    EXPECT_EQ(m_requests[0].filter,
        "Durven 6.x For95/98 (*.QVX)|*.QVX|Durven5.6x For95 (*.QVW)|*.QVW|TextFiles(*.TXT)|*.Txt|");
    EXPECT_EQ(Segs().GetSize(), before);
}

} // namespace
