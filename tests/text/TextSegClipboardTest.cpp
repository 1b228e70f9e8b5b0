#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "BoxTestSupport.h"
#include "model/DesignView.h"
#include "model/ReadFailures.h"
#include "platform/ByteIO.h"
#include "platform/Clipboard.h"
#include "platform/CodePage.h"
#include "platform/CommandRouter.h"
#include "platform/InputState.h"
#include "platform/MovableMemory.h"
#include "text/CharBox.h"
#include "text/TextAttr.h"
#include "text/TextLayout.h"
#include "text/TextSeg.h"
#include "text/TextSegTimer.h"

namespace {

// View timers nobody ticks: the clipboard's relayouts run at once.
class IdleTimers : public CViewTimers {
public:
    IdleTimers() { m_previous = SetViewTimers(this); }
    ~IdleTimers() override { SetViewTimers(m_previous); }
    IdleTimers(const IdleTimers&) = delete;
    IdleTimers& operator=(const IdleTimers&) = delete;
    void SetTimer(CDesignViewServices*, int, int) override { }
    void KillTimer(CDesignViewServices*, int) override { }

private:
    CViewTimers* m_previous = nullptr;
};

// One character as the test builds it: code and the fields a copy must carry.
struct Char {
    uint16_t code;
    uint32_t color = 0;
    float width = 10;
    uint16_t attr = 0;
};

// Two Text blocks in text mode on a design view double; the default text attributes are those
// of Chinese (GB2312) text without gaps.
class TextClipboard : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_saved = g_DefaultTextAttr;
        g_DefaultTextAttr = CTextAttr();
        g_DefaultTextAttr.m_Width = 10;
        g_DefaultTextAttr.m_Height = 10;
        g_DefaultTextAttr.m_Charset = GB2312_CHARSET;
        RegisterPrivateClipboardFormats();
        QGuiApplication::clipboard()->clear();
        for (CTextSeg* seg : { &source, &target }) {
            seg->m_editMode = SEG_MODE_TEXT;
            seg->CanTextEdit();
        }
    }
    void TearDown() override { g_DefaultTextAttr = m_saved; }

    static void Fill(CTextSeg& seg, const std::vector<Char>& chars)
    {
        for (const Char& c : chars) {
            auto* item = new CCharBox(c.code, g_DefaultTextAttr);
            item->m_Color = c.color;
            item->m_Width = c.width;
            item->m_Attr = c.attr;
            item->m_Angle = 5;
            seg.Boxes().Add(item);
        }
        seg.Relayout(nullptr, 0);
        seg.RecalcBounds();
    }
    static std::vector<uint8_t> Record(CTextSeg& seg)
    {
        seg.RecalcBounds();
        MemoryHandle out;
        const uint32_t length = seg.WriteRecord(out);
        return length ? std::vector<uint8_t>(out->Data(), out->Data() + length) : std::vector<uint8_t> {};
    }
    // The fields a copy carries, per character.
    static std::vector<std::vector<double>> Fields(const CTextSeg& seg, int from = 0)
    {
        std::vector<std::vector<double>> rows;
        for (int i = from; i < seg.Boxes().GetSize(); ++i) {
            auto* c = dynamic_cast<CCharBox*>(seg.Boxes()[i]);
            if (c)
                rows.push_back({ double(c->m_Code), double(c->m_Flags), double(c->m_Attr & 0x1FFF),
                    double(c->m_Color), c->m_Width, c->m_Height, c->m_Angle, double(c->m_FontId) });
        }
        return rows;
    }
    static std::vector<uint16_t> Codes(const CTextSeg& seg)
    {
        std::vector<uint16_t> codes;
        for (int i = 0; i < seg.Boxes().GetSize(); ++i)
            if (auto* c = dynamic_cast<CCharBox*>(seg.Boxes()[i]))
                codes.push_back(c->m_Code);
        return codes;
    }
    // Pastes as the view does, in one step.
    void Paste(CTextSeg& seg)
    {
        view.GetUndoStack().BeginUndoStep();
        EXPECT_TRUE(seg.PasteFromClipboard(&view));
        view.GetUndoStack().EndUndoStep();
    }
    // The caret after the character at the index.
    static void CaretAfter(CTextSeg& seg, int index)
    {
        seg.m_caretIndex = index;
        seg.m_caretSide = 0;
    }

    CTextAttr m_saved;
    IdleTimers timers;
    CDesignViewServices view;
    CTextSeg source { 0, 0, 0, 300, 50 };
    CTextSeg target { 0, 0, 100, 300, 150 };
};

