// Reading the attributes of selected characters and writing them back: what is read from where,
// what changes (only what differs, each change with an undo record), the gap items around the
// range, and the text buffer's bound.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "TextFixtures.h"
#include "model/DesignView.h"
#include "platform/MovableMemory.h"
#include "text/Box.h"
#include "text/CharBox.h"
#include "text/Language.h"
#include "text/TextAttr.h"
#include "text/TextAttrSelection.h"
#include "text/TextSeg.h"

namespace {

// The selected blocks of the test's document, and how often the marks were hidden and shown.
class ListSelection : public CTextSelectionSource {
public:
    CSeg* FirstSelected(CViewServices*) override
    {
        for (CSeg* seg : segs)
            if (seg->m_selected)
                return seg;
        return nullptr;
    }
    std::vector<CSeg*> SelectedSegs(CViewServices*) override
    {
        std::vector<CSeg*> selected;
        for (CSeg* seg : segs)
            if (seg->m_selected)
                selected.push_back(seg);
        return selected;
    }
    void HideMarks(CViewServices*) override { ++hidden; }
    void ShowMarks(CViewServices*) override { ++shown; }
    std::vector<CSeg*> segs;
    int hidden = 0, shown = 0;
};

// One item of a text written as a letter: the character's code, '<' a box gap, '=' a line gap.
std::string Items(const CTextSeg& text)
{
    std::string out;
    for (int i = 0; i < text.Boxes().GetSize(); ++i) {
        const CBox* item = text.Boxes()[i];
        if (item->IsCharBox()) {
            const uint16_t code = static_cast<const CCharBox*>(item)->m_Code;
            out += code < 128 ? static_cast<char>(code) : '#';
        } else {
            const auto* ctrl = static_cast<const CCtrlBox*>(item);
            out += ctrl->m_Code == CTRL_CHAR_GAP ? '<' : ctrl->m_Code == CTRL_LINE_GAP ? '=' : '?';
        }
    }
    return out;
}

std::vector<float> Gaps(const CTextSeg& text)
{
    std::vector<float> gaps;
    for (int i = 0; i < text.Boxes().GetSize(); ++i)
        if (text.Boxes()[i]->IsCtrlBox())
            gaps.push_back(static_cast<const CCtrlBox*>(text.Boxes()[i])->GetGap());
    return gaps;
}

std::vector<uint8_t> RecordOf(CTextSeg& text)
{
    MemoryHandle out;
    const uint32_t length = text.WriteRecord(out);
    return out ? std::vector<uint8_t>(out->Data(), out->Data() + length) : std::vector<uint8_t> {};
}

class TextAttrSelectionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_folders.WriteIni("[LANGUAGE0]\nID=0\nNAME=English\n[LANGUAGE1]\nID=134\nNAME=Chinese GB\n");
        m_savedLanguage = g_Language;
        g_Language.LoadFromIni();
        SetTextSelectionSource(&selection);
        SetActiveDesignViewServices(&view);
    }
    void TearDown() override
    {
        SetActiveDesignViewServices(nullptr);
        SetTextSelectionSource(nullptr);
        g_Language = m_savedLanguage;
    }

    // A text of the codes (double-byte ones GB2312, charset 134), 10 by 12 each, after a line
    // gap of 1 and a box gap of 2, laid out and fitted to its characters.
    CTextSeg& AddText(const std::vector<uint16_t>& codes)
    {
        auto text = std::make_unique<CTextSeg>(0, 10, 10, 400, 10);
        CBoxArray& items = text->Boxes();
        auto* line = new CCtrlBox;
        line->m_Code = CTRL_LINE_GAP;
        line->SetGap(1);
        items.Add(line);
        auto* box = new CCtrlBox;
        box->m_Code = CTRL_CHAR_GAP;
        box->SetGap(2);
        items.Add(box);
        for (uint16_t code : codes) {
            auto* item = new CCharBox;
            item->m_Code = code;
            item->m_Flags = code >= 256 ? static_cast<uint16_t>(BOX_DOUBLE_BYTE | 134) : 0;
            item->m_Width = 10;
            item->m_Height = 12;
            items.Add(item);
        }
        text->Relayout(nullptr, 0);
        text->RecalcBounds();
        text->Relayout(nullptr, 0);
        texts.push_back(std::move(text));
        selection.segs.push_back(texts.back().get());
        return *texts.back();
    }
    // The text in editing with the items from..to selected.
    void Edit(CTextSeg& text, int from, int to)
    {
        view.m_editSeg = &text;
        text.m_editMode = SEG_MODE_TEXT;
        text.SelectRange(from, to);
        text.m_dragSelectStart = from;
        text.m_caretIndex = to;
    }
    // Applies inside one undo step; the number of records the step took.
    int ApplyInStep(const CTextAttr& attr, uint32_t what, int* result = nullptr)
    {
        view.GetUndoStack().BeginUndoStep();
        const int r = ApplyTextAttributes(&view, attr, what);
        view.GetUndoStack().EndUndoStep();
        if (result)
            *result = r;
        CUndoStep* step = view.GetUndoStack().GetStep(-1);
        return step ? step->GetSize() : 0;
    }
    void Undo() { view.GetUndoStack().UndoLastStep(&view); }

    ProgramIniFolders m_folders;
    CLanguage m_savedLanguage;
    ListSelection selection;
    CDesignViewServices view;
    std::vector<std::unique_ptr<CTextSeg>> texts;
};

} // namespace

