// The document file: the bytes of a new document built field by field, round trips of a full
// document, damaged files refused with the document left as it was, saves that fail without
// harming the previous file, and the status texts of opening.

#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/DocumentFile.h"
#include "app/FontChangeCheck.h"
#include "app/PageInfo.h"
#include "app/QUORVINXDoc.h"
#include "app/TextEditorPaneSlot.h"
#include "model/AuxObject.h"
#include "model/DesignView.h"
#include "model/GlyphSeg.h"
#include "model/GroupSeg.h"
#include "model/GuideLine.h"
#include "model/LineSeg.h"
#include "platform/ByteIO.h"
#include "platform/Commands.h"
#include "platform/FileStream.h"
#include "platform/MessageBox.h"
#include "platform/Profile.h"
#include "platform/SettingsFixture.h"
#include "resources/Resource.h"
#include "text/Box.h"
#include "text/BoxArray.h"
#include "text/FontCatalog.h"
#include "text/Language.h"
#include "text/TextEditorDlg.h"
#include "text/TextSeg.h"

namespace {

const char* const kLanguageIni = "[LANGUAGE0]\nID=0\nNAME=English\n"
                                 "[LANGUAGE1]\nID=134\nNAME=Chinese GB\n";

std::vector<uint8_t> ReadBytes(const std::string& path)
{
    std::vector<uint8_t> bytes;
    ReadWholeFile(path, bytes);
    return bytes;
}

void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes)
{
    ASSERT_TRUE(WriteWholeFileAtomically(path, bytes.data(), bytes.size()));
}

std::vector<uint8_t> SegBytes(const CSegArray& segs)
{
    MemoryHandle buffer;
    const uint32_t total = segs.WriteToMemory(buffer);
    if (total == 0)
        return {};
    return std::vector<uint8_t>(buffer->Data(), buffer->Data() + total);
}

CGlyphSeg* NewGlyph(float x, float y, uint32_t color)
{
    auto* glyph = new CGlyphSeg;
    glyph->AddRectangle(x, y, x + 20, y + 10);
    glyph->AddPoint(x + 5, y + 30, OF_MOVE);
    glyph->AddPoint(x + 10, y + 35, OF_CONTROL);
    glyph->AddPoint(x + 15, y + 35, OF_CONTROL);
    glyph->AddPoint(x + 20, y + 30, OF_OPEN_POINT);
    glyph->AddEnd();
    glyph->m_color = color;
    return glyph;
}

CLineSeg* NewLine(float x1, float y1, float x2, float y2)
{
    auto* line = new CLineSeg;
    line->m_start = { x1, y1 };
    line->m_end = { x2, y2 };
    line->m_color = 0x00FF8000;
    line->RecalcBox();
    return line;
}

// Fonts of two language slots in the Windows and TrueType-file lists.
struct Catalogs {
    Catalogs()
    {
        win.AddFont(0, 0, std::make_unique<CFontEntry>("", "Arial"));
        win.AddFont(0, 0, std::make_unique<CFontEntry>("", "Times"));
        win.AddFont(1, 0, std::make_unique<CFontEntry>("", "SimSun"));
        ttf.AddFont(1, 0, std::make_unique<CFontEntry>("/fonts/hei.ttf", "Hei"));
    }
    CFontCatalog win, ttf;
};

class DocumentFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_savedLanguage = g_Language;
        g_Language = CLanguage();
        for (int type = 0; type < 3; ++type)
            m_savedCatalogs[type] = GetRegisteredFontCatalog(type);
        for (int type = 0; type < 3; ++type)
            RegisterFontCatalog(type, nullptr);
        SetTextEditorPane(&m_pane);
        m_previousSink = SetMainWindowCommandSink([this](int id, const void* param) {
            if (id == ID_STATUS_STRING_ID)
                m_statusIds.push_back(static_cast<int>(reinterpret_cast<intptr_t>(param)));
        });
    }
    void TearDown() override
    {
        SetMainWindowCommandSink(std::move(m_previousSink));
        SetTextEditorPane(nullptr);
        for (int type = 0; type < 3; ++type)
            RegisterFontCatalog(type, m_savedCatalogs[type]);
        g_Language = m_savedLanguage;
    }

    std::string Path(const std::string& name) const { return m_folders.Home() + name; }

    // Languages, fonts, blocks of every kind at hand, guide lines and notes.
    void FillDocument(CQUORVINXDoc& doc)
    {
        SettingsFolders::WriteText(m_folders.Home() + "QUORVINX.INI", kLanguageIni);
        g_Language.LoadFromIni();
        RegisterFontCatalog(FONT_TYPE_WIN, &m_catalogs.win);
        RegisterFontCatalog(FONT_TYPE_TTF, &m_catalogs.ttf);

        doc.OnNewDocument();
        doc.GetPageInfo().m_paletteType = 2;
        doc.GetPageInfo().m_backColor = 0x00102030;
        doc.GetPageInfo().m_gridColor = 0x00405060;
        doc.GetPageInfo().m_gridSize = 25;
        doc.AddSeg(NewGlyph(10, 10, 0x00FF0000));
        doc.AddSeg(NewLine(1, 2, 300, 400));
        auto* group = new CGroupSeg;
        group->AddChild(NewGlyph(50, 60, 0x0000FF00));
        group->AddChild(NewLine(5, 5, 8, 9));
        CMatrix shift;
        shift.m31 = 7;
        shift.m32 = -3;
        group->ApplyMatrix(shift);
        doc.AddSeg(group);
        doc.GetGuideList().Add(std::make_unique<CGuideLine>(100.0f, 0.0f, 90.0));
        doc.GetGuideList().Add(std::make_unique<CGuideLine>(0.0f, 250.5f, 30.0));
        m_pane.SetText(&doc, "Notes on the sign\r\nsecond line");
    }

    // The parts of the document as its save hands them to the file, with the fixture's pane.
    DocumentParts PartsOf(CQUORVINXDoc& doc)
    {
        DocumentParts parts;
        parts.pageInfo = &doc.GetPageInfo();
        parts.guides = &doc.GetGuideList();
        parts.segs = &doc.GetSegArray();
        parts.fonts = &g_Language;
        parts.textEditor = &m_pane;
        parts.textKey = &doc;
        parts.text = &doc.GetDocumentText();
        return parts;
    }

    // Saves a filled document and returns the file's bytes.
    std::vector<uint8_t> FullFileBytes()
    {
        CQUORVINXDoc doc;
        FillDocument(doc);
        EXPECT_TRUE(doc.OnSaveDocument(Path("full.qvx")));
        return ReadBytes(Path("full.qvx"));
    }

    SettingsFolders m_folders;
    MessageBoxCapture m_messages;
    CTextEditorDlg m_pane;
    Catalogs m_catalogs;
    std::vector<int> m_statusIds;

