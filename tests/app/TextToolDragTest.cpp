// Dragging selected characters with the text tool: within a text, into another text and onto
// the page, moved or copied; one Undo gives the document's records back byte for byte, and the
// older typing steps still undo cleanly afterwards (run under the sanitizers too).

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TextToolFixture.h"
#include "platform/Commands.h"
#include "resources/Resource.h"
#include "text/Language.h"
#include "text/TextAttr.h"

namespace {

// GB2312 codes: the first text's characters count up from here, the second's from kSecond.
constexpr uint16_t kFirst = 0xB0A1;
constexpr uint16_t kSecond = 0xB1A1;
constexpr float kSize = 24;

class TextDragTest : public TextToolTest {
protected:
    void SetUp() override
    {
        m_savedAttr = g_DefaultTextAttr;
        g_DefaultTextAttr = CTextAttr();
        g_DefaultTextAttr.m_Width = kSize;
        g_DefaultTextAttr.m_Height = kSize;
        TextToolTest::SetUp();
        // Room for every step the cases make, so that all of them undo.
        view.GetUndoStack().SetStepLimit(100);
    }
    void TearDown() override
    {
        TextToolTest::TearDown();
        g_DefaultTextAttr = m_savedAttr;
    }

    // A new text at the page point, its characters typed one step each as the view types them
    // (whole double-byte codes), then laid out.
    CTextSeg* TypeText(float x, float y, uint16_t first, int count)
    {
        Click(Pixel(x, y));
        auto* text = dynamic_cast<CTextSeg*>(view.m_editSeg);
        if (!text)
            return nullptr;
        view.m_keyboardCharset = 134;
        for (int i = 0; i < count; ++i) {
            view.GetUndoStack().BeginUndoStep();
            text->OnEditChar(&view, static_cast<uint16_t>(first + i), 0);
            view.GetUndoStack().EndUndoStep();
        }
        for (int i = 0; i < kRelayoutTicks; ++i)
            timers.Tick();
        return text;
    }
    // The character's index in the text counting characters only.
    static int ItemIndex(CTextSeg* text, int character)
    {
        for (int i = 0; i < text->Boxes().GetSize(); ++i) {
            if (text->Boxes()[i]->IsCharBox() && character-- == 0)
                return i;
        }
        return -1;
    }
    static const CFloatRect& BoxOf(CTextSeg* text, int character)
    {
        return static_cast<const CCharBox*>(text->Boxes()[ItemIndex(text, character)])->m_Box;
    }
    // A pixel inside the character, at a fraction of its width from its left side.
    QPoint At(CTextSeg* text, int character, float along = 0.5f)
    {
        const CFloatRect& box = BoxOf(text, character);
        return Pixel(box.left + (box.right - box.left) * along, (box.top + box.bottom) / 2);
    }
    // Codes relative to the base, one per character.
    static std::vector<int> Codes(const CTextSeg* text, uint16_t base)
    {
        std::vector<int> codes;
        for (int i = 0; text && i < text->Boxes().GetSize(); ++i) {
            if (text->Boxes()[i]->IsCharBox())
                codes.push_back(static_cast<const CCharBox*>(text->Boxes()[i])->m_Code - base);
        }
        return codes;
    }
    // Selects characters a..b of the text with the mouse, as a user does.
    void SelectChars(CTextSeg* text, int a, int b)
    {
        Press(At(text, a, 0.3f));
        Move(At(text, b, 0.7f));
        Release(At(text, b, 0.7f));
    }
    void Drag(QPoint from, QPoint to, Qt::KeyboardModifiers keys = {})
    {
        Press(from);
        Move(to);
        Release(to, keys);
    }
    bool Holds(CSeg* seg)
    {
        for (int i = 0; i < Count(); ++i) {
            if (document.GetSegAt(i) == seg)
                return true;
        }
        return false;
    }
    // Undoes every step, checking that the document ends empty.
    void UndoAll()
    {
        while (view.GetUndoStack().GetSize() > 0)
            Undo();
        EXPECT_EQ(Count(), 0);
    }