// A selection in the middle of a text: its first character's size, angle and skews, and the
// codes from that character to the end of the text. Without an edited block the first selected
// Text block is read from its start.
TEST_F(TextAttrSelectionTest, ReadingStartsAtTheFirstSelectedCharacter)
{
    CTextSeg& text = AddText({ 'a', 'b', 'c', 'd' });
    auto* c = static_cast<CCharBox*>(text.Boxes()[4]);
    c->m_Width = 7;
    c->m_Height = 9;
    c->m_Angle = 30;
    c->m_SkewX = 5;
    Edit(text, 4, 5);
    CTextAttr attr;
    char buffer[40];
    ASSERT_EQ(GetSelectionTextAttributes(&view, buffer, attr, sizeof buffer), 1);
    EXPECT_STREQ(buffer, "cd");
    EXPECT_FLOAT_EQ(attr.m_Width, 7);
    EXPECT_FLOAT_EQ(attr.m_Height, 9);
    EXPECT_FLOAT_EQ(attr.m_Angle, 30);
    EXPECT_FLOAT_EQ(attr.m_SkewX, 5);
    EXPECT_FLOAT_EQ(attr.m_LineGap, 1);
    EXPECT_FLOAT_EQ(attr.m_CharGap, 2);

    view.m_editSeg = nullptr;
    text.SelectRange(-1, -1);
    for (int i = 0; i < text.Boxes().GetSize(); ++i)
        if (auto* item = dynamic_cast<CCharBox*>(text.Boxes()[i]))
            item->m_Attr = 0;
    CTextAttr none;
    EXPECT_EQ(GetSelectionTextAttributes(&view, buffer, none, sizeof buffer), 0);
    text.m_selected = 1;
    ASSERT_EQ(GetSelectionTextAttributes(&view, buffer, attr, sizeof buffer), 1);
    EXPECT_STREQ(buffer, "abcd");
    EXPECT_FLOAT_EQ(attr.m_Width, 10);
}

// Codes go into the buffer only with room for their bytes and the zero after them: a double-
// byte code at byte 39 of a 40-byte buffer stays out.
TEST_F(TextAttrSelectionTest, CollectedCodesStayInsideTheBuffer)
{
    std::vector<uint16_t> codes { 'x' };
    codes.insert(codes.end(), 30, 0xB0A1);
    CTextSeg& text = AddText(codes);
    Edit(text, 2, 2);
    char guarded[48];
    std::memset(guarded, 0x55, sizeof guarded);
    CTextAttr attr;
    ASSERT_EQ(GetSelectionTextAttributes(&view, guarded, attr, 40), 1);
    EXPECT_EQ(std::strlen(guarded), 39u);
    for (size_t i = 40; i < sizeof guarded; ++i)
        EXPECT_EQ(guarded[i], 0x55) << "byte " << i;
}