// Selected characters go over the private list with their own attributes, in at the caret of
// another block, and plain text holds their codes; one Undo gives back the record's bytes.
TEST_F(TextClipboard, CharactersRoundTripThroughThePrivateList)
{
    Fill(source,
        { { 'A', 0x0000FF, 10, 0 }, { 'b', 0x00FF00, 12, CHAR_FILLED }, { 0xD6D0, 0xFF0000, 20, 1 }, { 13 },
            { 'c', 0x123456, 8, CHAR_COMPRESS_PUNCTUATION } });
    source.SelectRange(1, 4);
    ASSERT_TRUE(source.CopyToClipboard());
    EXPECT_EQ(GetClipboardData(CF_TEXT, 936), (std::vector<uint8_t> { 'b', 0xD6, 0xD0, 13, 'c', 0 }));

    Fill(target, { { 'X' }, { 'Y' } });
    CaretAfter(target, 0);
    const std::vector<uint8_t> before = Record(target);
    Paste(target);
    EXPECT_EQ(Codes(target), (std::vector<uint16_t> { 'X', 'b', 0xD6D0, 13, 'c', 'Y' }));
    std::vector<std::vector<double>> pasted = Fields(target, 1);
    pasted.pop_back();
    EXPECT_EQ(pasted, Fields(source, 1));
    for (int i = 0; i < target.Boxes().GetSize(); ++i)
        EXPECT_FALSE(target.Boxes()[i]->IsSelected()) << i;

    ASSERT_TRUE(view.GetUndoStack().UndoLastStep(&view));
    EXPECT_EQ(Record(target), before);
}

// Sizes travel on the page: a block scaled by 2 copies a 10 mm wide character as 20 wide, and
// a block scaled by 2 takes it back as 10.
TEST_F(TextClipboard, SizesFollowTheBlockMatrices)
{
    Fill(source, { { 'A', 0, 10 } });
    source.m_matrix.m11 = source.m_matrix.m22 = 2;
    source.SelectRange(0, 0);
    ASSERT_TRUE(source.CopyToClipboard());
    const std::vector<uint8_t> blob = GetClipboardData(g_ClipboardFormats.textBoxes);
    OwnedBoxArray list = CBoxArray::ReadFromMemory(blob.data(), blob.size());
    ASSERT_TRUE(list);
    EXPECT_FLOAT_EQ(dynamic_cast<CCharBox*>(list->GetAt(0))->m_Width, 20);

    struct {
        float scale, width;
    } const cases[] = { { 1, 20 }, { 2, 10 } };
    for (const auto& c : cases) {
        CTextSeg into { 0, 0, 0, 300, 50 };
        into.m_matrix.m11 = into.m_matrix.m22 = c.scale;
        ASSERT_TRUE(into.PasteFromClipboard(&view));
        auto* pasted = dynamic_cast<CCharBox*>(into.Boxes()[0]);
        ASSERT_NE(pasted, nullptr);
        EXPECT_FLOAT_EQ(pasted->m_Width, c.width) << c.scale;
    }
}

// Plain text: what another program offers as Unicode becomes the codes of the default text's
// page (GB2312 here); line feeds and tabs vanish, CR stays; what we copy reads as Unicode.
TEST_F(TextClipboard, PlainTextCrossesAsUnicode)
{
    struct {
        const char* offered;
        std::vector<uint16_t> codes;
    } const cases[] = {
        { "Sign \xE4\xB8\xAD\xE6\x96\x87", { 'S', 'i', 'g', 'n', ' ', 0xD6D0, 0xCEC4 } },
        { "A\r\nB\tC", { 'A', 13, 'B', 'C' } },
        { "\xE5\xAD\x97", { 0xD7D6 } },
    };
    for (const auto& c : cases) {
        QGuiApplication::clipboard()->setText(QString::fromUtf8(c.offered));
        CTextSeg into { 0, 0, 0, 300, 50 };
        ASSERT_TRUE(into.PasteFromClipboard(&view));
        EXPECT_EQ(Codes(into), c.codes) << c.offered;
    }

    Fill(source, { { 'S' }, { 'i' }, { 0xD6D0 }, { 0xCEC4 } });
    source.SelectRange(0, 3);
    ASSERT_TRUE(source.CopyToClipboard());
    EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), "Si\xE4\xB8\xAD\xE6\x96\x87");
    // Another program takes the text and offers it back: plain text only.
    QGuiApplication::clipboard()->setText(QGuiApplication::clipboard()->text());
    target.Boxes().DeleteAll();
    ASSERT_TRUE(target.PasteFromClipboard(&view));
    EXPECT_EQ(Codes(target), (std::vector<uint16_t> { 'S', 'i', 0xD6D0, 0xCEC4 }));
}

// Nothing selected: no copy, and the clipboard keeps what it held.
TEST_F(TextClipboard, CopyWithNothingSelectedLeavesTheClipboard)
{
    Fill(source, { { 'A' } });
    QGuiApplication::clipboard()->setText("kept");
    EXPECT_FALSE(source.CopyToClipboard());
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "kept");
}

