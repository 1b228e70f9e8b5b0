// The design view's text commands driven through the command route of the started program:
// size modes and half-width punctuation of the selected characters, indenting, the straight
// directions, arc, arch and path layouts, and fill line, each one undo step that Undo takes back
// to the same record bytes.

#include <gtest/gtest.h>

#include <QAction>
#include <QLocale>
#include <QMenu>
#include <QMenuBar>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "StartedProgram.h"
#include "app/QUORVINXView.h"
#include "model/GlyphSeg.h"
#include "model/OutlinePath.h"
#include "model/SegArray.h"
#include "platform/CommandUi.h"
#include "resources/CommandIds.h"
#include "resources/Menus.h"
#include "text/ArcLayout.h"
#include "text/Box.h"
#include "text/CharBox.h"
#include "text/PathLayout.h"
#include "text/StraightLayout.h"
#include "text/TextAttr.h"
#include "text/TextSeg.h"
#include "text/VaultLayout.h"

namespace {

// Items as letters: characters by their code, '[' and ']' the indent items, '=' a line gap.
std::string Items(const CTextSeg& text)
{
    std::string out;
    for (int i = 0; i < text.Boxes().GetSize(); ++i) {
        const CBox* item = text.Boxes()[i];
        if (item->IsCharBox()) {
            out += static_cast<char>(static_cast<const CCharBox*>(item)->m_Code);
            continue;
        }
        const uint16_t code = static_cast<const CCtrlBox*>(item)->m_Code;
        out += code == CTRL_INDENT_START ? '['
            : code == CTRL_INDENT_END    ? ']'
            : code == CTRL_LINE_GAP      ? '='
                                         : '?';
    }
    return out;
}

// A straight layout that counts its own deletions.
class CountedLayout : public CStraightLayout {
public:
    using CStraightLayout::CStraightLayout;
    ~CountedLayout() override { ++deleted; }
    static inline int deleted = 0;
};

class TextCommandsProgram : public StartedProgram {
protected:
    void SetUp() override
    {
        StartedProgram::SetUp();
        view = Frame()->GetActiveView();
        ASSERT_NE(view, nullptr);
        m_savedDefaults = g_DefaultTextAttr;
    }
    void TearDown() override
    {
        g_DefaultTextAttr = m_savedDefaults;
        StartedProgram::TearDown();
    }

    // A text of the pattern (see Items) in the document, laid out and settled, nothing recorded.
    CTextSeg* AddText(const std::string& pattern, float x = 20, float y = 60)
    {
        auto* text = new CTextSeg(0, x, y, x + 150, y);
        for (char c : pattern) {
            if (c == '[' || c == ']' || c == '=') {
                auto* ctrl = new CCtrlBox;
                ctrl->m_Code = c == '[' ? CTRL_INDENT_START : c == ']' ? CTRL_INDENT_END : CTRL_LINE_GAP;
                if (c == '=')
                    ctrl->SetGap(1);
                text->Boxes().Add(ctrl);
            } else {
                text->Boxes().Add(new CCharBox(static_cast<uint16_t>(c), g_DefaultTextAttr));
            }
        }
        view->GetDocument()->AddSeg(text);
        text->Relayout(view, 0);
        text->RecalcBounds();
        text->Relayout(view, 0);
        view->GetUndoStack().RemoveAll();
        return text;
    }
    // The text in editing with the items from..to selected.
    void Edit(CTextSeg* text, int from, int to)
    {
        view->m_editSeg = text;
        text->m_editMode = SEG_MODE_TEXT;
        text->SelectRange(from, to);
        text->m_dragSelectStart = from;
        text->m_caretIndex = to;
        text->m_caretSide = 0;
    }
    void Select(CSeg* seg)
    {
        seg->m_selected = 1;
        view->m_segTracker.Recalc(nullptr);
    }
    std::vector<uint8_t> Records()
    {
        std::vector<uint8_t> bytes;
        view->GetDocument()->GetSegArray().AppendToBuffer(bytes);
        return bytes;
    }
    // The records without the characters' selected bits: Undo ends text editing, and with it
    // the selection.
    std::vector<uint8_t> UnselectedRecords()
    {
        std::vector<std::pair<CCharBox*, uint16_t>> kept;
        for (CSeg* seg : view->GetDocument()->GetSegArray()) {
            auto* text = dynamic_cast<CTextSeg*>(seg);
            for (int i = 0; text && i < text->Boxes().GetSize(); ++i) {
                if (auto* item = dynamic_cast<CCharBox*>(text->Boxes()[i])) {
                    kept.emplace_back(item, item->m_Attr);
                    item->m_Attr = static_cast<uint16_t>(item->m_Attr & ~CHAR_SELECTED);
                }
            }
        }
        std::vector<uint8_t> bytes = Records();
        for (auto& [item, attr] : kept)
            item->m_Attr = attr;
        return bytes;
    }
    int Steps() { return view->GetUndoStack().GetSize(); }
    void Undo()
    {
        view->OnEditUndo();
        CommandRouter::Instance().RunPosted();
    }
    static bool Run(int id)
    {
        const bool done = Execute(id);
        CommandRouter::Instance().RunPosted();
        return done;
    }