private:
    CLanguage m_savedLanguage;
    const CFontCatalog* m_savedCatalogs[3] {};
    CommandSink m_previousSink;
};

// What a test checks of a document: everything the file can touch.
struct DocumentSnapshot {
    explicit DocumentSnapshot(CQUORVINXDoc& doc, const CTextEditorDlg& pane)
        : segs(SegBytes(doc.GetSegArray()))
        , guides(doc.GetGuideList().GetSize())
        , page(doc.GetPageInfo())
        , text(pane.GetText(&doc))
        , modified(doc.IsModified())
    {
    }
    bool operator==(const DocumentSnapshot&) const = default;

    std::vector<uint8_t> segs;
    int guides;
    CPageInfo page;
    std::string text;
    bool modified;
};

} // namespace

TEST_F(DocumentFileTest, NewEmptyDocumentMatchesTheLayoutFieldByField)
{
    // Keys compare without regard to case: the page-layout dialog writes capitals.
    g_Profile.WriteFloat("SystemParam", "PAGEWIDTH", 600.5f);
    g_Profile.WriteInt("SystemParam", "GRIDSIZE", 77); // a new page keeps its fixed grid
    CQUORVINXDoc doc;
    EXPECT_EQ(doc.GetPageInfo().m_gridSize, 77);
    CDesignViewServices view;
    std::vector<int> hints;
    doc.AddView(&view, [&hints](CDesignViewServices*, const DocUpdate& update) { hints.push_back(update.hint); });
    ASSERT_TRUE(doc.OnNewDocument());
    EXPECT_EQ(hints, std::vector<int> { kHintNewDocument });
    doc.RemoveView(&view);
    ASSERT_TRUE(doc.OnSaveDocument(Path("empty.qvx")));
    EXPECT_FALSE(doc.IsModified());

    ByteWriter w;
    w.Append("QVDOC", 5);
    w.Zeros(7);
    w.F32(6.0f);
    for (uint32_t entry : { 32u, 48u, 80u, 0u, 0u, 0u, 0u, 0u })
        w.U32(entry);
    w.U32(32); // section 1 at 48
    w.F32(600.5f);
    w.F32(900.0f);
    w.I32(0);
    w.U32(0xFFFFFF);
    w.I32(50);
    w.U32(0xC0C0C0);
    w.U32(0);
    w.U32(0); // section 2 at 80: a font table without entries
    w.U32(0); // the empty text's length, not named by the directory
    EXPECT_EQ(ReadBytes(Path("empty.qvx")), w.Bytes());
    EXPECT_TRUE(m_messages.Shown().empty());

    // It opens again as an empty page of the saved size.
    CQUORVINXDoc reopened;
    ASSERT_TRUE(reopened.OnOpenDocument(Path("empty.qvx")));
    EXPECT_EQ(reopened.GetPageInfo().m_width, 600.5f);
    EXPECT_EQ(reopened.GetPageInfo().m_height, 900.0f);
    EXPECT_EQ(reopened.GetPageInfo().m_gridColor, 0xC0C0C0u);
    EXPECT_EQ(reopened.GetSegArray().GetSize(), 0);
    EXPECT_EQ(reopened.GetGuideList().GetSize(), 0);
}

TEST_F(DocumentFileTest, PageInfoComesFromTheSettingsAndNewPagesDefaultTo400By900)
{
    CPageInfo info;
    EXPECT_EQ(info.m_paletteType, 0);
    EXPECT_EQ(info.m_backColor, 0xFFFFFFu);
    EXPECT_EQ(info.m_gridSize, 50);
    EXPECT_EQ(info.m_gridColor, 0x808080u);
    g_Profile.WriteInt("SystemParam", "BACKCOLOR", 0x123456);
    g_Profile.WriteInt("SystemParam", "GridColor", 0x654321);
    CPageInfo stored;
    EXPECT_EQ(stored.m_backColor, 0x123456u);
    EXPECT_EQ(stored.m_gridColor, 0x654321u);
    stored.SetNewDocumentDefaults();
    EXPECT_EQ(stored.m_width, 400.0f);
    EXPECT_EQ(stored.m_height, 900.0f);
    EXPECT_EQ(stored.m_backColor, 0xFFFFFFu);

    // The record keeps grid size before grid colour; both go back to their own fields.
    ByteWriter out;
    stored.m_gridSize = 12;
    stored.WriteRecord(out);
    ASSERT_EQ(out.Size(), kPageInfoRecordSize);
    EXPECT_EQ(LoadU32(out.Bytes().data() + 20), 12u);
    CPageInfo read;
    ByteReader in(out.Bytes());
    ASSERT_TRUE(read.ReadRecord(in));
    EXPECT_EQ(read, stored);
}

