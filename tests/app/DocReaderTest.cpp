// The readers of imported documents: 5.x records converted to today's blocks, current-format
// documents handed over as they stand, and every damaged or cut file refused as a whole.

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app/DocReader.h"
#include "app/DocReaderFixture.h"
#include "app/DocumentFile.h"
#include "model/GlyphSeg.h"
#include "model/GraphlibSeg.h"
#include "model/GroupSeg.h"
#include "model/ImageSeg.h"
#include "model/RectangleSeg.h"
#include "model/SegArray.h"
#include "platform/ByteIO.h"
#include "platform/MessageBox.h"
#include "text/Box.h"
#include "text/CharBox.h"
#include "text/TextSeg.h"

using qvwtest::QvwBuilder;

namespace {

int Convert(const std::vector<uint8_t>& data, MemoryHandle& out, bool* groupError = nullptr)
{
    return CQvwReader::ConvertData(data.data(), data.size(), out, groupError);
}

// The converted buffer read back by the block factory; the walk must take all of it.
std::unique_ptr<CSegArray> ReadBack(const MovableMemory& buffer)
{
    SegBufferStatus status;
    std::unique_ptr<CSegArray> list = CSegArray::ReadFromMemory(buffer.Data(), buffer.Size(), &status, true);
    EXPECT_TRUE(status.complete);
    return list;
}

std::string WriteFile(const QTemporaryDir& dir, const std::string& name, const std::vector<uint8_t>& bytes)
{
    const std::string path = dir.filePath(QString::fromStdString(name)).toStdString();
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return path;
}

struct Point {
    float x, y;
    uint8_t flag;
};

class QvwConversion : public ::testing::Test {
protected:
    void SetUp() override { RegisterTextSegKind(); }
};

} // namespace

TEST_F(QvwConversion, DataOfOnlyItsEndGivesTheEmptyBuffer)
{
    MemoryHandle out;
    ASSERT_EQ(Convert({ 0xFF }, out), kDocReadOk);
    ASSERT_TRUE(out);
    EXPECT_EQ(std::vector<uint8_t>(out->Data(), out->Data() + out->Size()),
        (std::vector<uint8_t> { 2, 6, 0, 0, 0, 0xFE, 0xFF }));
}

// Path operators take the pairs before them: moves start subpaths, 0x40 closes at the start,
// curves give two control points and an on-curve point, 'e' marks the last point made.
TEST_F(QvwConversion, PathOperatorsMakeOutlinePoints)
{
    struct Entry {
        bool op;
        float x, y;
        uint8_t code;
    };
    struct Case {
        const char* what;
        std::vector<Entry> entries;
        std::vector<Point> points;
    } cases[] = {
        { "closed line",
            { { false, 0, 0, 0 }, { true, 0, 0, 'm' }, { false, 10, 0, 0 }, { true, 0, 0, 'l' },
                { true, 0, 0, 0x40 }, { true, 0, 0, 'f' } },
            { { 0, 0, 0x11 }, { 10, 0, 0x01 }, { 0, 0, 0x41 }, { 0, 0, 0xFF } } },
        { "curve, end mark, unknown operator",
            { { false, 1, 1, 0 }, { true, 0, 0, 'm' }, { false, 2, 3, 0 }, { false, 4, 5, 0 },
                { false, 6, 7, 0 }, { true, 0, 0, 'c' }, { true, 0, 0, 'e' }, { true, 0, 0, 'z' },
                { true, 0, 0, 'f' } },
            { { 1, 1, 0x11 }, { 2, 3, 0x00 }, { 4, 5, 0x00 }, { 6, 7, 0x21 }, { 0, 0, 0xFF } } },
    };
    for (const Case& c : cases) {
        QvwBuilder q;
        q.OutlineHead(0, 0, 10, 7, 0x1234);
        for (const Entry& e : c.entries)
            e.op ? q.Op(e.code) : q.Pair(e.x, e.y);
        q.U8(0xFD);
        q.U8(0xFF);
        MemoryHandle out;
        ASSERT_EQ(Convert(q.data, out), kDocReadOk) << c.what;
        // Colour widened to a u32 at 60, the point count (end point included) at 64.
        EXPECT_EQ(LoadU32(out->Data() + 5 + 60), 0x1234u) << c.what;
        EXPECT_EQ(LoadU32(out->Data() + 5 + 64), c.points.size()) << c.what;
        std::unique_ptr<CSegArray> list = ReadBack(*out);
        ASSERT_TRUE(list && list->GetSize() == 1) << c.what;
        auto* glyph = dynamic_cast<CGlyphSeg*>(list->GetAt(0));
        ASSERT_TRUE(glyph) << c.what;
        ASSERT_EQ(glyph->Count(), static_cast<int32_t>(c.points.size())) << c.what;
        for (size_t i = 0; i < c.points.size(); ++i) {
            EXPECT_EQ(glyph->Points()[i].x, c.points[i].x) << c.what << " point " << i;
            EXPECT_EQ(glyph->Points()[i].y, c.points[i].y) << c.what << " point " << i;
            EXPECT_EQ(glyph->Points()[i].flag, c.points[i].flag) << c.what << " point " << i;
        }
    }
}