    CQUORVINXView* view = nullptr;
    CTextAttr m_savedDefaults;
};

// Where two record lists first differ (their size when one is the start of the other).
size_t FirstDifference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b)
{
    size_t i = 0;
    while (i < a.size() && i < b.size() && a[i] == b[i])
        ++i;
    return i;
}

uint16_t Fit(const CTextSeg& text, int index)
{
    return static_cast<const CCharBox*>(text.Boxes()[index])->m_Attr & CHAR_FIT_MASK;
}

} // namespace

// The size-mode commands set the mode of the edited text's selected characters and of new
// characters; on selected blocks every character changes and the default stays; with no text
// only the default changes. The update handlers mark the first character's mode.
TEST_F(TextCommandsProgram, SizeModesOfSelectedCharactersAndTheDefault)
{
    const struct {
        int id;
        uint16_t mode;
    } cases[] = { { ID_NORMAL_FONT_SIZE, 0 }, { ID_RELATIVE_FONT_SIZE, 1 }, { ID_ABSOLUTE_FONT_SIZE, 2 } };
    for (const auto& c : cases) {
        g_DefaultTextAttr.m_AttrWord = 3;
        CTextSeg* text = AddText("ABCDE");
        for (int i = 0; i < 5; ++i)
            static_cast<CCharBox*>(text->Boxes()[i])->m_Attr = 3;
        Edit(text, 1, 3);
        const std::vector<uint8_t> before = UnselectedRecords();
        ASSERT_TRUE(Run(c.id));
        EXPECT_EQ((std::vector<uint16_t> { Fit(*text, 0), Fit(*text, 1), Fit(*text, 3), Fit(*text, 4) }),
            (std::vector<uint16_t> { 3, c.mode, c.mode, 3 }));
        EXPECT_EQ(g_DefaultTextAttr.m_AttrWord & 3, c.mode);
        EXPECT_EQ(Steps(), 1);
        Undo();
        EXPECT_EQ(FirstDifference(UnselectedRecords(), before), before.size()) << c.id;
        view->m_editSeg = nullptr;
        text->m_editMode = 0;

        // A selected block: all its characters, the default kept.
        g_DefaultTextAttr.m_AttrWord = 3;
        Select(text);
        ASSERT_TRUE(Run(c.id));
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(Fit(*text, i), c.mode) << c.id;
        EXPECT_EQ(g_DefaultTextAttr.m_AttrWord & 3, 3);
        EXPECT_EQ(CommandRouter::Instance().Update(c.id).m_nCheck, 1);
        view->GetDocument()->RemoveSeg(text);
        delete text;
        view->GetUndoStack().RemoveAll();
        view->m_segTracker.Recalc(nullptr);

        // No text: the default only.
        ASSERT_TRUE(Run(c.id));
        EXPECT_EQ(g_DefaultTextAttr.m_AttrWord & 3, c.mode);
        EXPECT_EQ(CommandRouter::Instance().Update(c.id).m_nCheck, 1);
    }
}

// The half-width switch turns bit 0x4 of the selected characters the other way from the first
// character's, in one undo step; without any text it toggles the default.
TEST_F(TextCommandsProgram, HalfWidthSwitchFollowsTheFirstCharacter)
{
    CTextSeg* text = AddText("ABCD");
    Edit(text, 1, 2);
    const std::vector<uint8_t> before = UnselectedRecords();
    const uint16_t defaults = g_DefaultTextAttr.m_AttrWord;
    ASSERT_TRUE(Run(ID_TOGGLE_SIZE_FLAG));
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ((static_cast<CCharBox*>(text->Boxes()[i])->m_Attr & CHAR_COMPRESS_PUNCTUATION) != 0,
            i == 1 || i == 2)
            << i;
    EXPECT_EQ(g_DefaultTextAttr.m_AttrWord, defaults);
    EXPECT_EQ(Steps(), 1);
    Undo();
    EXPECT_EQ(FirstDifference(UnselectedRecords(), before), before.size());

    view->m_editSeg = nullptr;
    view->GetDocument()->RemoveSeg(text);
    delete text;
    view->GetUndoStack().RemoveAll();
    ASSERT_TRUE(Run(ID_TOGGLE_SIZE_FLAG));
    EXPECT_EQ(g_DefaultTextAttr.m_AttrWord, defaults ^ TA_COMPRESS_PUNCTUATION);
    EXPECT_EQ(Steps(), 0);
}