TEST_F(DocumentFileTest, FullDocumentSavesOpensAndSavesAgainToTheSameBytes)
{
    const std::vector<uint8_t> first = FullFileBytes();
    ASSERT_GT(first.size(), 200u);
    // Every section is named: entries 1 to 5 in file order.
    ByteReader dir(first.data() + kDocumentDirectoryOffset, kDocumentDirectorySize);
    EXPECT_EQ(dir.U32(), 32u);
    uint32_t previous = 0;
    for (int section = 1; section <= 5; ++section) {
        const uint32_t entry = dir.U32();
        EXPECT_GT(entry, previous) << section;
        previous = entry;
    }

    const CSegArray* checkedSegs = nullptr;
    int fontTableChecks = 0;
    FontChangeHandler previousHandler
        = SetFontChangeHandler([&](const MovableMemory& table, CSegArray& segs) {
              ++fontTableChecks;
              checkedSegs = &segs;
              EXPECT_EQ(LoadU32(table.Data()), 3 * kFontTableEntrySize);
              EXPECT_EQ(segs.GetSize(), 3); // after the blocks were appended
          });
    CQUORVINXDoc reopened;
    ASSERT_TRUE(reopened.OnOpenDocument(Path("full.qvx")));
    SetFontChangeHandler(std::move(previousHandler));
    EXPECT_EQ(fontTableChecks, 1);
    EXPECT_EQ(checkedSegs, &reopened.GetSegArray());
    EXPECT_FALSE(reopened.IsModified());
    EXPECT_EQ(reopened.GetSegArray().GetSize(), 3);
    EXPECT_EQ(reopened.GetSegArray().GetAt(2)->m_kind, SEG_GROUP);
    EXPECT_EQ(reopened.GetGuideList().GetSize(), 2);
    EXPECT_EQ(reopened.GetPageInfo().m_gridColor, 0x00405060u);
    EXPECT_EQ(reopened.GetPageInfo().m_gridSize, 25);
    EXPECT_EQ(m_pane.GetText(&reopened), "Notes on the sign\r\nsecond line");

    ASSERT_TRUE(reopened.OnSaveDocument(Path("again.qvx")));
    EXPECT_EQ(ReadBytes(Path("again.qvx")), first);
    EXPECT_TRUE(m_messages.Shown().empty());
}

TEST_F(DocumentFileTest, OpeningSendsTheStatusTextsInStepOrder)
{
    FullFileBytes();
    m_statusIds.clear();
    CQUORVINXDoc doc;
    ASSERT_TRUE(doc.OnOpenDocument(Path("full.qvx")));
    std::vector<int> expected;
    for (int id = IDS_OPEN_FILE; id <= IDS_OPEN_COMPLETED; ++id)
        expected.push_back(id);
    EXPECT_EQ(m_statusIds, expected);
    EXPECT_STREQ(DocumentStatusText(IDS_OPEN_FONTS), "Reading data of fonts information ");
    EXPECT_STREQ(DocumentStatusText(IDS_OPEN_COMPLETED), "Compeleted!");
}

TEST_F(DocumentFileTest, OpeningAddsTheNotesAfterTheTextAlreadyThere)
{
    FullFileBytes();
    CQUORVINXDoc doc;
    m_pane.SetText(&doc, "Earlier");
    ASSERT_TRUE(doc.OnOpenDocument(Path("full.qvx")));
    EXPECT_EQ(m_pane.GetText(&doc), "Earlier\r\rNotes on the sign\r\nsecond line");
}

TEST_F(DocumentFileTest, OutputAreasAreNotSaved)
{
    CQUORVINXDoc doc;
    doc.OnNewDocument();
    doc.GetOutAreaList().Add(std::make_unique<COutArea>(0.0f, 0.0f, 10.0f, 10.0f));
    ASSERT_TRUE(doc.OnSaveDocument(Path("areas.qvx")));
    CQUORVINXDoc reopened;
    ASSERT_TRUE(reopened.OnOpenDocument(Path("areas.qvx")));
    EXPECT_EQ(reopened.GetOutAreaList().GetSize(), 0);
    EXPECT_EQ(reopened.GetGuideList().GetSize(), 0);
}

namespace {

struct Damage {
    std::string name;
    std::function<void(std::vector<uint8_t>&)> apply;
    std::string message;
};

uint32_t Entry(const std::vector<uint8_t>& file, int section)
{
    return LoadU32(file.data() + kDocumentDirectoryOffset + 4 * section);
}

void SetEntry(std::vector<uint8_t>& file, int section, uint32_t value)
{
    StoreU32(file.data() + kDocumentDirectoryOffset + 4 * section, value);
}

} // namespace

