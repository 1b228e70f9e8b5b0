#include "TransformByValueFixture.h"

#include <QCheckBox>

#include "app/NameCardDlg.h"
#include "model/RectangleSeg.h"
#include "platform/Profile.h"
#include "resources/DialogIds.h"

namespace {

struct CardSettings {
    int cardType;
    float cardX, cardY;
    float gapX, gapY;
    int across, down;
    int outline;
};

void Store(const CardSettings& s)
{
    g_Profile.WriteInt("CARDDUP", "CardType", s.cardType);
    g_Profile.WriteFloat("CARDDUP", "CardSizeX", s.cardX);
    g_Profile.WriteFloat("CARDDUP", "CardSizeY", s.cardY);
    g_Profile.WriteFloat("CARDDUP", "GapX", s.gapX);
    g_Profile.WriteFloat("CARDDUP", "GapY", s.gapY);
    g_Profile.WriteInt("CARDDUP", "DUPX", s.across);
    g_Profile.WriteInt("CARDDUP", "DUPY", s.down);
    g_Profile.WriteInt("CARDDUP", "CARDRECT", s.outline);
}

int Rectangles(CQUORVINXDoc& doc)
{
    int count = 0;
    for (CSeg* seg : doc.GetSegArray())
        count += seg->m_kind == SEG_RECTANGLE;
    return count;
}

} // namespace

// The sheet from the [CARDDUP] values: a copy of the whole drawing (and the card outline when
// asked for) at each further card position, one undo step, the user's clipboard kept.
TEST_F(ArrangeDialogs, NameCardsLayOutTheSheet)
{
    struct Case {
        const char* name;
        CardSettings settings;
        float cw, ch; // the card size in force
    };
    const Case cases[] = {
        { "standard 55x90 entry", { 1, 0, 0, 2, 2, 2, 4, 0 }, 90, 55 },
        { "standard 90x55 entry", { 2, 0, 0, 3, 1, 3, 2, 0 }, 55, 90 },
        { "custom with outline", { 0, 60, 40, 5, 0, 2, 3, 1 }, 60, 40 },
        { "custom size of 0 falls back", { 0, 0, -1, 1, 1, 2, 1, 0 }, 55, 90 },
        { "counts below 1 make no copies", { 1, 0, 0, 2, 2, 0, 5, 1 }, 90, 55 },
    };
    const CFloatRect drawing(5, 5, 30, 20);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_view->GetUndoStack().RemoveAll();
        m_doc->GetSegArray().DeleteAll();
        AddSquare(drawing, false);
        Store(c.settings);
        PutUserText("card text");
        const std::vector<uint8_t> before = Records();
        const int steps = Steps();
        EXPECT_TRUE(RunCommand(ID_NAMECARD_DUPLICATE, [&](QDialog& d) {
            EXPECT_EQ(Text(d, IDC_CARD_DRAWING_WIDTH), QStringLiteral("25.00   "));
            EXPECT_EQ(Text(d, IDC_CARD_WIDTH),
                QString::asprintf("%.2f", c.settings.cardType ? c.cw : c.settings.cardX));
            Click(d, IDC_DIALOG_OK);
        }));
        const CardSettings& s = c.settings;
        const int cells = s.across >= 1 && s.down >= 1 ? s.across * s.down : 1;
        const int perCard = s.outline ? 2 : 1;
        ASSERT_EQ(Blocks(), cells * perCard);
        EXPECT_EQ(Rectangles(*m_doc), s.outline ? cells : 0);
        // The copies follow the originals row by row, column by column.
        int k = 0;
        for (int j = 0; j < s.down; ++j)
            for (int i = 0; i < s.across; ++i) {
                const float dx = static_cast<float>(i) * (c.cw + s.gapX);
                const float dy = static_cast<float>(j) * (c.ch + s.gapY);
                const std::string where = std::to_string(i) + "," + std::to_string(j);
                // Each card's blocks in the drawing's order, the outline (added last) behind.
                ExpectBox(BoxAt(k * perCard),
                    CFloatRect(drawing.left + dx, drawing.top + dy, drawing.right + dx, drawing.bottom + dy),
                    where);
                if (s.outline) {
                    ExpectBox(
                        BoxAt(k * perCard + 1), CFloatRect(dx, dy, dx + c.cw, dy + c.ch), where + " outline");
                }
                ++k;
            }
        EXPECT_EQ(ClipboardText(), "card text");
        ExpectUndoRestores(steps, before, c.name);
    }
}