// A private list any program may have offered: unless every length holds and every record is
// whole, nothing is pasted (not even the records before the damage, nor the plain text beside
// it), nothing is shown and the walk ends.
TEST_F(TextClipboard, DamagedPrivateListsAreRefused)
{
    CBoxArray two;
    CCharBox a('A', g_DefaultTextAttr), b('B', g_DefaultTextAttr);
    two.Add(&a);
    two.Add(&b);
    MemoryHandle block;
    const uint32_t total = two.WriteToMemory(block);
    two.RemoveAll();
    const std::vector<uint8_t> good(block->Data(), block->Data() + total);
    ASSERT_EQ(total, 5u + 2 * 75 + 1);
    const size_t second = 5 + 75;

    const auto with = [&](size_t at, uint32_t value) {
        std::vector<uint8_t> blob = good;
        StoreU32(blob.data() + at, value);
        return blob;
    };
    std::vector<uint8_t> cut(good.begin(), good.begin() + 100);
    std::vector<uint8_t> badType = good;
    badType[second] = 99;
    std::vector<uint8_t> noEnd = good;
    noEnd.back() = 0;
    struct {
        const char* name;
        std::vector<uint8_t> blob;
    } const cases[] = {
        { "total past the data", with(1, total + 1) },
        { "total zero", with(1, 0) },
        { "total huge", with(1, 0xFFFFFFFF) },
        { "record length zero", with(second + 1, 0) },
        { "record length huge", with(second + 1, 0xFFFFFFFF) },
        { "record length past the end byte", with(second + 1, 76) },
        { "record length short", with(second + 1, 5) },
        { "unknown record type", badType },
        { "no end byte", noEnd },
        { "cut short", cut },
        { "header only", std::vector<uint8_t>(good.begin(), good.begin() + 5) },
    };
    CReadFailureCollector failures;
    for (const auto& c : cases) {
        auto* data = new QMimeData;
        data->setData(QString::fromStdString(ClipboardMimeType(g_ClipboardFormats.textBoxes)),
            QByteArray(reinterpret_cast<const char*>(c.blob.data()), qsizetype(c.blob.size())));
        data->setText("Z");
        QGuiApplication::clipboard()->setMimeData(data);
        CTextSeg into { 0, 0, 0, 300, 50 };
        EXPECT_TRUE(into.PasteFromClipboard(&view)) << c.name;
        EXPECT_EQ(into.Boxes().GetSize(), 0) << c.name;
    }
    EXPECT_TRUE(failures.Failures().empty());

    // The undamaged list pastes both.
    auto* data = new QMimeData;
    data->setData(QString::fromStdString(ClipboardMimeType(g_ClipboardFormats.textBoxes)),
        QByteArray(reinterpret_cast<const char*>(good.data()), qsizetype(good.size())));
    QGuiApplication::clipboard()->setMimeData(data);
    ASSERT_TRUE(target.PasteFromClipboard(&view));
    EXPECT_EQ(Codes(target), (std::vector<uint16_t> { 'A', 'B' }));
}

// Fonts: only characters of the old font code and index take the new ones (the flag word's top
// bits stay); colours: a range cut to the list, control items untouched; each change undone
// in one step. The colour list skips spaces and line ends and names each colour once.
TEST_F(TextClipboard, FontsAndColoursChangeAsOneUndoStep)
{
    Fill(source, { { 'A', 1 }, { 0xD6D0, 2 }, { ' ', 3 }, { 13, 4 }, { 'B', 1 } });
    auto at = [&](int i) { return dynamic_cast<CCharBox*>(source.Boxes()[i]); };
    at(0)->m_Flags = 0x0086;
    at(0)->m_FontId = 3;
    at(1)->m_Flags = 0x4086;
    at(1)->m_FontId = 3;
    at(4)->m_Flags = 0x0086;
    at(4)->m_FontId = 4;
    source.Boxes().InsertAt(2, MakeCtrl(CTRL_CHAR_GAP).release());
    const std::vector<std::vector<double>> fields = Fields(source);

    SetActiveDesignViewServices(&view);
    view.GetUndoStack().BeginUndoStep();
    source.ReplaceFont(0x086, 3, 0x186, 7);
    view.GetUndoStack().EndUndoStep();
    SetActiveDesignViewServices(nullptr);
    struct {
        int index;
        uint16_t flags, fontId;
    } const fonts[] = { { 0, 0x0186, 7 }, { 1, 0x4186, 7 }, { 5, 0x0086, 4 } };
    for (const auto& f : fonts) {
        EXPECT_EQ(at(f.index)->m_Flags, f.flags) << f.index;
        EXPECT_EQ(at(f.index)->m_FontId, f.fontId) << f.index;
    }
    // The characters measure themselves again in their old font.
    ASSERT_TRUE(view.GetUndoStack().UndoLastStep(&view));
    EXPECT_EQ(Fields(source), fields);

    const std::vector<uint8_t> before = Record(source);
    view.GetUndoStack().BeginUndoStep();
    source.SetBoxColor(&view, 1, 99, 9, true);
    view.GetUndoStack().EndUndoStep();
    std::vector<uint32_t> colors;
    for (int i = 0; i < source.Boxes().GetSize(); ++i)
        if (auto* c = dynamic_cast<CCharBox*>(source.Boxes()[i]))
            colors.push_back(c->m_Color);
    EXPECT_EQ(colors, (std::vector<uint32_t> { 1, 9, 9, 9, 9 }));
    ASSERT_TRUE(view.GetUndoStack().UndoLastStep(&view));
    EXPECT_EQ(Record(source), before);

    std::vector<std::string> list { "2" };
    source.RegisterColor(list);
    EXPECT_EQ(list, (std::vector<std::string> { "2", "1" }));
}