TEST_F(DocumentFileTest, DamagedFilesAreRefusedAndLeaveTheDocumentAsItWas)
{
    const std::vector<uint8_t> good = FullFileBytes();
    const std::string bad = kDocumentNotDurvenFile;
    auto beyond = [](std::vector<uint8_t>& f) { return static_cast<uint32_t>(f.size()); };
    std::vector<Damage> cases = {
        { "bad magic", [](std::vector<uint8_t>& f) { f[4] = 'X'; }, bad },
        { "magic text runs on", [](std::vector<uint8_t>& f) { f[5] = 'X'; }, bad },
        { "version 6.5", [](std::vector<uint8_t>& f) { StoreF32(f.data() + kDocumentVersionOffset, 6.5f); },
            kDocumentWrongVersion },
        { "version 5.0", [](std::vector<uint8_t>& f) { StoreF32(f.data() + kDocumentVersionOffset, 5.0f); },
            kDocumentWrongVersion },
        // The file format opens these without a word; the user is told why nothing opened.
        { "no page information", [](std::vector<uint8_t>& f) { SetEntry(f, 1, 0); }, bad },
        { "no font table", [](std::vector<uint8_t>& f) { SetEntry(f, 2, 0); }, bad },
        { "page information length past the end",
            [&](std::vector<uint8_t>& f) { StoreU32(f.data() + Entry(f, 1), beyond(f)); }, bad },
        { "page information length below its fields",
            [](std::vector<uint8_t>& f) { StoreU32(f.data() + Entry(f, 1), 20); }, bad },
        { "font table size past the end",
            [&](std::vector<uint8_t>& f) { StoreU32(f.data() + Entry(f, 2), 14 * 1000000); }, bad },
        { "font name block past the end",
            [&](std::vector<uint8_t>& f) { StoreU32(f.data() + Entry(f, 2) + 4 + 10, beyond(f)); }, bad },
        { "text length past the end",
            [&](std::vector<uint8_t>& f) { StoreU32(f.data() + Entry(f, 3), beyond(f)); }, bad },
        { "block buffer length past the end",
            [&](std::vector<uint8_t>& f) { StoreU32(f.data() + Entry(f, 5) + 1, beyond(f) + 100); }, bad },
        // Lengths near 4 GB are refused before any memory is taken for them.
        { "block buffer length near 4 GB",
            [&](std::vector<uint8_t>& f) { StoreU32(f.data() + Entry(f, 5) + 1, 0xFFFFFFF0u); }, bad },
        { "text length near 4 GB",
            [&](std::vector<uint8_t>& f) { StoreU32(f.data() + Entry(f, 3), 0xFFFFFFF0u); }, bad },
        { "block buffer shorter than a record",
            [&](std::vector<uint8_t>& f) { StoreU32(f.data() + Entry(f, 5) + 1, 6); }, bad },
        { "block buffer with another tag", [&](std::vector<uint8_t>& f) { f[Entry(f, 5)] = 3; },
            std::string(kDocumentSegsDamaged) + "\nBlocks read before the damage: 0." },
        { "first block record unknown", [&](std::vector<uint8_t>& f) { f[Entry(f, 5) + 5] = 'Z'; },
            std::string(kDocumentSegsDamaged) + "\nBlocks read before the damage: 0." },
    };
    for (int section : { 1, 2, 3, 5 }) {
        cases.push_back({ "entry " + std::to_string(section) + " past the end",
            [section](std::vector<uint8_t>& f) { SetEntry(f, section, static_cast<uint32_t>(f.size()) + 8); },
            bad });
        cases.push_back({ "entry " + std::to_string(section) + " at the end",
            [section](std::vector<uint8_t>& f) { SetEntry(f, section, static_cast<uint32_t>(f.size())); },
            bad });
    }
    for (size_t size = 0; size < good.size(); ++size) {
        cases.push_back(
            { "cut to " + std::to_string(size), [size](std::vector<uint8_t>& f) { f.resize(size); }, bad });
    }

    // The open document already holds a block, a guide line, a page and notes.
    CQUORVINXDoc doc;
    doc.OnNewDocument();
    doc.AddSeg(NewGlyph(1, 1, 7));
    doc.GetGuideList().Add(std::make_unique<CGuideLine>(1.0f, 2.0f, 45.0));
    doc.GetPageInfo().m_width = 123;
    m_pane.SetText(&doc, "Mine");
    doc.SetModifiedFlag(true);
    const DocumentSnapshot before(doc, m_pane);

    int fontChecks = 0;
    FontChangeHandler previousHandler
        = SetFontChangeHandler([&](const MovableMemory&, CSegArray&) { ++fontChecks; });
    for (const Damage& damage : cases) {
        SCOPED_TRACE(damage.name);
        std::vector<uint8_t> bytes = good;
        damage.apply(bytes);
        WriteBytes(Path("damaged.qvx"), bytes);
        MessageBoxCapture messages;
        EXPECT_FALSE(doc.OnOpenDocument(Path("damaged.qvx")));
        if (damage.message.empty()) {
            EXPECT_TRUE(messages.Shown().empty());
        } else {
            ASSERT_EQ(messages.Shown().size(), 1u);
            EXPECT_EQ(messages.Shown()[0].title, "Error");
            EXPECT_EQ(messages.Shown()[0].text.substr(0, damage.message.size()), damage.message);
        }
        EXPECT_TRUE(DocumentSnapshot(doc, m_pane) == before);
    }
    SetFontChangeHandler(std::move(previousHandler));
    EXPECT_EQ(fontChecks, 0);

    MessageBoxCapture messages;
    EXPECT_FALSE(doc.OnOpenDocument(Path("no such file.qvx")));
    ASSERT_EQ(messages.Shown().size(), 1u);
    EXPECT_EQ(messages.Shown()[0].text, kDocumentOpenFailed);
    EXPECT_TRUE(DocumentSnapshot(doc, m_pane) == before);
}