// The program under a Chinese locale: document windows carry the Chinese copy of the menu.
class ChineseMenuProgram : public TextCommandsProgram {
protected:
    void SetUp() override
    {
        QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
        TextCommandsProgram::SetUp();
    }
    void TearDown() override
    {
        TextCommandsProgram::TearDown();
        QLocale::setDefault(m_savedLocale);
    }
    static QMenu* SettingsPopup()
    {
        return Frame()->menuBar()->findChild<QMenu*>(QString::fromUtf8(kSettingsPopupName));
    }

    QLocale m_savedLocale;
};

// Only the Chinese menu has the half-width switch, in its settings popup; chosen there it
// turns the bit of the edited text's selected characters.
TEST_F(ChineseMenuProgram, HalfWidthSwitchIsOnTheChineseSettingsMenu)
{
    QMenu* settings = SettingsPopup();
    ASSERT_NE(settings, nullptr);
    QAction* item = nullptr;
    for (QAction* action : settings->actions())
        if (action->data().toInt() == ID_TOGGLE_SIZE_FLAG)
            item = action;
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->text(), QStringLiteral("半角标点(&W)"));

    CTextSeg* text = AddText("ABCD");
    Edit(text, 0, 1);
    UpdateCommandUi(Frame());
    ASSERT_TRUE(item->isEnabled());
    EXPECT_FALSE(item->isChecked());
    item->trigger();
    CommandRouter::Instance().RunPosted();
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ((static_cast<CCharBox*>(text->Boxes()[i])->m_Attr & CHAR_COMPRESS_PUNCTUATION) != 0, i < 2)
            << i;
    EXPECT_EQ(Steps(), 1);
    UpdateCommandUi(Frame());
    EXPECT_TRUE(item->isChecked());

    // The French and English menu of the Western locales has no such item.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    ASSERT_TRUE(Run(ID_FILE_NEW));
    EXPECT_EQ(FindCommandAction(Frame()->menuBar(), ID_TOGGLE_SIZE_FLAG), nullptr);
    EXPECT_NE(FindCommandAction(Frame()->menuBar(), ID_NORMAL_FONT_SIZE), nullptr);
}

// Indent encloses the selection in one level after dropping the pairs it touches; nested pairs
// are matched at every depth, and a pair holding a non-empty pair is not empty.
TEST_F(TextCommandsProgram, IndentEnclosesTheSelection)
{
    const struct {
        const char* pattern;
        int from, to;
        const char* expected;
    } cases[] = {
        { "ABCDEFG", 2, 4, "AB[CDE]FG" },
        { "ABC", 1, 1, "A[B]C" },
        // A start item in the selection goes with its partner three levels on.
        { "[A[[B]C]D]E", 1, 1, "[[A]BCD]E" },
        // An end item in the selection goes with its partner before a nested pair.
        { "[A[B]C]D", 5, 7, "AB[CD]" },
        // The outer pair holds a character inside its inner pair: it stays.
        { "[[A]]B", 5, 5, "[[A]][B]" },
    };
    for (const auto& c : cases) {
        CTextSeg* text = AddText(c.pattern);
        Edit(text, c.from, c.to);
        const std::vector<uint8_t> before = UnselectedRecords();
        ASSERT_TRUE(Run(ID_INDENT));
        EXPECT_EQ(Items(*text), c.expected) << c.pattern;
        EXPECT_EQ(Steps(), 1);
        Undo();
        EXPECT_EQ(Items(*text), c.pattern);
        EXPECT_EQ(FirstDifference(UnselectedRecords(), before), before.size()) << c.pattern;
        view->m_editSeg = nullptr;
        view->GetDocument()->RemoveSeg(text);
        delete text;
    }
}