// The document's font table names a font the program lacks: it is listed once however many
// characters use it; a table whose count or offsets run past its data lists nothing and reads
// nothing outside it.
TEST_F(TextClipboard, CollectFontsListsMissingFontsOnceAndChecksTheTable)
{
    Fill(source, { { 'A' }, { 'B' }, { 'C' } });
    for (int i = 0; i < 3; ++i) {
        auto* c = dynamic_cast<CCharBox*>(source.Boxes()[i]);
        c->m_Flags = 0x0099; // a set no language has
        c->m_FontId = i == 1 ? 0 : 1;
    }
    // One entry (set 0x99, type 0, names 40 wide at 18), two names.
    const auto table = [](uint32_t size, uint32_t width, uint32_t offset) {
        ByteWriter out;
        out.U32(size);
        out.U32(0);
        out.U8(0x99);
        out.U8(0);
        out.U32(width);
        out.U32(offset);
        std::vector<uint8_t> bytes = out.Take();
        for (const char* name : { "Zero Font", "Gone Font" }) {
            std::vector<uint8_t> field(40, 0);
            std::copy(name, name + std::string(name).size(), field.begin());
            bytes.insert(bytes.end(), field.begin(), field.end());
        }
        auto block = MovableMemory::Allocate(bytes.size(), true);
        std::copy(bytes.begin(), bytes.end(), block->MutableData());
        return block;
    };
    std::vector<std::string> missing;
    source.CollectFonts(table(14, 40, 18).get(), missing);
    char gone[128], zero[128];
    std::snprintf(gone, sizeof gone, "%-40s  -[%d,%d,%d] -{0,0}", "Gone Font", 0x99, 0, 1);
    std::snprintf(zero, sizeof zero, "%-40s  -[%d,%d,%d] -{0,0}", "Zero Font", 0x99, 0, 0);
    EXPECT_EQ(missing, (std::vector<std::string> { gone, zero }));

    struct {
        uint32_t size, width, offset;
    } const damaged[] = { { 14, 40, 0xFFFFFFF0 }, { 14, 0x80000000, 18 }, { 14, 40, 60 },
        { 0xFFFFFFFF, 40, 0x7FFFFFFF }, { 14, 0, 18 } };
    for (const auto& d : damaged) {
        std::vector<std::string> none;
        source.CollectFonts(table(d.size, d.width, d.offset).get(), none);
        EXPECT_TRUE(none.empty()) << d.offset;
    }
}

// The property page is the layout's.
TEST_F(TextClipboard, PropertyPageIsTheLayouts)
{
    EXPECT_EQ(source.GetPropertyPageId(), source.GetLayout()->GetPropertyPageId());
}

// A Ctrl double click in text mode pastes at the caret; with Shift too it pastes nothing (it
// asks for the text editor pane); outside text mode it does nothing.
TEST_F(TextClipboard, CtrlDoubleClickPastes)
{
    struct {
        uint32_t flags;
        uint32_t mode;
        bool pasted;
    } const cases[] = { { MK_CONTROL, SEG_MODE_TEXT, true }, { MK_CONTROL | MK_SHIFT, SEG_MODE_TEXT, false },
        { 0, SEG_MODE_TEXT, false }, { MK_CONTROL, 0, false } };
    for (const auto& c : cases) {
        QGuiApplication::clipboard()->setText("Q");
        CTextSeg into { 0, 0, 0, 300, 50 };
        into.m_editMode = c.mode;
        EXPECT_EQ(into.OnLButtonDblClk(&view, c.flags, 0, 0), c.pasted) << c.flags;
        EXPECT_EQ(Codes(into), c.pasted ? std::vector<uint16_t> { 'Q' } : std::vector<uint16_t> {})
            << c.flags;
    }
    CommandRouter::Instance().RunPosted();
}

} // namespace