// A damaged block record after sound ones: the blocks before it open, with the message of the
// block list, and the document is a modified copy; the damaged file is not touched.
TEST_F(DocumentFileTest, ADamagedBlockRecordOpensTheBlocksBeforeIt)
{
    std::vector<uint8_t> bytes = FullFileBytes();
    const uint32_t first = Entry(bytes, 5) + 5;
    bytes[first + LoadU32(bytes.data() + first + 1)] = 'Z';
    WriteBytes(Path("damaged.qvx"), bytes);

    CQUORVINXDoc doc;
    MessageBoxCapture messages;
    ASSERT_TRUE(doc.OnOpenDocument(Path("damaged.qvx")));
    ASSERT_EQ(messages.Shown().size(), 1u);
    EXPECT_EQ(messages.Shown()[0].title, " Data Structure error");
    const std::string text = messages.Shown()[0].text;
    EXPECT_EQ(text.substr(0, text.find('\n')), "Invalidate CSegArray Data Structure!");
    EXPECT_NE(text.find("The 1 blocks before the damage"), std::string::npos) << text;
    EXPECT_EQ(doc.GetSegArray().GetSize(), 1);
    EXPECT_EQ(doc.GetSegAt(0)->m_kind, SEG_GLYPH);
    EXPECT_EQ(doc.GetGuideList().GetSize(), 2);
    EXPECT_EQ(doc.GetPageInfo().m_gridSize, 25);
    EXPECT_TRUE(doc.IsModified());
    EXPECT_TRUE(doc.IsRescuedCopy());
    EXPECT_EQ(ReadBytes(Path("damaged.qvx")), bytes);

    // A sound file opens as it is.
    CQUORVINXDoc sound;
    ASSERT_TRUE(sound.OnOpenDocument(Path("full.qvx")));
    EXPECT_FALSE(sound.IsRescuedCopy());
}

// A text block whose character list breaks off is no damage to the block list: the document
// opens with the characters before the break, and the document tells the list reader's words.
TEST_F(DocumentFileTest, ATextWithADamagedCharacterListOpensWithWhatCameBefore)
{
    RegisterTextSegKind();
    CQUORVINXDoc doc;
    doc.OnNewDocument();
    auto* text = new CTextSeg(0, 10, 20, 110, 20);
    for (int i = 0; i < 2; ++i) {
        auto gap = std::make_unique<CCtrlBox>();
        gap->m_Code = CTRL_CHAR_GAP;
        text->Boxes().Add(gap.release());
    }
    MemoryHandle list;
    const uint32_t listLength = text->Boxes().WriteToMemory(list);
    ASSERT_GT(listLength, kBoxBlobHeader);
    doc.AddSeg(text);
    ASSERT_TRUE(doc.OnSaveDocument(Path("text.qvx")));
    std::vector<uint8_t> bytes = ReadBytes(Path("text.qvx"));
    const auto at = std::search(bytes.begin(), bytes.end(), list->Data(), list->Data() + listLength);
    ASSERT_NE(at, bytes.end());
    // The second item gets a type no reader takes.
    at[kBoxBlobHeader + LoadU32(list->Data() + kBoxBlobHeader + 1)] = 0x7F;
    WriteBytes(Path("text.qvx"), bytes);

    CQUORVINXDoc reopened;
    MessageBoxCapture messages;
    ASSERT_TRUE(reopened.OnOpenDocument(Path("text.qvx")));
    ASSERT_EQ(messages.Shown().size(), 1u);
    EXPECT_EQ(messages.Shown()[0].title, " Data Structure error");
    EXPECT_EQ(messages.Shown()[0].text, "Invalidate CBoxArray Data Structure!");
    ASSERT_EQ(reopened.GetSegArray().GetSize(), 1);
    auto* opened = dynamic_cast<CTextSeg*>(reopened.GetSegAt(0));
    ASSERT_NE(opened, nullptr);
    EXPECT_EQ(opened->Boxes().GetSize(), 1);
}

// The blocks are what the user needs back: damaged guide lines alone are left out, with a
// warning, and the rest of the document opens.
TEST_F(DocumentFileTest, DamagedGuideLinesOpenTheDocumentWithoutThem)
{
    const std::vector<uint8_t> good = FullFileBytes();
    std::vector<uint8_t> goodSegs;
    {
        CQUORVINXDoc doc;
        ASSERT_TRUE(doc.OnOpenDocument(Path("full.qvx")));
        goodSegs = SegBytes(doc.GetSegArray());
    }
    auto beyond = [](std::vector<uint8_t>& f) { return static_cast<uint32_t>(f.size()); };
    const std::vector<std::pair<std::string, std::function<void(std::vector<uint8_t>&)>>> cases = {
        { "guide blob length past the end",
            [&](std::vector<uint8_t>& f) { StoreU32(f.data() + Entry(f, 4) + 1, beyond(f)); } },
        { "guide blob length near 4 GB",
            [](std::vector<uint8_t>& f) { StoreU32(f.data() + Entry(f, 4) + 1, 0xFFFFFFF0u); } },
        { "guide blob without its end byte",
            [](std::vector<uint8_t>& f) { f[Entry(f, 4) + LoadU32(f.data() + Entry(f, 4) + 1) - 1] = 0; } },
        { "entry 4 past the end",
            [](std::vector<uint8_t>& f) { SetEntry(f, 4, static_cast<uint32_t>(f.size()) + 8); } },
        { "entry 4 at the end",
            [](std::vector<uint8_t>& f) { SetEntry(f, 4, static_cast<uint32_t>(f.size())); } },
    };
    for (const auto& [name, apply] : cases) {
        SCOPED_TRACE(name);
        std::vector<uint8_t> bytes = good;
        apply(bytes);
        WriteBytes(Path("damaged guides.qvx"), bytes);
        MessageBoxCapture messages;
        CQUORVINXDoc doc;
        ASSERT_TRUE(doc.OnOpenDocument(Path("damaged guides.qvx")));
        EXPECT_EQ(doc.GetGuideList().GetSize(), 0);
        EXPECT_EQ(SegBytes(doc.GetSegArray()), goodSegs);
        EXPECT_EQ(doc.GetPageInfo().m_gridSize, 25);
        EXPECT_EQ(m_pane.GetText(&doc), "Notes on the sign\r\nsecond line");
        ASSERT_EQ(messages.Shown().size(), 1u);
        EXPECT_EQ(messages.Shown()[0].title, kDocumentWarningCaption);
        EXPECT_EQ(messages.Shown()[0].text, kDocumentGuidesDamaged);
    }
}