// Values typed in the dialog are stored on OK (and on Cancel) under the mixed-case names as
// "%.4f" text and come back when it opens again; Auto fits the sheet by the card size alone.
TEST_F(ArrangeDialogs, NameCardSettingsRoundTrip)
{
    AddSquare(CFloatRect(1, 1, 10, 10), false);
    EXPECT_FALSE(RunCommand(ID_NAMECARD_DUPLICATE, [](QDialog& d) {
        // Defaults.
        EXPECT_EQ(Text(d, IDC_CARD_WIDTH), QStringLiteral("90.00"));
        EXPECT_EQ(Text(d, IDC_CARD_HEIGHT), QStringLiteral("55.00"));
        EXPECT_EQ(Text(d, IDC_CARD_SHEET_WIDTH), QStringLiteral("190.00"));
        EXPECT_EQ(Text(d, IDC_CARD_ACROSS), QStringLiteral("2"));
        EXPECT_EQ(Text(d, IDC_CARD_DOWN), QStringLiteral("4"));
        // A sheet format fills and locks the sheet size; Custom unlocks it.
        Choose(d, IDC_CARD_SHEET_TYPE, 4);
        EXPECT_EQ(Text(d, IDC_CARD_SHEET_WIDTH), QStringLiteral("285.00"));
        EXPECT_FALSE(Find<QLineEdit>(d, IDC_CARD_SHEET_WIDTH)->isEnabled());
        Choose(d, IDC_CARD_SHEET_TYPE, 0);
        EXPECT_TRUE(Find<QLineEdit>(d, IDC_CARD_SHEET_WIDTH)->isEnabled());
        SetText(d, IDC_CARD_SHEET_WIDTH, "300");
        SetText(d, IDC_CARD_SHEET_HEIGHT, "200.5");
        SetText(d, IDC_CARD_WIDTH, "85.125");
        SetText(d, IDC_CARD_HEIGHT, "50");
        SetText(d, IDC_CARD_GAP_X, "4");
        SetText(d, IDC_CARD_GAP_Y, "0.5");
        // (300 + 4) / 85.125 and (200.5 + 0.5) / 50.
        Click(d, IDC_CARD_AUTO);
        EXPECT_EQ(Text(d, IDC_CARD_ACROSS), QStringLiteral("3"));
        EXPECT_EQ(Text(d, IDC_CARD_DOWN), QStringLiteral("4"));
        Click(d, IDC_CARD_OUTRECT);
        Click(d, IDC_DIALOG_CANCEL);
    }));
    const std::pair<const char*, const char*> stored[]
        = { { "CardType", "0" }, { "CardSizeX", "85.1250" }, { "CardSizeY", "50.0000" }, { "PageType", "0" },
              { "PageSizeX", "300.0000" }, { "PageSizeY", "200.5000" }, { "GapX", "4.0000" },
              { "GapY", "0.5000" }, { "DUPX", "3" }, { "DUPY", "4" }, { "CARDRECT", "1" } };
    for (const auto& [key, value] : stored)
        EXPECT_EQ(g_Profile.GetString("CARDDUP", key), value) << key;
    EXPECT_EQ(Blocks(), 1);
    RunCommand(ID_NAMECARD_DUPLICATE, [](QDialog& d) {
        EXPECT_EQ(Text(d, IDC_CARD_WIDTH), QStringLiteral("85.13"));
        EXPECT_EQ(Text(d, IDC_CARD_SHEET_HEIGHT), QStringLiteral("200.50"));
        EXPECT_EQ(Text(d, IDC_CARD_GAP_Y), QStringLiteral("0.50"));
        EXPECT_EQ(Text(d, IDC_CARD_ACROSS), QStringLiteral("3"));
        EXPECT_TRUE(Find<QCheckBox>(d, IDC_CARD_OUTRECT)->isChecked());
        Click(d, IDC_DIALOG_CANCEL);
    });
}

// A drawing outside the card, or more cards than the bound, keeps the dialog open with nothing
// changed; no card outline is left behind, so the OK that follows adds exactly one per card.
TEST_F(ArrangeDialogs, NameCardRefusalsChangeNothing)
{
    Store({ 1, 0, 0, 2, 2, 2, 1, 1 });
    CSeg* outside = AddSquare(CFloatRect(-1, 5, 30, 20), false);
    const size_t messages = m_capture->Shown().size();
    EXPECT_FALSE(RunCommand(ID_NAMECARD_DUPLICATE, [](QDialog& d) {
        Click(d, IDC_DIALOG_OK);
        EXPECT_TRUE(d.isVisible());
        Click(d, IDC_DIALOG_CANCEL);
    }));
    ASSERT_EQ(m_capture->Shown().size(), messages + 1);
    EXPECT_EQ(m_capture->Shown().back().text, kCardOutsideText);
    outside->Offset(1, 0);

    const std::vector<uint8_t> before = Records();
    const int steps = Steps();
    EXPECT_TRUE(RunCommand(ID_NAMECARD_DUPLICATE, [&](QDialog& d) {
        SetText(d, IDC_CARD_ACROSS, "200");
        SetText(d, IDC_CARD_DOWN, "60");
        Click(d, IDC_DIALOG_OK);
        EXPECT_TRUE(d.isVisible());
        EXPECT_EQ(Records(), before);
        EXPECT_EQ(g_Profile.GetInt("CARDDUP", "DUPX", 0), 2);
        SetText(d, IDC_CARD_ACROSS, "2");
        SetText(d, IDC_CARD_DOWN, "1");
        Click(d, IDC_DIALOG_OK);
    }));
    EXPECT_EQ(m_capture->Shown().size(), messages + 2);
    EXPECT_EQ(Blocks(), 4);
    EXPECT_EQ(Rectangles(*m_doc), 2);
    ExpectUndoRestores(steps, before, "after a refusal");
}