// UnIndent removes the indent items of the selection (the ones standing right before it too)
// with their partners, or of whole selected blocks, and keeps other control items.
TEST_F(TextCommandsProgram, UnIndentRemovesIndentPairsOnly)
{
    const struct {
        const char* pattern;
        int from, to; // -1: the block selected, not edited
        const char* expected;
    } cases[] = {
        { "AB[CDE]FG", 3, 5, "ABCDEFG" },
        { "[A[B]C]D", 1, 5, "ABCD" },
        { "[A=B]C", -1, -1, "A=BC" },
        { "[[A]B]C[D]", -1, -1, "ABCD" },
    };
    for (const auto& c : cases) {
        CTextSeg* text = AddText(c.pattern);
        if (c.from >= 0)
            Edit(text, c.from, c.to);
        else
            Select(text);
        const std::vector<uint8_t> before = UnselectedRecords();
        ASSERT_TRUE(Run(ID_UNINDENT));
        EXPECT_EQ(Items(*text), c.expected) << c.pattern;
        EXPECT_EQ(Steps(), 1);
        Undo();
        EXPECT_EQ(FirstDifference(UnselectedRecords(), before), before.size()) << c.pattern;
        view->m_editSeg = nullptr;
        view->GetDocument()->RemoveSeg(text);
        delete text;
    }
}

// Each layout command installs its layout in one undo step; a chain of switches through every
// layout is taken back step by step to the first record bytes.
TEST_F(TextCommandsProgram, LayoutSwitchesAreUndoneToTheSameBytes)
{
    CTextSeg* text = AddText("ABCDEF");
    Select(text);
    const std::vector<uint8_t> start = Records();
    const struct {
        int id;
        int code;
    } chain[] = { { ID_RIGHT_TO_LEFT, 1 }, { ID_TOP_DOWN, 2 }, { ID_TOP_DOWN2, 3 }, { ID_ARC_TEXT, 18 },
        { ID_VAULT_TEXT, 17 }, { ID_LEFT_TO_RIGHT, 0 }, { ID_ARC_TEXT, 18 }, { ID_TOP_DOWN, 2 } };
    const auto layoutRecord = [text] {
        MemoryHandle out;
        const uint32_t length = text->GetLayout()->WriteRecord(out);
        return out ? std::vector<uint8_t>(out->Data(), out->Data() + length) : std::vector<uint8_t> {};
    };
    std::vector<std::vector<uint8_t>> seen, seenLayouts;
    for (const auto& step : chain) {
        seen.push_back(Records());
        seenLayouts.push_back(layoutRecord());
        // The command of the layout in force is disabled.
        EXPECT_FALSE(
            CommandRouter::Instance().Update(step.id).m_bEnabled && text->GetLayoutCode() == step.code);
        ASSERT_TRUE(Run(step.id)) << step.id;
        EXPECT_EQ(text->GetLayoutCode(), step.code);
        EXPECT_EQ(text->GetLayout()->GetBoxArray(), &text->Boxes());
        EXPECT_EQ(text->GetLayout()->GetMatrix(), &text->m_matrix);
        const std::vector<uint8_t> layout = layoutRecord();
        ASSERT_GE(layout.size(), kLayoutRecordHead);
        EXPECT_EQ(layout[5], step.code);
    }
    EXPECT_EQ(Steps(), static_cast<int>(std::size(chain)));
    EXPECT_TRUE(dynamic_cast<CStraightLayout*>(text->GetLayout()));
    // Undo gives each layout back as it was, and with it the whole record, the characters'
    // places under the curved layouts included.
    for (size_t i = std::size(chain); i-- > 0;) {
        Undo();
        EXPECT_EQ(layoutRecord(), seenLayouts[i]) << "undo of " << chain[i].id;
        EXPECT_EQ(FirstDifference(Records(), seen[i]), seen[i].size()) << "undo of " << chain[i].id;
    }
    EXPECT_EQ(Records(), start);
    EXPECT_FALSE(Run(ID_LEFT_TO_RIGHT));
    EXPECT_EQ(Steps(), 0);
}