// Without a text editor pane the document keeps the notes it read and writes them back; a pane
// that comes later takes them over.
TEST_F(DocumentFileTest, NotesSurviveOpeningAndSavingWithoutAPane)
{
    const std::vector<uint8_t> first = FullFileBytes();
    SetTextEditorPane(nullptr);
    CQUORVINXDoc doc;
    ASSERT_TRUE(doc.OnOpenDocument(Path("full.qvx")));
    ASSERT_TRUE(doc.OnSaveDocument(Path("no pane.qvx")));
    EXPECT_EQ(ReadBytes(Path("no pane.qvx")), first);

    SetTextEditorPane(&m_pane);
    ASSERT_TRUE(doc.OnSaveDocument(Path("pane later.qvx")));
    EXPECT_EQ(ReadBytes(Path("pane later.qvx")), first);
    EXPECT_EQ(m_pane.GetText(&doc), "Notes on the sign\r\nsecond line");
}

// The document owns its notes: a text editor pane only shows and edits them, so a pane that goes
// (its main frame closed) takes none of them along, and the document still saves them and the
// fonts it names.
TEST_F(DocumentFileTest, TheDocumentSavesItsNotesAfterThePaneHasGone)
{
    const std::vector<uint8_t> first = FullFileBytes();
    CQUORVINXDoc doc;
    {
        CTextEditorDlg pane;
        SetTextEditorPane(&pane);
        ASSERT_TRUE(doc.OnOpenDocument(Path("full.qvx")));
        EXPECT_EQ(pane.GetText(&doc), "Notes on the sign\r\nsecond line");
        pane.SetText(&doc, "Edited in the pane");
        SetTextEditorPane(nullptr);
    }
    EXPECT_EQ(doc.GetDocumentText(), "Edited in the pane");
    ASSERT_TRUE(doc.OnSaveDocument(Path("pane gone.qvx")));
    const std::vector<uint8_t> saved = ReadBytes(Path("pane gone.qvx"));
    EXPECT_EQ(saved.size(),
        first.size() - std::string("Notes on the sign\r\nsecond line").size()
            + std::string("Edited in the pane").size());
    // Everything before the text section (header, directory, page, fonts) is as it was.
    ASSERT_GT(Entry(first, 3), 0u);
    EXPECT_TRUE(std::equal(first.begin() + kDocumentSectionsOffset, first.begin() + Entry(first, 3),
        saved.begin() + kDocumentSectionsOffset));

    SetTextEditorPane(&m_pane);
    CQUORVINXDoc reopened;
    ASSERT_TRUE(reopened.OnOpenDocument(Path("pane gone.qvx")));
    EXPECT_EQ(m_pane.GetText(&reopened), "Edited in the pane");
}

TEST_F(DocumentFileTest, AShortGuideBlobYieldsNoGuidesAndTheOpenGoesOn)
{
    std::vector<uint8_t> bytes = FullFileBytes();
    StoreU32(bytes.data() + Entry(bytes, 4) + 1, 6);
    WriteBytes(Path("short guides.qvx"), bytes);
    CQUORVINXDoc doc;
    ASSERT_TRUE(doc.OnOpenDocument(Path("short guides.qvx")));
    EXPECT_EQ(doc.GetGuideList().GetSize(), 0);
    EXPECT_EQ(doc.GetSegArray().GetSize(), 3);
}

namespace {

// A stream that takes the first `limit` bytes written and refuses the rest.
class ShortWriteFile : public FileStream {
public:
    explicit ShortWriteFile(size_t limit)
        : m_limit(limit)
    {
    }
    size_t Read(void* data, size_t count) override { return m_file.Read(data, count); }
    bool Write(const void* data, size_t count) override
    {
        if (m_written + count > m_limit) {
            SetError("No space left on device");
            return false;
        }
        m_written += count;
        return m_file.Write(data, count);
    }
    using FileStream::Write;
    bool Seek(uint64_t offset) override { return m_file.Seek(offset); }
    uint64_t Position() const override { return m_file.Position(); }
    uint64_t Length() const override { return m_file.Length(); }
    size_t Written() const { return m_written; }

private:
    MemoryFile m_file;
    size_t m_limit;
    size_t m_written = 0;
};

// A stream whose sections lie `gap` bytes further on than the bytes it holds: a document that
// reaches past 4 GiB without writing gigabytes.
class FarFile : public FileStream {
public:
    FarFile(uint64_t from, uint64_t gap)
        : m_from(from)
        , m_gap(gap)
    {
    }
    size_t Read(void* data, size_t count) override { return m_file.Read(data, count); }
    bool Write(const void* data, size_t count) override { return m_file.Write(data, count); }
    using FileStream::Write;
    bool Seek(uint64_t offset) override
    {
        return m_file.Seek(offset >= m_from + m_gap ? offset - m_gap : offset);
    }
    uint64_t Position() const override { return Far(m_file.Position()); }
    uint64_t Length() const override { return Far(m_file.Length()); }

private:
    uint64_t Far(uint64_t at) const { return at > m_from ? at + m_gap : at; }
    MemoryFile m_file;
    uint64_t m_from;
    uint64_t m_gap;
};

} // namespace