// Each kind of 5.x record becomes the block of today that stands for it; skipped records and
// loose end bytes are passed over.
TEST_F(QvwConversion, RecordsBecomeTodaysBlocks)
{
    QvwBuilder q = qvwtest::SampleDocument();
    MemoryHandle out;
    ASSERT_EQ(Convert(q.data, out), kDocReadOk);
    std::unique_ptr<CSegArray> list = ReadBack(*out);
    ASSERT_TRUE(list);
    ASSERT_EQ(list->GetSize(), 5);
    const int kinds[] = { SEG_GRAPHLIB, SEG_GLYPH, SEG_IMAGE, SEG_GROUP, SEG_TEXT };
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(list->GetAt(i)->m_kind, kinds[i]) << i;

    auto* symbol = dynamic_cast<CGraphlibSeg*>(list->GetAt(0));
    ASSERT_TRUE(symbol);
    EXPECT_EQ(symbol->m_source, 2);
    EXPECT_EQ(symbol->m_code, 0x41);
    EXPECT_EQ(symbol->m_index, 3);
    EXPECT_EQ(symbol->m_color, 0xFFu);
    EXPECT_EQ(symbol->m_box.left, 5);
    EXPECT_EQ(symbol->m_box.bottom, 26);

    auto* image = dynamic_cast<CImageSeg*>(list->GetAt(2));
    ASSERT_TRUE(image);
    EXPECT_EQ(image->FileName(), "/pictures/shop front.bmp");
    EXPECT_EQ(image->m_box.right, 70);

    auto* group = dynamic_cast<CGroupSeg*>(list->GetAt(3));
    ASSERT_TRUE(group);
    EXPECT_EQ(group->GetChildCount(), 2);

    auto* text = dynamic_cast<CTextSeg*>(list->GetAt(4));
    ASSERT_TRUE(text);
    // Layout byte 2 is the straight layout of code '3'.
    EXPECT_EQ(text->GetLayoutCode(), 2);
    ASSERT_EQ(text->Boxes().GetSize(), 2);
    auto* first = dynamic_cast<CCharBox*>(text->Boxes().GetAt(0));
    auto* second = dynamic_cast<CCharBox*>(text->Boxes().GetAt(1));
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->m_Code, 0x41);
    EXPECT_EQ(first->GetCharset(), 134);
    EXPECT_EQ(second->m_Code, 0xA1A1);
    EXPECT_EQ(second->GetCharset(), 133);
    EXPECT_EQ(second->m_Box.left, 10);
}

// A group's end byte ends that group only: members after a nested group stay in the group
// around it.
TEST_F(QvwConversion, NestedGroupsKeepTheirMembers)
{
    QvwBuilder q;
    q.GroupHead(0, 0, 50, 50);
    q.GroupHead(0, 0, 20, 20);
    q.Symbol(0, 0, 10, 10, 0, 1, 0, 0);
    q.Symbol(10, 10, 20, 20, 0, 2, 0, 0);
    q.U8(0xFE);
    q.Symbol(30, 30, 50, 50, 0, 3, 0, 0);
    q.U8(0xFE);
    q.U8(0xFF);
    MemoryHandle out;
    ASSERT_EQ(Convert(q.data, out), kDocReadOk);
    std::unique_ptr<CSegArray> list = ReadBack(*out);
    ASSERT_TRUE(list);
    ASSERT_EQ(list->GetSize(), 1);
    auto* outer = dynamic_cast<CGroupSeg*>(list->GetAt(0));
    ASSERT_TRUE(outer);
    ASSERT_EQ(outer->GetChildCount(), 2);
    auto* inner = dynamic_cast<CGroupSeg*>(outer->GetChild(0));
    ASSERT_TRUE(inner);
    EXPECT_EQ(inner->GetChildCount(), 2);
    EXPECT_EQ(outer->GetChild(1)->m_kind, SEG_GRAPHLIB);
}