// Each attribute is written only when the what-bits name it and the first character differs;
// every changed character gets one record, and undoing the step gives the record bytes back.
TEST_F(TextAttrSelectionTest, OnlyWhatDiffersIsWrittenAndUndone)
{
    struct Case {
        uint32_t what;
        float width, angle, skew;
        std::vector<float> expected; // width, angle, skew X of characters b and c
        int records; // in the step
    };
    const Case cases[] = {
        { TEXT_ATTR_SIZE, 20, 0, 0, { 20, 0, 0 }, 1 + 2 },
        { TEXT_ATTR_ANGLE, 10, 45, 0, { 10, 45, 0 }, 1 + 2 },
        { TEXT_ATTR_SKEW, 10, 0, 15, { 10, 0, 15 }, 1 + 2 },
        // Asked for, but the first character has these values already.
        { TEXT_ATTR_SIZE | TEXT_ATTR_ANGLE | TEXT_ATTR_SKEW, 10.005f, 0, 0, { 10, 0, 0 }, 1 },
        // Different, but not asked for.
        { TEXT_ATTR_FONT, 30, 90, 20, { 10, 0, 0 }, 1 },
    };
    for (const Case& c : cases) {
        CTextSeg& text = AddText({ 'a', 'b', 'c', 'd' });
        Edit(text, 3, 4);
        const std::vector<uint8_t> before = RecordOf(text);
        CTextAttr attr;
        ASSERT_EQ(GetSelectionTextAttributes(&view, nullptr, attr, 0), 1);
        attr.m_Width = c.width;
        attr.m_Height = 12;
        attr.m_Angle = c.angle;
        attr.m_SkewX = c.skew;
        int result = -1;
        EXPECT_EQ(ApplyInStep(attr, c.what, &result), c.records) << c.what;
        EXPECT_EQ(result, 1);
        for (int i : { 3, 4 }) {
            const auto* item = static_cast<const CCharBox*>(text.Boxes()[i]);
            EXPECT_EQ((std::vector<float> { item->m_Width, item->m_Angle, item->m_SkewX }), c.expected)
                << c.what;
        }
        EXPECT_FLOAT_EQ(static_cast<const CCharBox*>(text.Boxes()[2])->m_Width, 10);
        EXPECT_EQ(Items(text), "=<abcd");
        Undo();
        EXPECT_EQ(RecordOf(text), before) << c.what;
    }
}

// A size equal to the first selected character's (within 0.01) leaves every selected size as it
// was, even where another character differs from the first.
TEST_F(TextAttrSelectionTest, AnUnchangedSizeKeepsEachCharactersOwn)
{
    CTextSeg& text = AddText({ 'a', 'b', 'c' });
    static_cast<CCharBox*>(text.Boxes()[4])->m_Width = 25;
    Edit(text, 2, 4);
    CTextAttr attr;
    ASSERT_EQ(GetSelectionTextAttributes(&view, nullptr, attr, 0), 1);
    attr.m_Width += 0.005f;
    ApplyInStep(attr, TEXT_ATTR_SIZE);
    EXPECT_FLOAT_EQ(static_cast<const CCharBox*>(text.Boxes()[2])->m_Width, 10);
    EXPECT_FLOAT_EQ(static_cast<const CCharBox*>(text.Boxes()[4])->m_Width, 25);
}