// The file's offsets are u32: a document whose sections would start past 4 GiB is refused with
// a reason instead of being written with cut offsets.
TEST_F(DocumentFileTest, ADocumentPastWhatTheFormatHoldsIsRefused)
{
    CQUORVINXDoc doc;
    FillDocument(doc);
    const DocumentParts parts = PartsOf(doc);
    MemoryFile plain;
    ASSERT_TRUE(WriteDocumentFile(plain, parts));
    const uint64_t blocks = Entry(plain.Bytes(), 5);
    ASSERT_GT(blocks, 0u);
    // From the first section on, and from within the block section, whose length would then
    // pass 4 GiB although it starts within reach.
    for (const uint64_t from : { uint64_t { kDocumentSectionsOffset }, blocks + 10 }) {
        FarFile far(from, uint64_t { UINT32_MAX } + 1);
        std::string error;
        EXPECT_FALSE(WriteDocumentFile(far, parts, &error)) << from;
        EXPECT_EQ(error, kDocumentTooLarge) << from;
    }
    // Just within reach: written.
    FarFile near(kDocumentSectionsOffset, uint64_t { UINT32_MAX } - plain.Bytes().size());
    std::string error;
    EXPECT_TRUE(WriteDocumentFile(near, parts, &error)) << error;
}

TEST_F(DocumentFileTest, EveryShortWriteIsReportedAsAFailure)
{
    CQUORVINXDoc doc;
    FillDocument(doc);
    const DocumentParts parts = PartsOf(doc);
    ShortWriteFile whole(SIZE_MAX);
    ASSERT_TRUE(WriteDocumentFile(whole, parts));
    // Every byte handed to the stream counts, the directory and the font entries twice.
    const size_t total = whole.Written();
    for (size_t limit = 0; limit < total; ++limit) {
        ShortWriteFile file(limit);
        EXPECT_FALSE(WriteDocumentFile(file, parts)) << limit;
    }
    ShortWriteFile enough(total);
    EXPECT_TRUE(WriteDocumentFile(enough, parts));
}

TEST_F(DocumentFileTest, AFailedSaveKeepsThePreviousFileAndTheModifiedMark)
{
    const std::vector<uint8_t> previous = FullFileBytes();
    CQUORVINXDoc doc;
    doc.OnNewDocument();
    for (int i = 0; i < 200; ++i)
        doc.AddSeg(NewGlyph(static_cast<float>(i), 0, 1));
    ASSERT_TRUE(doc.IsModified());

    // The disk takes no more than 1000 bytes of any file: the new document does not fit.
    struct rlimit saved { };
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    auto previousSignal = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = saved;
    small.rlim_cur = 1000;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const bool saved1 = doc.OnSaveDocument(Path("full.qvx"));
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previousSignal);

    EXPECT_FALSE(saved1);
    EXPECT_TRUE(doc.IsModified());
    ASSERT_EQ(m_messages.Shown().size(), 1u);
    EXPECT_EQ(m_messages.Shown()[0].title, "Error");
    // The file format's words first, then what the user needs to mend it: the file, its
    // folder and the system's reason.
    const std::string text = m_messages.Shown()[0].text;
    EXPECT_EQ(text.substr(0, text.find('\n')), kDocumentCreateFailed);
    EXPECT_NE(text.find("File: " + Path("full.qvx")), std::string::npos) << text;
    EXPECT_NE(
        text.find("Folder: " + Path("full.qvx").substr(0, Path("full.qvx").rfind('/'))), std::string::npos)
        << text;
    EXPECT_NE(text.find(std::strerror(EFBIG)), std::string::npos) << text;
    EXPECT_EQ(ReadBytes(Path("full.qvx")), previous);
    // Nothing is left beside it.
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(m_folders.Home()))
        files += entry.path().filename().string().rfind("full.qvx", 0) == 0;
    EXPECT_EQ(files, 1);

    // A folder that does not exist cannot take the file at all.
    EXPECT_FALSE(doc.OnSaveDocument(Path("missing/doc.qvx")));
    EXPECT_EQ(m_messages.Shown().size(), 2u);
    EXPECT_TRUE(doc.IsModified());

    ASSERT_TRUE(doc.OnSaveDocument(Path("full.qvx")));
    EXPECT_FALSE(doc.IsModified());
    EXPECT_NE(ReadBytes(Path("full.qvx")), previous);
}

TEST_F(DocumentFileTest, AReadOnlyFolderRefusesTheSaveAndKeepsTheFile)
{
    if (geteuid() == 0) {
        RecordProperty("skip_expected", "superuser");
        GTEST_SKIP() << "permissions do not bind the superuser";
    }
    const std::vector<uint8_t> previous = FullFileBytes();
    std::filesystem::permissions(
        m_folders.Home(), std::filesystem::perms::owner_write, std::filesystem::perm_options::remove);
    CQUORVINXDoc doc;
    doc.OnNewDocument();
    doc.SetModifiedFlag(true);
    const bool saved = doc.OnSaveDocument(Path("full.qvx"));
    std::filesystem::permissions(
        m_folders.Home(), std::filesystem::perms::owner_write, std::filesystem::perm_options::add);
    EXPECT_FALSE(saved);
    EXPECT_TRUE(doc.IsModified());
    EXPECT_EQ(ReadBytes(Path("full.qvx")), previous);
}

TEST_F(DocumentFileTest, ClosingTellsTheMainWindow)
{
    std::vector<int> ids;
    CommandSink previous = SetMainWindowCommandSink([&](int id, const void* param) {
        ids.push_back(id);
        EXPECT_EQ(param, nullptr);
    });
    CQUORVINXDoc doc;
    doc.OnCloseDocument();
    SetMainWindowCommandSink(std::move(previous));
    EXPECT_EQ(ids, std::vector<int> { ID_DOCUMENT_CLOSED });
}