    ManualViewTimers timers;
    CTextAttr m_savedAttr;
};

// Two texts, their characters dragged within the first, into the second or onto empty page
// space, moved or copied: each result, and one Undo back to the document's exact records.
TEST_F(TextDragTest, DroppedCharactersLandAndOneUndoGivesTheRecordsBack)
{
    enum class Drop { SameText, OtherText, EmptySpace };
    struct Case {
        const char* what;
        Drop drop;
        bool copy;
        std::vector<int> first; // after the drop, from kFirst
        std::vector<int> second; // after the drop, from kSecond (a drop onto the page: the new text)
    };
    const int B = 1, C = 2, D = 3, E = 4;
    const int b = static_cast<int>(kFirst - kSecond) + 1; // the first text's codes from kSecond
    const Case cases[] = {
        { "move before E of the same text", Drop::SameText, false, { 0, D, B, C, E }, { 0, 1, 2 } },
        { "copy before E of the same text", Drop::SameText, true, { 0, B, C, D, B, C, E }, { 0, 1, 2 } },
        { "move into the other text", Drop::OtherText, false, { 0, D, E }, { 0, b, b + 1, 1, 2 } },
        { "copy into the other text", Drop::OtherText, true, { 0, B, C, D, E }, { 0, b, b + 1, 1, 2 } },
        { "move onto the page", Drop::EmptySpace, false, { 0, D, E }, { b, b + 1 } },
        { "copy onto the page", Drop::EmptySpace, true, { 0, B, C, D, E }, { b, b + 1 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CTextSeg* first = TypeText(20, 100, kFirst, 5);
        CTextSeg* second = TypeText(20, 300, kSecond, 3);
        ASSERT_TRUE(first && second);
        SelectChars(first, B, C);
        ASSERT_EQ(view.m_editSeg, first);
        ASSERT_EQ(first->m_selectedCount, 2);
        const std::vector<uint8_t> before = Records();
        const int steps = view.GetUndoStack().GetSize();

        QPoint to;
        switch (c.drop) {
        case Drop::SameText: to = At(first, E, 0.2f); break;
        case Drop::OtherText: to = At(second, 1, 0.2f); break;
        case Drop::EmptySpace: to = Pixel(200, 600); break;
        }
        Drag(At(first, B), to, c.copy ? Qt::ControlModifier : Qt::KeyboardModifiers {});
        EXPECT_EQ(view.m_currentTool, ID_TOOL_TEXT);
        EXPECT_EQ(view.m_dropTargetSeg, nullptr);
        EXPECT_EQ(Codes(first, kFirst), c.first);
        CTextSeg* receiver
            = c.drop == Drop::EmptySpace ? dynamic_cast<CTextSeg*>(document.GetSegAt(Count() - 1)) : second;
        ASSERT_NE(receiver, nullptr);
        if (c.drop != Drop::SameText)
            EXPECT_EQ(Codes(receiver, kSecond), c.second);
        EXPECT_EQ(view.m_editSeg, c.drop == Drop::SameText ? first : receiver);
        EXPECT_EQ(Count(), c.drop == Drop::EmptySpace ? 3 : 2);
        EXPECT_EQ(view.GetUndoStack().GetSize(), steps + 1) << "one step";

        Undo();
        EXPECT_EQ(Records(), before);
        EXPECT_EQ(Codes(first, kFirst), (std::vector<int> { 0, B, C, D, E }));
        EXPECT_EQ(view.m_editSeg, first) << "in editing again, as before the drag";
        UndoAll();
        document.GetSegArray().DeleteAll();
    }
}

// Every character of a text dragged into another: the emptied text leaves the document in the
// drag's step. Undo brings it back with its characters, and the typing steps before it still
// undo: the insert records of the moved characters find them in their own text again.
TEST_F(TextDragTest, EmptiedTextComesBackAndOlderTypingStillUndoes)
{
    CTextSeg* first = TypeText(20, 100, kFirst, 2);
    CTextSeg* second = TypeText(20, 300, kSecond, 3);
    ASSERT_TRUE(first && second);
    const std::vector<uint8_t> typed = Records();
    const int typedSteps = view.GetUndoStack().GetSize();
    SelectChars(first, 0, 1);
    const std::vector<uint8_t> before = Records();

    Drag(At(first, 0), At(second, 2, 0.8f));
    ASSERT_EQ(Count(), 1);
    EXPECT_FALSE(Holds(first));
    const int b = static_cast<int>(kFirst - kSecond);
    EXPECT_EQ(Codes(second, kSecond), (std::vector<int> { 0, 1, 2, b, b + 1 }));
    // More typing in the receiving text, undone first.
    view.GetUndoStack().BeginUndoStep();
    second->OnEditChar(&view, kSecond + 9, 0);
    view.GetUndoStack().EndUndoStep();
    Undo();
    EXPECT_EQ(Codes(second, kSecond), (std::vector<int> { 0, 1, 2, b, b + 1 }));

    Undo();
    ASSERT_EQ(Count(), 2);
    EXPECT_TRUE(Holds(first));
    EXPECT_EQ(Records(), before);
    // Back to before the selection, then the second text's three characters.
    while (view.GetUndoStack().GetSize() > typedSteps)
        Undo();
    EXPECT_EQ(Records(), typed);
    for (int i = 0; i < 3; ++i)
        Undo();
    EXPECT_EQ(Codes(second, kSecond), std::vector<int> {});
    EXPECT_EQ(Codes(first, kFirst), (std::vector<int> { 0, 1 }));
    UndoAll();
}

// Undo of a typed character in the program: the view ends the editing first, which fits the
// text's frame and layout box to its characters; the step used to leave them fitted to the
// character it took away.
TEST_F(TextDragTest, UndoOfTypingGivesTheRecordsBack)
{
    CTextSeg* text = TypeText(20, 100, kFirst, 1);
    ASSERT_NE(text, nullptr);
    const std::vector<uint8_t> one = Records();
    view.GetUndoStack().BeginUndoStep();
    text->OnEditChar(&view, kFirst + 1, 0);
    view.GetUndoStack().EndUndoStep();
    for (int i = 0; i < kRelayoutTicks; ++i)
        timers.Tick();
    ASSERT_NE(Records(), one);
    Undo();
    EXPECT_EQ(Records(), one);
}

// A drag released on the selection itself moves nothing: the caret stands at the character and
// the selection is gone; no step is left.
TEST_F(TextDragTest, ReleaseOnTheSelectionMovesNothing)
{
    CTextSeg* first = TypeText(20, 100, kFirst, 4);
    ASSERT_NE(first, nullptr);
    SelectChars(first, 1, 2);
    const std::vector<uint8_t> selected = Records();
    const int steps = view.GetUndoStack().GetSize();
    Drag(At(first, 1, 0.4f), At(first, 2, 0.4f));
    EXPECT_EQ(Codes(first, kFirst), (std::vector<int> { 0, 1, 2, 3 }));
    EXPECT_EQ(view.m_currentTool, ID_TOOL_TEXT);
    EXPECT_EQ(view.m_editSeg, first);
    EXPECT_EQ(first->m_caretIndex, ItemIndex(first, 2));
    int none = -1;
    EXPECT_EQ(first->GetFirstSelectedBox(none), nullptr);
    EXPECT_EQ(view.GetUndoStack().GetSize(), steps);
    EXPECT_NE(Records(), selected) << "the selection bits are gone";
}

// With Shift held at the drop the dropped characters take the size of the character at the drop
// caret.
TEST_F(TextDragTest, ShiftDropTakesTheSizeAtTheCaret)
{
    CTextSeg* first = TypeText(20, 100, kFirst, 3);
    g_DefaultTextAttr.m_Width = g_DefaultTextAttr.m_Height = 40;
    CTextSeg* second = TypeText(20, 300, kSecond, 2);
    ASSERT_TRUE(first && second);
    SelectChars(first, 0, 0);
    Drag(At(first, 0), At(second, 1, 0.2f), Qt::ShiftModifier);
    ASSERT_EQ(Codes(second, kSecond).size(), 3u);
    const auto* dropped = static_cast<const CCharBox*>(second->Boxes()[ItemIndex(second, 1)]);
    EXPECT_EQ(dropped->m_Code, kFirst);
    EXPECT_FLOAT_EQ(dropped->m_Width, 40);
    EXPECT_FLOAT_EQ(dropped->m_Height, 40);
}

// The release of a click on a character puts its measured size and its language into the status
// bar; a turned and scaled text measures on the page.
TEST_F(TextDragTest, ClickOnACharacterReportsItsSizeAndLanguage)
{
    const CLanguage savedLanguages = g_Language;
    SettingsFolders::WriteText(m_folders.Home() + "QUORVINX.INI",
        "[LANGUAGE0]\nID=0\nNAME=English\n"
        "[LANGUAGE1]\nID=134\nNAME=Chinese GB\n");
    g_Language.LoadFromIni();
    struct Report {
        float size[2] = { -1, -1 };
        std::string language;
    } report;
    CommandSink previous = SetMainWindowCommandSink([&](int id, const void* param) {
        if (id == ID_STATUS_MEASURE) {
            const auto* p = static_cast<const float*>(param);
            report.size[0] = p[0];
            report.size[1] = p[1];
        } else if (id == ID_STATUS_TEXT) {
            report.language = static_cast<const char*>(param);
        }
    });
    CTextSeg* text = TypeText(20, 100, kFirst, 2);
    ASSERT_NE(text, nullptr);
    // The plain text's read-out is the inked part of the character's cell (the whole cell when
    // no font has the glyph); the others are that read-out through their matrices.
    const struct {
        const char* what;
        CMatrix matrix;
        float width, height; // times the plain read-out
    } cases[] = {
        { "plain", CMatrix(), 1, 1 },
        { "scaled", CMatrix(2, 0, 0, 0.5f, 0, 0), 2, 0.5f },
        { "turned", CMatrix(0, 1, -1, 0, 200, 0), 1, 1 },
    };
    float plain[2] = { 0, 0 };
    for (const auto& c : cases) {
        text->m_matrix = c.matrix;
        text->RecalcBounds();
        const CFloatRect& box = BoxOf(text, 1);
        FloatPoint centre { (box.left + box.right) / 2, (box.top + box.bottom) / 2 };
        c.matrix.TransformPoint(centre);
        report = Report {};
        Click(Pixel(centre.x, centre.y));
        ASSERT_EQ(view.m_editSeg, text) << c.what;
        if (c.matrix.IsIdentity()) {
            plain[0] = report.size[0];
            plain[1] = report.size[1];
            EXPECT_GT(plain[0], kSize / 4) << c.what;
            EXPECT_LE(plain[0], kSize) << c.what;
            EXPECT_GT(plain[1], kSize / 4) << c.what;
            EXPECT_LE(plain[1], kSize) << c.what;
        }
        EXPECT_NEAR(report.size[0], c.width * plain[0], 1e-3) << c.what;
        EXPECT_NEAR(report.size[1], c.height * plain[1], 1e-3) << c.what;
        EXPECT_EQ(report.language, "Chinese GB") << c.what;
    }
    SetMainWindowCommandSink(previous);
    g_Language = savedLanguages;
}

} // namespace