// A new GB2312 font changes the GB2312 characters of a mixed selection only.
TEST_F(TextAttrSelectionTest, AFontChangesOnlyCharactersOfItsCharacterSet)
{
    CTextSeg& text = AddText({ 0xB0A1, 'a', 0xB0A2, 'b' });
    Edit(text, 2, 5);
    const std::vector<uint8_t> before = RecordOf(text);
    CTextAttr attr;
    ASSERT_EQ(GetSelectionTextAttributes(&view, nullptr, attr, 0), 1);
    attr.m_FontCode = static_cast<uint16_t>(0xF000 | MakeFontCode(134, 1));
    attr.m_FontId[g_Language.GetLanguageIndex(134)] = 7;
    EXPECT_EQ(ApplyInStep(attr, TEXT_ATTR_FONT), 1 + 2);
    for (int i = 2; i < 6; ++i) {
        const auto* item = static_cast<const CCharBox*>(text.Boxes()[i]);
        const bool gb = item->m_Code >= 256;
        EXPECT_EQ(item->m_Flags, gb ? BOX_DOUBLE_BYTE | MakeFontCode(134, 1) : 0) << i;
        EXPECT_EQ(item->m_FontId, gb ? 7 : 0) << i;
    }
    Undo();
    EXPECT_EQ(RecordOf(text), before);
}

// A new line gap for characters 3 to 5: the new gaps stand before the first, the old line gap
// after the last, and no two gap items of one code stand together.
TEST_F(TextAttrSelectionTest, NewGapsStandAroundTheRange)
{
    CTextSeg& text = AddText({ 'a', 'b', 'c', 'd', 'e', 'f', 'g' });
    Edit(text, 4, 6);
    const std::vector<uint8_t> before = RecordOf(text);
    CTextAttr attr;
    ASSERT_EQ(GetSelectionTextAttributes(&view, nullptr, attr, 0), 1);
    attr.m_LineGap = 5;
    ApplyInStep(attr, 0);
    EXPECT_EQ(Items(text), "=<ab<=cde=fg");
    EXPECT_EQ(Gaps(text), (std::vector<float> { 1, 2, 2, 5, 1 }));
    Undo();
    EXPECT_EQ(RecordOf(text), before);

    // Applied again over a range that holds gap items: those inside go.
    attr.m_LineGap = 5;
    ApplyInStep(attr, 0);
    text.SelectRange(2, 11);
    attr.m_LineGap = 3;
    ApplyInStep(attr, 0);
    EXPECT_EQ(Items(text), "<=abcdefg=");
    EXPECT_EQ(Gaps(text), (std::vector<float> { 2, 3, 1 }));
}

// Under a block matrix that scales by 2 the characters keep half the requested size; without an
// edited block every selected Text block changes and the result is 0.
TEST_F(TextAttrSelectionTest, SelectedBlocksTakeSizesInTheirOwnUnits)
{
    CTextSeg& scaled = AddText({ 'a', 'b' });
    scaled.m_matrix = CMatrix(2, 0, 0, 2, 0, 0);
    scaled.m_selected = 1;
    CTextSeg& plain = AddText({ 'c' });
    plain.m_selected = 1;
    CTextSeg& other = AddText({ 'd' });
    CTextAttr attr;
    ASSERT_EQ(GetSelectionTextAttributes(&view, nullptr, attr, 0), 1);
    attr.m_Width = 30;
    attr.m_Height = 40;
    int result = -1;
    ApplyInStep(attr, TEXT_ATTR_SIZE, &result);
    EXPECT_EQ(result, 0);
    for (int i : { 2, 3 }) {
        EXPECT_NEAR(static_cast<const CCharBox*>(scaled.Boxes()[i])->m_Width, 15, 1e-4);
        EXPECT_NEAR(static_cast<const CCharBox*>(scaled.Boxes()[i])->m_Height, 20, 1e-4);
    }
    EXPECT_FLOAT_EQ(static_cast<const CCharBox*>(plain.Boxes()[2])->m_Width, 30);
    EXPECT_FLOAT_EQ(static_cast<const CCharBox*>(other.Boxes()[2])->m_Width, 10);
    EXPECT_EQ(selection.hidden, 1);
    EXPECT_EQ(selection.shown, 1);
}