namespace {

// A large document, the same bytes every time it is made with the same arguments.
void FillLarge(CQUORVINXDoc& doc, int blocks, uint32_t color)
{
    doc.OnNewDocument();
    for (int i = 0; i < blocks; ++i)
        doc.AddSeg(NewGlyph(static_cast<float>(i % 97), static_cast<float>(i / 97), color));
}

constexpr int kOldBlocks = 500;
constexpr int kNewBlocks = 4000;

int TemporariesOf(const std::string& folder, const std::string& name)
{
    int count = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        const std::string file = entry.path().filename().string();
        count += file != name && file.find(name) != std::string::npos;
    }
    return count;
}

} // namespace

// A save killed at any point: a child process saves a large document under a file-size limit
// and is ended by SIGXFSZ as its file passes the limit, at byte counts that grow from nothing
// to the whole file. The document then opens as the old one or the new one, never damaged, and
// the next save leaves no temporary file behind.
TEST_F(DocumentFileTest, ASaveKilledAtAnyPointLeavesTheOldFileOrTheNewOne)
{
    if (const char* target = std::getenv("QVX_KILLED_SAVE")) {
        const rlim_t limit = std::strtoull(std::getenv("QVX_KILLED_SAVE_LIMIT"), nullptr, 10);
        CQUORVINXDoc doc;
        FillLarge(doc, kNewBlocks, 2);
        struct rlimit noCore { };
        setrlimit(RLIMIT_CORE, &noCore);
        std::signal(SIGXFSZ, SIG_DFL);
        struct rlimit size { };
        ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &size), 0);
        size.rlim_cur = limit;
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &size), 0);
        doc.OnSaveDocument(target);
        return;
    }
    const std::string path = Path("large.qvx");
    {
        CQUORVINXDoc fresh;
        FillLarge(fresh, kNewBlocks, 2);
        ASSERT_TRUE(fresh.OnSaveDocument(path));
    }
    const std::vector<uint8_t> newBytes = ReadBytes(path);
    {
        CQUORVINXDoc old;
        FillLarge(old, kOldBlocks, 1);
        ASSERT_TRUE(old.OnSaveDocument(path));
    }
    const std::vector<uint8_t> oldBytes = ReadBytes(path);
    ASSERT_GT(newBytes.size(), 100000u);

    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    const std::string filter
        = "--gtest_filter=DocumentFileTest.ASaveKilledAtAnyPointLeavesTheOldFileOrTheNewOne";
    constexpr size_t kSteps = 24;
    const std::string childTemp = m_folders.Config() + "children";
    std::filesystem::create_directories(childTemp);
    int killed = 0;
    // Odd byte counts too, so a kill falls inside a write as well as between two; the last
    // save is killed again, for the next save to clear up after.
    std::vector<size_t> limits;
    for (size_t step = 0; step <= kSteps + 1; ++step)
        limits.push_back(newBytes.size() * step / kSteps + step * 37);
    limits.push_back(newBytes.size() / 2);
    for (const size_t limit : limits) {
        // The child's own temporary folders lie apart: its fixture clears the folders it makes.
        std::vector<std::string> settings = { "QVX_KILLED_SAVE=" + path,
            "QVX_KILLED_SAVE_LIMIT=" + std::to_string(limit), "TEST_TMPDIR=" + childTemp };
        std::vector<char*> environment;
        for (char** e = environ; *e; ++e) {
            const std::string entry = *e;
            if (entry.rfind("TEST_TMPDIR=", 0) != 0 && entry.rfind("QVX_KILLED_SAVE", 0) != 0)
                environment.push_back(*e);
        }
        for (std::string& setting : settings)
            environment.push_back(setting.data());
        environment.push_back(nullptr);
        std::string program = self;
        std::string argument = filter;
        char* arguments[] = { program.data(), argument.data(), nullptr };
        pid_t child = 0;
        ASSERT_EQ(posix_spawn(&child, self.c_str(), nullptr, nullptr, arguments, environment.data()), 0);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        // A killed save leaves its temporary file, and only its own: each save clears what
        // the ones before it left.
        if (WIFSIGNALED(status)) {
            EXPECT_EQ(WTERMSIG(status), SIGXFSZ) << limit;
            EXPECT_EQ(TemporariesOf(m_folders.Home(), "large.qvx"), 1) << limit;
            ++killed;
        } else {
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << limit;
            EXPECT_EQ(TemporariesOf(m_folders.Home(), "large.qvx"), 0) << limit;
        }
        const std::vector<uint8_t> bytes = ReadBytes(path);
        EXPECT_TRUE(bytes == oldBytes || bytes == newBytes) << "killed at " << limit;
        CQUORVINXDoc reopened;
        MessageBoxCapture messages;
        ASSERT_TRUE(reopened.OnOpenDocument(path)) << limit;
        EXPECT_TRUE(messages.Shown().empty()) << limit;
        const int blocks = reopened.GetSegArray().GetSize();
        EXPECT_TRUE(blocks == kOldBlocks || blocks == kNewBlocks) << blocks;
    }
    EXPECT_GE(killed, static_cast<int>(kSteps));
    EXPECT_EQ(ReadBytes(path), newBytes);
    ASSERT_EQ(TemporariesOf(m_folders.Home(), "large.qvx"), 1);
    CQUORVINXDoc next;
    FillLarge(next, kOldBlocks, 3);
    ASSERT_TRUE(next.OnSaveDocument(path));
    EXPECT_EQ(TemporariesOf(m_folders.Home(), "large.qvx"), 0);
}