// The box a straight layout gets (its lines then set its height): turned from another straight
// direction, else the text frame (from the arc, the arch and the path alike: the text stays
// where it is).
TEST_F(TextCommandsProgram, AStraightLayoutTakesTheOldPlace)
{
    CTextSeg* text = AddText("ABC");
    Select(text);
    text->SetLayout(std::make_unique<CStraightLayout>(10, 20, 50, 120, &text->m_matrix, &text->Boxes()));
    text->GetLayout()->SetCode(LAYOUT_TOP_DOWN);
    ASSERT_TRUE(Run(ID_LEFT_TO_RIGHT));
    const CFloatRect turned = dynamic_cast<CStraightLayout&>(*text->GetLayout()).GetBox();
    EXPECT_EQ(
        (std::vector<float> { turned.left, turned.top, turned.right }), (std::vector<float> { 10, 20, 110 }));

    for (int id : { ID_ARC_TEXT, ID_VAULT_TEXT }) {
        ASSERT_TRUE(Run(id));
        text->m_textFrame = CFloatRect(30, 40, 170, 90);
        ASSERT_TRUE(Run(ID_LEFT_TO_RIGHT));
        const CFloatRect box = dynamic_cast<CStraightLayout&>(*text->GetLayout()).GetBox();
        EXPECT_EQ((std::vector<float> { box.left, box.top, box.right }), (std::vector<float> { 30, 40, 170 }))
            << id;
    }

    auto* glyph = new CGlyphSeg;
    glyph->AddPoint(0, 0, OF_MOVE);
    glyph->AddPoint(100, 0, OF_ONCURVE);
    glyph->AddEnd();
    view->GetDocument()->AddSeg(glyph);
    Select(glyph);
    ASSERT_TRUE(Run(ID_LINE_TEXT));
    ASSERT_EQ(text->GetLayoutCode(), LAYOUT_PATH);
    text->m_textFrame = CFloatRect(35, 45, 175, 95);
    ASSERT_TRUE(Run(ID_LEFT_TO_RIGHT));
    const CFloatRect box = dynamic_cast<CStraightLayout&>(*text->GetLayout()).GetBox();
    EXPECT_EQ((std::vector<float> { box.left, box.top, box.right }), (std::vector<float> { 35, 45, 175 }));
}

// Arc on a text without any extent would set it on a circle of radius 0: refused, no undo step.
// A frame of zero height gives an arc all the same.
TEST_F(TextCommandsProgram, ArcNeedsATextWithExtent)
{
    auto* empty = new CTextSeg(0, 50, 50, 50, 50);
    view->GetDocument()->AddSeg(empty);
    Select(empty);
    Run(ID_ARC_TEXT);
    EXPECT_EQ(empty->GetLayoutCode(), 0);
    EXPECT_EQ(Steps(), 0);

    empty->m_selected = 0;
    CTextSeg* line = AddText("AB");
    line->m_textFrame = CFloatRect(20, 60, 80, 60);
    Select(line);
    ASSERT_TRUE(Run(ID_ARC_TEXT));
    EXPECT_EQ(line->GetLayoutCode(), LAYOUT_ARC);
    EXPECT_EQ(Steps(), 1);
}

// With undo not recording, the layout a command replaces has no owner left and is freed; while
// recording, the undo record keeps it until the step goes.
TEST_F(TextCommandsProgram, TheReplacedLayoutIsFreedWhenNothingRecords)
{
    CTextSeg* text = AddText("AB");
    Select(text);
    for (bool recording : { false, true }) {
        text->SetLayout(std::make_unique<CountedLayout>(20, 60, 170, 60, &text->m_matrix, &text->Boxes()));
        CountedLayout::deleted = 0;
        if (!recording)
            view->GetUndoStack().DisableRecord();
        ASSERT_TRUE(Run(ID_RIGHT_TO_LEFT));
        view->GetUndoStack().EnableRecord();
        EXPECT_EQ(CountedLayout::deleted, recording ? 0 : 1);
        view->GetUndoStack().RemoveAll();
        EXPECT_EQ(CountedLayout::deleted, 1);
    }
}

// Fill line and unfill line set and clear the layout's fill bit in one step each; both do
// nothing to a text in the arc layout.
TEST_F(TextCommandsProgram, FillLineSetsTheLayoutsFillBit)
{
    CTextSeg* text = AddText("ABCD");
    Select(text);
    const std::vector<uint8_t> before = Records();
    ASSERT_TRUE(Run(ID_FILL_LINE));
    EXPECT_EQ(text->GetLayout()->GetFlags() & LAYOUT_FILL, LAYOUT_FILL);
    ASSERT_TRUE(Run(ID_UNFILL_LINE));
    EXPECT_EQ(text->GetLayout()->GetFlags() & LAYOUT_FILL, 0);
    EXPECT_EQ(Steps(), 2);
    Undo();
    EXPECT_EQ(text->GetLayout()->GetFlags() & LAYOUT_FILL, LAYOUT_FILL);
    Undo();
    EXPECT_EQ(Records(), before);

    ASSERT_TRUE(Run(ID_ARC_TEXT));
    const uint16_t flags = text->GetLayout()->GetFlags();
    Run(ID_UNFILL_LINE);
    Run(ID_FILL_LINE);
    EXPECT_EQ(text->GetLayout()->GetFlags(), flags);
    EXPECT_EQ(Steps(), 1);
    EXPECT_FALSE(CommandRouter::Instance().Update(ID_ARC_TEXT).m_bEnabled);
}

