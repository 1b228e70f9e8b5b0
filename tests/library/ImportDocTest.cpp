// Importing documents in the started program: an older 5.x document comes in as today's blocks,
// a document saved by the program comes in record for record, both as one undo step; a damaged
// or cut file is refused with the reader's message and leaves the document as it was.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/DocReaderFixture.h"
#include "app/DocumentFile.h"
#include "app/QUORVINXView.h"
#include "app/StartedProgram.h"
#include "app/TextEditorPaneSlot.h"
#include "library/Import.h"
#include "library/ImportCommands.h"
#include "library/ImportDlg.h"
#include "model/CircleSeg.h"
#include "model/GlyphSeg.h"
#include "model/GroupSeg.h"
#include "model/RectangleSeg.h"
#include "model/SegArray.h"
#include "platform/ByteIO.h"
#include "platform/FileStream.h"
#include "resources/CommandIds.h"
#include "text/Language.h"
#include "text/TextEditorDlg.h"

namespace fs = std::filesystem;

namespace {

class ImportDocument : public StartedProgram {
protected:
    void SetUp() override
    {
        RegisterImportCommands();
        StartedProgram::SetUp();
        m_previousLibrary = SetImportLibraryName(QVX_IMPORT_LIBRARY);
        m_dir = fs::path(m_folders.Home()) / "older drawings";
        fs::create_directories(m_dir);
        SetOpenFileAsker([this](const OpenFileRequest&) { return m_chosen; });
    }
    void TearDown() override
    {
        SetOpenFileAsker({});
        SetImportLibraryName(m_previousLibrary);
        StartedProgram::TearDown();
    }