// A file cut anywhere, a count that runs past the data, an operator without its points, or a
// tag no rule takes: nothing is handed over and the code says the data is bad. Before, a walk
// ended on any unknown byte with success, handing over what came before it.
TEST_F(QvwConversion, DamagedDataIsRefusedWhole)
{
    const std::vector<uint8_t> sound = qvwtest::SampleDocument().data;
    for (size_t cut = 0; cut < sound.size(); ++cut) {
        MemoryHandle out;
        ASSERT_EQ(Convert(std::vector<uint8_t>(sound.begin(), sound.begin() + cut), out), kDocReadBadData)
            << "cut at " << cut;
        EXPECT_FALSE(out);
    }

    auto outline = [](std::initializer_list<std::pair<bool, uint8_t>> entries) {
        QvwBuilder q;
        q.OutlineHead(0, 0, 1, 1, 0);
        for (auto [op, code] : entries)
            op ? q.Op(code) : q.Pair(1, 1);
        q.Op('f');
        q.U8(0xFF);
        return q.data;
    };
    QvwBuilder skipped;
    skipped.U8(0x86);
    skipped.U32(0xFFFFFFFF);
    skipped.U8(0xFF);
    QvwBuilder deep;
    for (int i = 0; i < 300; ++i)
        deep.GroupHead(0, 0, 1, 1);
    deep.Symbol(0, 0, 1, 1, 0, 1, 0, 0);
    for (int i = 0; i < 300; ++i)
        deep.U8(0xFE);
    deep.U8(0xFF);
    QvwBuilder unknown;
    unknown.Symbol(0, 0, 1, 1, 0, 1, 0, 0);
    unknown.U8(0x87);
    unknown.U8(0xFF);
    QvwBuilder textRunsOff;
    textRunsOff.Text(1, { 0x41 });
    textRunsOff.data.resize(textRunsOff.data.size() - 2 - 30);

    struct Case {
        const char* what;
        std::vector<uint8_t> data;
    } cases[] = {
        { "line without its pair", outline({ { true, 'l' } }) },
        { "move without its pair", outline({ { true, 'm' } }) },
        { "curve with two pairs",
            outline({ { false, 0 }, { true, 'm' }, { false, 0 }, { false, 0 }, { true, 'c' } }) },
        { "close before any move", outline({ { false, 0 }, { true, 'l' }, { true, 0x40 } }) },
        { "skipped record longer than the data", skipped.data },
        { "groups nested past any drawing's depth", deep.data },
        { "unknown tag at the top", unknown.data },
        { "text cut in an item", textRunsOff.data },
    };
    for (const Case& c : cases) {
        MemoryHandle out;
        EXPECT_EQ(Convert(c.data, out), kDocReadBadData) << c.what;
        EXPECT_FALSE(out) << c.what;
    }
}

// A group holding a record that a group may not hold says so, and nothing is handed over.
TEST_F(QvwConversion, ABadGroupMemberIsReported)
{
    for (uint8_t member : { 0x86, 0x87, 0xFD }) {
        QvwBuilder q;
        q.GroupHead(0, 0, 1, 1);
        q.Symbol(0, 0, 1, 1, 0, 1, 0, 0);
        q.U8(member);
        q.U32(0);
        q.U8(0);
        q.U8(0xFE);
        q.U8(0xFF);
        MessageBoxCapture capture;
        MemoryHandle out;
        bool groupError = false;
        EXPECT_EQ(Convert(q.data, out, &groupError), kDocReadBadData) << int(member);
        EXPECT_TRUE(groupError);
        EXPECT_FALSE(out);
        ASSERT_EQ(capture.Shown().size(), 1u);
        EXPECT_EQ(capture.Shown()[0].text, "Error In Read File Data Group");
        EXPECT_EQ(capture.Shown()[0].title, "ERROR");
    }
}

// The 5.x file: its signature, and a data offset that lies after the header and in the file.
TEST_F(QvwConversion, TheReaderChecksTheFile)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QvwBuilder q = qvwtest::SampleDocument();
    std::vector<uint8_t> wrongSignature = q.File();
    wrongSignature[5] = '4';
    const std::vector<uint8_t> whole = q.File();
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        int code;
    } cases[] = {
        { "sound", whole, kDocReadOk },
        { "another signature", wrongSignature, kDocReadBadFormat },
        { "shorter than its header", std::vector<uint8_t>(whole.begin(), whole.begin() + 100),
            kDocReadBadFormat },
        { "header only", std::vector<uint8_t>(whole.begin(), whole.begin() + 164), kDocReadBadData },
        { "data offset past the file", q.File(1u << 30), kDocReadBadData },
        { "data offset inside the header", q.File(20), kDocReadBadData },
    };
    for (const Case& c : cases) {
        CQvwReader reader;
        MemoryHandle out;
        EXPECT_EQ(reader.Read(out, WriteFile(dir, "file.qvw", c.bytes)), c.code) << c.what;
        EXPECT_EQ(out != nullptr, c.code == kDocReadOk) << c.what;
    }
    CQvwReader reader;
    MemoryHandle out;
    EXPECT_EQ(reader.Read(out, dir.filePath("missing.qvw").toStdString()), kDocReadFileNotFound);
    EXPECT_EQ(CDocReader::ResultText(kDocReadBadData), "Invalidate file data!");
}