// Text along a path: the first selected Glyph block leaves the document for the layout, in the
// text's own coordinates and no longer filled; Undo gives both back as they were.
TEST_F(TextCommandsProgram, LineTextTakesTheSelectedGlyphAsThePath)
{
    CTextSeg* text = AddText("ABC");
    text->m_matrix = CMatrix(2, 0, 0, 2, 0, 0);
    text->Relayout(view, 0);
    text->RecalcBounds();
    text->Relayout(view, 0);
    auto* glyph = new CGlyphSeg;
    const float square[][2] = { { 100, 100 }, { 200, 100 }, { 200, 200 }, { 100, 200 } };
    for (int i = 0; i < 4; ++i)
        glyph->AddPoint(square[i][0], square[i][1], i == 0 ? OF_MOVE : OF_ONCURVE);
    glyph->AddPoint(100, 100, OF_CLOSE_POINT);
    glyph->AddEnd();
    glyph->m_stateFlags = SEG_FLAG_FILLED;
    view->GetDocument()->AddSeg(glyph);
    Select(text);
    Select(glyph);
    const std::vector<uint8_t> before = Records();
    ASSERT_TRUE(Run(ID_LINE_TEXT));
    EXPECT_EQ(text->GetLayoutCode(), LAYOUT_PATH);
    EXPECT_EQ(view->GetDocument()->GetSegArray().GetSize(), 1);
    auto* layout = dynamic_cast<CPathLayout*>(text->GetLayout());
    ASSERT_NE(layout, nullptr);
    ASSERT_EQ(layout->GetPath(), glyph);
    EXPECT_EQ(glyph->m_stateFlags & SEG_FLAG_FILLED, 0);
    // Half the page size in the text's own units.
    EXPECT_FLOAT_EQ(glyph->m_box.left, 50);
    EXPECT_FLOAT_EQ(glyph->m_box.right, 100);
    EXPECT_EQ(Steps(), 1);
    Undo();
    const std::vector<uint8_t> after = Records();
    EXPECT_EQ(after.size(), before.size());
    EXPECT_EQ(FirstDifference(after, before), before.size());
    EXPECT_EQ(view->GetDocument()->GetSegArray().GetSize(), 2);
}

// The path layout turns each character along the path through the character's own angle: Undo
// gives back the angles the characters had, and a text leaving the path stands upright again.
TEST_F(TextCommandsProgram, CharacterAnglesComeBackFromThePath)
{
    auto angles = [](CTextSeg* text) {
        std::vector<float> out;
        for (int i = 0; i < text->Boxes().GetSize(); ++i)
            out.push_back(static_cast<const CCharBox*>(text->Boxes()[i])->m_Angle);
        return out;
    };
    auto addPath = [this] {
        auto* glyph = new CGlyphSeg;
        glyph->AddPoint(100, 100, OF_MOVE);
        glyph->AddPoint(100, 300, OF_OPEN_POINT);
        glyph->AddEnd();
        view->GetDocument()->AddSeg(glyph);
        return glyph;
    };
    CTextSeg* text = AddText("AB");
    for (int i = 0; i < 2; ++i)
        static_cast<CCharBox*>(text->Boxes()[i])->m_Angle = 15;
    CGlyphSeg* glyph = addPath();
    Select(text);
    Select(glyph);
    ASSERT_TRUE(Run(ID_LINE_TEXT));
    for (float angle : angles(text))
        EXPECT_NEAR(std::fmod(std::fabs(angle), 180.0f), 90, 1) << "turned along the upright path";
    Undo();
    EXPECT_EQ(angles(text), (std::vector<float> { 15, 15 }));

    glyph = addPath();
    Select(text);
    Select(glyph);
    ASSERT_TRUE(Run(ID_LINE_TEXT));
    ASSERT_TRUE(Run(ID_LEFT_TO_RIGHT));
    EXPECT_EQ(angles(text), (std::vector<float> { 0, 0 }));
}