    CQUORVINXView& View() { return *GetActiveDesignView(); }
    CSegArray& Segs() { return View().GetDocument()->GetSegArray(); }
    std::string Write(const std::string& name, const std::vector<uint8_t>& bytes)
    {
        std::ofstream(m_dir / name, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return (m_dir / name).string();
    }
    std::string PaneText() { return GetTextEditorPane() ? GetTextEditorPane()->GetText() : std::string(); }

    std::string m_previousLibrary;
    fs::path m_dir;
    std::string m_chosen;
};

// The file the program writes on saving the blocks and the text.
void SaveDocument(const fs::path& path, CSegArray& segs, std::string text)
{
    DiskFile file;
    ASSERT_TRUE(file.Open(path.string(), DiskFile::Create));
    DocumentParts parts;
    parts.segs = &segs;
    parts.fonts = &g_Language;
    parts.text = &text;
    ASSERT_TRUE(WriteDocumentFile(file, parts));
    ASSERT_TRUE(file.Close());
}

std::vector<uint8_t> ReadBytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

std::vector<uint8_t> Record(CSeg& seg)
{
    MemoryHandle out;
    const uint32_t length = seg.WriteRecord(out);
    return out ? std::vector<uint8_t>(out->Data(), out->Data() + length) : std::vector<uint8_t>();
}

} // namespace

// A hand-built 5.x document: a symbol, an outline, an image, a group and a text come in as
// blocks of those kinds, at their boxes, the outline with its points; one Undo takes them away.
TEST_F(ImportDocument, AnOlderDocumentComesInAsTodaysBlocks)
{
    m_chosen = Write("Shop Front.qvw", qvwtest::SampleDocument().File());
    const int before = Segs().GetSize();
    const int steps = View().GetUndoStack().GetSize();
    const size_t boxes = m_capture->Shown().size();
    ASSERT_TRUE(Execute(ID_IMPORT_FILE));
    ASSERT_EQ(m_capture->Shown().size(), boxes) << m_capture->Shown().back().text;
    ASSERT_EQ(Segs().GetSize(), before + 5);
    EXPECT_EQ(View().GetUndoStack().GetSize(), steps + 1);

    const int kinds[] = { SEG_GRAPHLIB, SEG_GLYPH, SEG_IMAGE, SEG_GROUP, SEG_TEXT };
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(Segs().GetAt(before + i)->m_kind, kinds[i]) << i;
    EXPECT_EQ(Segs().GetAt(before)->m_box.right, 25);
    EXPECT_EQ(Segs().GetAt(before + 2)->m_box.top, 30);
    auto* glyph = dynamic_cast<CGlyphSeg*>(Segs().GetAt(before + 1));
    ASSERT_TRUE(glyph);
    const uint8_t flags[] = { 0x11, 0x01, 0x00, 0x00, 0x01, 0x61, 0xFF };
    ASSERT_EQ(glyph->Count(), 7);
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(glyph->Points()[i].flag, flags[i]) << i;
    EXPECT_EQ(glyph->Points()[3].x, 8);
    EXPECT_EQ(glyph->Points()[3].y, 10);
    auto* group = dynamic_cast<CGroupSeg*>(Segs().GetAt(before + 3));
    ASSERT_TRUE(group);
    EXPECT_EQ(group->GetChildCount(), 2);

    ASSERT_TRUE(Execute(ID_EDIT_UNDO));
    EXPECT_EQ(Segs().GetSize(), before);
}

// A document the program saved comes in with the same block records, byte for byte, and its
// text goes to the text pane; the blocks come as one undo step.
TEST_F(ImportDocument, ASavedDocumentComesInRecordForRecord)
{
    CSegArray& segs = Segs();
    auto* rect = new CRectangleSeg;
    rect->m_rect = CFloatRect(10, 20, 60, 50);
    rect->m_box = rect->m_rect;
    segs.Add(rect);
    auto* circle = new CCircleSeg;
    circle->m_rect = CFloatRect(70, 20, 110, 60);
    circle->m_box = circle->m_rect;
    segs.Add(circle);
    SaveDocument(m_dir / "saved.qvx", segs, "Corner shop");
    const int before = segs.GetSize();
    const int steps = View().GetUndoStack().GetSize();
    const size_t boxes = m_capture->Shown().size();
    m_chosen = (m_dir / "saved.qvx").string();
    ASSERT_TRUE(Execute(ID_IMPORT_FILE));
    ASSERT_EQ(m_capture->Shown().size(), boxes) << m_capture->Shown().back().text;
    ASSERT_EQ(segs.GetSize(), 2 * before);
    for (int i = 0; i < before; ++i)
        EXPECT_EQ(Record(*segs.GetAt(before + i)), Record(*segs.GetAt(i))) << i;
    EXPECT_EQ(View().GetUndoStack().GetSize(), steps + 1);
    EXPECT_NE(PaneText().find("Corner shop"), std::string::npos) << PaneText();
}

// Cut and damaged files: the reader's message, and neither the document, its undo steps nor
// the text pane change. Before, the reader's code was dropped and nothing was said.
TEST_F(ImportDocument, DamagedFilesAreRefusedWithTheirMessage)
{
    const std::vector<uint8_t> qvw = qvwtest::SampleDocument().File();
    std::vector<uint8_t> badOffset = qvw;
    badOffset[55] = 0x7F;
    std::vector<uint8_t> unknownTag = qvw;
    unknownTag[164] = 0x90;
    std::vector<uint8_t> outlineCount = qvw; // the outline's first 'm' loses its pair
    outlineCount[164 + 62 + 55 + 4] = 0x88;
    outlineCount[164 + 62 + 55 + 5] = 0x88;
    outlineCount[164 + 62 + 55 + 6] = 0x88;
    outlineCount[164 + 62 + 55 + 7] = 0x48;
    // A document whose second block record has lost its kind: no block of it comes in.
    CSegArray two;
    for (float x : { 10.0f, 80.0f }) {
        auto* rect = new CRectangleSeg;
        rect->m_rect = CFloatRect(x, 10, x + 50, 40);
        rect->m_box = rect->m_rect;
        two.Add(rect);
    }
    SaveDocument(m_dir / "two.qvx", two, "");
    std::vector<uint8_t> badRecord = ReadBytes(m_dir / "two.qvx");
    const size_t blocksAt = LoadU32(badRecord.data() + 16 + 4 * 5);
    ASSERT_LT(blocksAt + 5, badRecord.size());
    badRecord[blocksAt + 5 + LoadU32(badRecord.data() + blocksAt + 5 + 1)] = 'Z';
    // An outline whose point is not a number: the converted block does not read back.
    std::vector<uint8_t> notANumber = qvw;
    notANumber[164 + 62 + 55 + 3] = 0x7F;
    notANumber[164 + 62 + 55 + 2] = 0xC0;
    std::vector<uint8_t> newer = { 'Q', 'V', 'D', 'O', 'C', 0, 0, 0, 0, 0, 0, 0, 0x33, 0x33, 0xD3, 0x40 };
    newer.resize(48, 0); // version 6.6 and an empty directory
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        const char* said;
    } cases[] = {
        { "cut.qvw", std::vector<uint8_t>(qvw.begin(), qvw.end() - 40), "Invalidate file data!" },
        { "cut-at-end.qvw", std::vector<uint8_t>(qvw.begin(), qvw.end() - 1), "Invalidate file data!" },
        { "offset.qvw", badOffset, "Invalidate file data!" },
        { "tag.qvw", unknownTag, "Invalidate file data!" },
        { "count.qvw", outlineCount, "Invalidate file data!" },
        { "header.qvw", std::vector<uint8_t>(qvw.begin(), qvw.begin() + 30), "Invalidate file format!" },
        { "point.qvw", notANumber, "Invalidate file data!" },
        { "record.qvx", badRecord, "Invalidate CSegArray Data Structure!" },
        { "newer.qvx", newer, "Not a Durven V6.x File!" },
    };
    const int before = Segs().GetSize();
    const int steps = View().GetUndoStack().GetSize();
    const std::string pane = PaneText();
    for (const Case& c : cases) {
        m_chosen = Write(c.name, c.bytes);
        const size_t boxes = m_capture->Shown().size();
        ASSERT_TRUE(Execute(ID_IMPORT_FILE));
        ASSERT_EQ(m_capture->Shown().size(), boxes + 1) << c.name;
        EXPECT_NE(m_capture->Shown().back().text.find(c.said), std::string::npos)
            << c.name << ": " << m_capture->Shown().back().text;
        EXPECT_EQ(Segs().GetSize(), before) << c.name;
        EXPECT_EQ(View().GetUndoStack().GetSize(), steps) << c.name;
        EXPECT_EQ(PaneText(), pane) << c.name;
    }
}