namespace {

// A current-format document by hand: header with the version, directory, a text section and a
// block section at the offsets given (0 for none).
std::vector<uint8_t> QvxFile(float version, const std::string& text, const std::vector<uint8_t>& blocks)
{
    ByteWriter out;
    out.FixedString("QVDOC", 12);
    out.F32(version);
    const uint32_t textAt = text.empty() ? 0 : 48;
    const uint32_t textSize = text.empty() ? 0 : 4 + static_cast<uint32_t>(text.size()) + 1;
    const uint32_t blocksAt = blocks.empty() ? 0 : 48 + textSize;
    const uint32_t directory[8] = { 32, 0, 0, textAt, 0, blocksAt, 0, 0 };
    for (uint32_t entry : directory)
        out.U32(entry);
    if (!text.empty()) {
        out.U32(static_cast<uint32_t>(text.size()) + 1);
        out.CString(text);
    }
    out.Append(blocks);
    return out.Take();
}

std::vector<uint8_t> RectangleBuffer()
{
    CSegArray list;
    auto* rect = new CRectangleSeg;
    rect->m_rect = CFloatRect(1, 2, 30, 40);
    rect->m_box = rect->m_rect;
    list.Add(rect);
    std::vector<uint8_t> bytes;
    list.AppendToBuffer(bytes);
    return bytes;
}

} // namespace

// Versions 6.0 to 6.5 are read; the text and the block list come as the file holds them, and
// a part the file lacks gives nothing. Lengths that reach past the file are refused.
TEST(QvxReader, ReadsVersionsSixToSixFiveAsTheyStand)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::vector<uint8_t> blocks = RectangleBuffer();
    ASSERT_GT(blocks.size(), 7u);
    ASSERT_LT(blocks.size(), 0xF0u);
    std::vector<uint8_t> textTooLong = QvxFile(6.0f, "Shop", {});
    textTooLong[48] = 200;
    std::vector<uint8_t> blocksTooLong = QvxFile(6.0f, "", blocks);
    blocksTooLong[49] = 0xF0;
    std::vector<uint8_t> blocksCut = QvxFile(6.0f, "", blocks);
    blocksCut.pop_back();
    std::vector<uint8_t> offsetPastFile = QvxFile(6.0f, "", blocks);
    offsetPastFile[16 + 20 + 2] = 0x10;
    // A text stored without its terminating NUL still comes as a terminated text.
    std::vector<uint8_t> textWithoutNul = QvxFile(6.0f, "Shop front", {});
    textWithoutNul.pop_back();
    textWithoutNul[48] = 10;
    std::vector<uint8_t> noMagic = QvxFile(6.0f, "", blocks);
    noMagic[0] = 'X';

    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        int code;
        bool text, blocks;
    } cases[] = {
        { "6.0 with both", QvxFile(6.0f, "Shop front", blocks), kDocReadOk, true, true },
        { "6.3 blocks only", QvxFile(6.3f, "", blocks), kDocReadOk, false, true },
        { "6.5 text only", QvxFile(6.5f, "Shop front", {}), kDocReadOk, true, false },
        { "text without its NUL", textWithoutNul, kDocReadOk, true, false },
        { "6.6", QvxFile(6.6f, "Shop front", blocks), kDocReadNotV6, false, false },
        { "5.9", QvxFile(5.9f, "Shop front", blocks), kDocReadNotV6, false, false },
        { "no magic", noMagic, kDocReadBadFormat, false, false },
        { "header cut", std::vector<uint8_t>(blocks.begin(), blocks.begin() + 3), kDocReadBadFormat, false,
            false },
        { "text longer than the file", textTooLong, kDocReadBadData, false, false },
        { "block list longer than the file", blocksTooLong, kDocReadBadData, false, false },
        { "block list cut", blocksCut, kDocReadBadData, false, false },
        { "block offset past the file", offsetPastFile, kDocReadBadData, false, false },
    };
    for (const Case& c : cases) {
        CQvxReader reader;
        EXPECT_EQ(reader.Read(WriteFile(dir, "doc.qvx", c.bytes)), c.code) << c.what;
        MemoryHandle text = reader.TakeText();
        MemoryHandle list = reader.TakeBlocks();
        ASSERT_EQ(text != nullptr, c.text) << c.what;
        ASSERT_EQ(list != nullptr, c.blocks) << c.what;
        if (c.text)
            EXPECT_STREQ(reinterpret_cast<const char*>(text->Data()), "Shop front") << c.what;
        if (c.blocks)
            EXPECT_EQ(std::vector<uint8_t>(list->Data(), list->Data() + list->Size()), blocks) << c.what;
        EXPECT_FALSE(reader.TakeBlocks()) << c.what;
    }
    CQvxReader reader;
    EXPECT_EQ(reader.Read(dir.filePath("missing.qvx").toStdString()), kDocReadFileNotFound);
}
