/*
 * Checks two ways of placing a selection on the page: by a reference point in the coordinate
 * dialog, and by the page-align commands. The table-driven tests rebuild the same blocks for each
 * case, keep their records and the number of undo steps, run one command, then compare the boxes
 * and check that undo brings the records back. A small unselected block at the page corner shows
 * that the rest of the document stays put. The dialog also reads its margins from the settings and
 * writes them back, so the stored values are set before the dialog opens.
 */
#include "TransformByValueFixture.h"

#include "app/CoordinateDlg.h"
#include "platform/Profile.h"
#include "resources/DialogIds.h"

// A 100 by 50 selection at (30, 40) on a 400 by 900 page with margins 10 and 20: each
// placement button fills X or Y for the origin in force, OK moves the reference point there
// as one undo step, and the margins go to the settings.
TEST_F(ArrangeDialogs, CoordinateDialogPlacesTheSelection)
{
    g_Profile.WriteFloat("Coordinate", "SPACELR", 10);
    g_Profile.WriteFloat("Coordinate", "SPACETB", 20);
    struct Case {
        const char* name;
        int origin;
        std::vector<int> buttons;
        const char* x; // typed when set
        const char* y;
        QString shownX;
        QString shownY;
        CFloatRect box;
    };
    // The shown number belongs to the reference point, the box to the whole selection. For "right,
    // right-top" the right edge goes to 400 - 10 = 390, which is X itself, and the left edge
    // follows at 290. For "bottom" the lower edge goes to 900 - 20 = 880, but Y shows the top,
    // 830.
    const Case cases[] = {
        { "left", kOriginLeftTop, { IDC_COORD_LEFT }, nullptr, nullptr, "10.00", "40.00",
            { 10, 40, 110, 90 } },
        { "right, right-top", kOriginRightTop, { IDC_COORD_RIGHT }, nullptr, nullptr, "390.00", "40.00",
            { 290, 40, 390, 90 } },
        { "bottom", kOriginLeftTop, { IDC_COORD_BOTTOM }, nullptr, nullptr, "30.00", "830.00",
            { 30, 830, 130, 880 } },
        { "top, right-bottom", kOriginRightBottom, { IDC_COORD_TOP }, nullptr, nullptr, "130.00", "70.00",
            { 30, 20, 130, 70 } },
        { "centres, centre", kOriginCenter, { IDC_COORD_HORZ_CENTER, IDC_COORD_VERT_CENTER }, nullptr,
            nullptr, "200.00", "450.00", { 150, 425, 250, 475 } },
        { "centres, left-top", kOriginLeftTop, { IDC_COORD_HORZ_CENTER, IDC_COORD_VERT_CENTER }, nullptr,
            nullptr, "150.00", "425.00", { 150, 425, 250, 475 } },
        { "right and bottom, left-bottom", kOriginLeftBottom, { IDC_COORD_RIGHT, IDC_COORD_BOTTOM }, nullptr,
            nullptr, "290.00", "880.00", { 290, 830, 390, 880 } },
        { "typed, left-bottom", kOriginLeftBottom, {}, "5", "100", "5", "100", { 5, 50, 105, 100 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_view->GetUndoStack().RemoveAll();
        m_doc->GetSegArray().DeleteAll();
        AddSquare(CFloatRect(30, 40, 130, 90));
        AddSquare(CFloatRect(0, 0, 5, 5), false);
        const std::vector<uint8_t> before = Records();
        const int steps = Steps();
        EXPECT_TRUE(RunCommand(ID_SET_COORDINATE, [&](QDialog& d) {
            EXPECT_EQ(Text(d, IDC_COORD_SPACE_LR), QStringLiteral("10.00"));
            EXPECT_EQ(Text(d, IDC_COORD_SPACE_TB), QStringLiteral("20.00"));
            // The dialog opens on the left-top point in each case, although the case before may
            // have chosen another origin.
            EXPECT_EQ(Text(d, IDC_COORD_X), QStringLiteral("30.00"));
            EXPECT_EQ(Text(d, IDC_COORD_Y), QStringLiteral("40.00"));
            // The origin comes before the buttons because they fill in the coordinates of the
            // point it names.
            Choose(d, IDC_COORD_ORIGIN, c.origin);
            for (int button : c.buttons)
                Click(d, button);
            if (c.x)
                SetText(d, IDC_COORD_X, c.x);
            if (c.y)
                SetText(d, IDC_COORD_Y, c.y);
            // Compared as text: the buttons write two decimals, while a typed "5" stays as typed.
            EXPECT_EQ(Text(d, IDC_COORD_X), c.shownX);
            EXPECT_EQ(Text(d, IDC_COORD_Y), c.shownY);
            Click(d, IDC_DIALOG_OK);
        }));
        ExpectBox(BoxAt(0), c.box, "moved");
        ExpectBox(BoxAt(1), CFloatRect(0, 0, 5, 5), "unselected");
        ExpectUndoRestores(steps, before, c.name);
    }
    // Margins typed in the dialog are stored as "%.4f" text.
    RunCommand(ID_SET_COORDINATE, [](QDialog& d) {
        SetText(d, IDC_COORD_SPACE_LR, "7.5");
        SetText(d, IDC_COORD_SPACE_TB, "0.25");
        // The settings still hold 10 from the cases above, so 7.50 shows that the button takes the
        // margin from the edit field, before OK has stored it.
        Click(d, IDC_COORD_LEFT);
        EXPECT_EQ(Text(d, IDC_COORD_X), QStringLiteral("7.50"));
        Click(d, IDC_DIALOG_OK);
    });
    EXPECT_EQ(g_Profile.GetString("Coordinate", "SPACELR"), "7.5000");
    EXPECT_EQ(g_Profile.GetString("Coordinate", "SPACETB"), "0.2500");
}

// Switching the origin only changes which point the numbers describe; Cancel moves nothing.
TEST_F(ArrangeDialogs, CoordinateOriginSwitchMovesNothing)
{
    AddSquare(CFloatRect(30, 40, 130, 90));
    const std::vector<uint8_t> before = Records();
    const int steps = Steps();
    EXPECT_FALSE(RunCommand(ID_SET_COORDINATE, [](QDialog& d) {
        // The box runs from (30, 40) to (130, 90), so its centre is ((30 + 130) / 2, (40 + 90) /
        // 2) = (80, 65).
        Choose(d, IDC_COORD_ORIGIN, kOriginCenter);
        EXPECT_EQ(Text(d, IDC_COORD_X), QStringLiteral("80.00"));
        EXPECT_EQ(Text(d, IDC_COORD_Y), QStringLiteral("65.00"));
        Choose(d, IDC_COORD_ORIGIN, kOriginRightBottom);
        EXPECT_EQ(Text(d, IDC_COORD_X), QStringLiteral("130.00"));
        EXPECT_EQ(Text(d, IDC_COORD_Y), QStringLiteral("90.00"));
        Click(d, IDC_DIALOG_CANCEL);
    }));
    EXPECT_EQ(Records(), before);
    EXPECT_EQ(Steps(), steps);
}

// The seven page-align commands on a 100 by 50 selection at (30, 40), with and without Shift
// (the four edge commands reach one corner each).
TEST_F(ArrangeDialogs, AlignToPageMovesTheSelection)
{
    struct Case {
        int command;
        bool shift;
        CFloatRect box;
    };
    // The box keeps its size of 100 by 50, so the right edge command gives a left side of 400 -
    // 100 = 300. With Shift, left and right go to the top corners, top and bottom to the lower
    // left and lower right ones. Horizontal centring gives the same box either way.
    const Case cases[] = {
        { ID_PAGE_LEFT, false, { 0, 40, 100, 90 } },
        { ID_PAGE_LEFT, true, { 0, 0, 100, 50 } },
        { ID_PAGE_RIGHT, false, { 300, 40, 400, 90 } },
        { ID_PAGE_RIGHT, true, { 300, 0, 400, 50 } },
        { ID_PAGE_TOP, false, { 30, 0, 130, 50 } },
        { ID_PAGE_TOP, true, { 0, 850, 100, 900 } },
        { ID_PAGE_BOTTOM, false, { 30, 850, 130, 900 } },
        { ID_PAGE_BOTTOM, true, { 300, 850, 400, 900 } },
        { ID_PAGE_HORZ_CENTER, false, { 150, 40, 250, 90 } },
        { ID_PAGE_HORZ_CENTER, true, { 150, 40, 250, 90 } },
        { ID_PAGE_VERT_CENTER, false, { 30, 425, 130, 475 } },
        { ID_PAGE_CENTER, false, { 150, 425, 250, 475 } },
    };
    for (const Case& c : cases) {
        const std::string where = std::to_string(c.command) + (c.shift ? " with Shift" : "");
        m_view->GetUndoStack().RemoveAll();
        m_doc->GetSegArray().DeleteAll();
        // Two blocks: the selection box is their union.
        AddSquare(CFloatRect(30, 40, 80, 60));
        // Together with the block above this spans (30, 40) to (130, 90), the box the expected
        // values start from.
        AddSquare(CFloatRect(60, 70, 130, 90));
        AddSquare(CFloatRect(0, 0, 5, 5), false);
        const std::vector<uint8_t> before = Records();
        const int steps = Steps();
        SetKeyDown(StateKey::Shift, c.shift);
        EXPECT_TRUE(Execute(c.command)) << where;
        // Shift is let go before the checks, so that the undo and the next case do not run with it
        // held.
        SetKeyDown(StateKey::Shift, false);
        ExpectBox(SelectionBox(), c.box, where);
        ExpectBox(BoxAt(2), CFloatRect(0, 0, 5, 5), where);
        ExpectUndoRestores(steps, before, where);
    }
}
