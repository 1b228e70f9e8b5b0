/*
 * Drives the ruler manager with mouse messages at pixel positions and checks the guide lines that
 * result, both as values in the document's guide list and as pixels in the view's picture. The
 * manager edits the list that the fixture hands it from the document, so a drag, the property page
 * and saving all work on the same guides. A press starts a drag or picks a guide, moves follow it,
 * and the release creates, places or deletes it. The property page works on the selected guide
 * through the active design view, so a test must pick a guide and set that view before it confirms
 * the page.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QRadioButton>

#include <memory>
#include <vector>

#include "RulerFixture.h"
#include "app/GuideLineBar.h"
#include "app/QUORVINXDoc.h"
#include "model/GuideLine.h"
#include "model/Seg.h"
#include "platform/DeviceContext.h"
#include "platform/InputState.h"
#include "platform/MessageBox.h"
#include "platform/SettingsFixture.h"
#include "resources/Resource.h"

namespace {

constexpr ColorValue kWhite = 0xFFFFFF;
constexpr ColorValue kRed = 0xFF0000; // a guide at rest
constexpr ColorValue kBlue = 0x0000FF; // a selected guide at rest: red and green together

struct GuideValues {
    float x, y;
    double angle;
    bool operator==(const GuideValues&) const = default;
};

// A 415 x 315 view at 0.5 millimetres per pixel with the page point (-10, -10) at the rulers'
// inner corner: page (x, y) is pixel ((x + 10) * 2 + 15, (y + 10) * 2 + 15).
class GuideLines : public ::testing::Test {
protected:
    GuideLines()
        : m_view(415, 315)
    {
        // The rectangle is 200 x 150 millimetres, and the view less its 15 pixel rulers is 400 x
        // 300 pixels, which gives the 0.5 millimetres per pixel.
        Manager().ShowRect({ -10, -10, 190, 140 });
        m_doc.AddView(&m_view.View());
        // The manager gets a pointer to the document's own list, so guides made by dragging are
        // seen by Values() and are saved with the document.
        Manager().SetGuideList(&Guides());
        ResetKeyStates();
    }
    // Key states and the active design view are global and outlive the fixture. Clearing them
    // keeps a held Z or X, or a pointer to this view, from reaching the next test.
    ~GuideLines() override
    {
        ResetKeyStates();
        SetActiveDesignViewServices(nullptr);
        m_doc.RemoveView(&m_view.View());
    }

    CRulerManager& Manager() { return m_view.Manager(); }
    CAuxObjArray& Guides() { return m_doc.GetGuideList(); }
    Bitmap& Picture() { return m_view.Picture(); }
    // The list owns the guide; the pointer is good only until the guide is deleted. It is null if
    // the object is not a guide line, which Values() does not check.
    CGuideLine* Guide(int i) { return dynamic_cast<CGuideLine*>(Guides().GetAt(i)); }

    // Keeps the list's order, so the comparisons also fix the order in which guides were added:
    // out of the corner the horizontal one comes before the vertical one.
    std::vector<GuideValues> Values()
    {
        std::vector<GuideValues> out;
        for (int i = 0; i < Guides().GetSize(); ++i)
            out.push_back({ Guide(i)->m_x, Guide(i)->m_y, Guide(i)->m_angle });
        return out;
    }

    // Adds a guide and paints it as the view's paint does.
    CGuideLine* AddGuide(float x, float y, double angle)
    {
        // Goes straight to the list, past the mouse handling, so the new guide is neither selected
        // nor part of a drag.
        Guides().Add(std::make_unique<CGuideLine>(x, y, angle));
        Picture().Fill(kWhite);
        DeviceContext dc(Picture());
        Manager().DrawGuides(dc, *Manager().GetViewMatrix(), 0);
        return Guide(Guides().GetSize() - 1);
    }

    // What a fresh paint of the guides in their states shows.
    Bitmap Repainted()
    {
        // The view's picture is updated piece by piece during a drag, while this one is drawn once
        // from the guides' current states. Comparing the two shows up drag lines left behind and
        // guides not redrawn.
        Bitmap fresh(Picture().Width(), Picture().Height());
        DeviceContext dc(fresh);
        Manager().DrawGuides(dc, *Manager().GetViewMatrix(), 0);
        return fresh;
    }

    RulerView m_view;
    CQUORVINXDoc m_doc;
};

} // namespace

// The top ruler gives a horizontal guide, the left ruler a vertical one and their corner both,
// each through the release point. Pixel (200, 300) is page (82.5, 132.5): (200 - 15) / 2 - 10 and
// (300 - 15) / 2 - 10. A release on either ruler gives no guide.
TEST_F(GuideLines, DraggedOutOfTheRulers)
{
    struct Case {
        const char* what;
        DevicePoint press;
        DevicePoint release;
        std::vector<GuideValues> made;
    };
    const Case cases[] = {
        { "top ruler", { 100, 5 }, { 200, 300 }, { { 82.5f, 132.5f, 0.0 } } },
        { "left ruler", { 5, 100 }, { 200, 300 }, { { 82.5f, 132.5f, 90.0 } } },
        { "corner", { 5, 5 }, { 200, 300 }, { { 82.5f, 132.5f, 0.0 }, { 82.5f, 132.5f, 90.0 } } },
        { "back onto the top ruler", { 100, 5 }, { 200, 10 }, {} },
        { "onto the left ruler", { 100, 5 }, { 10, 300 }, {} },
    };
    for (const Case& c : cases) {
        Guides().DeleteAll();
        // Clears the paint of the case before, which would otherwise spoil the pixel count and the
        // comparison below.
        Picture().Fill(kWhite);
        EXPECT_TRUE(Manager().OnLButtonDown(MK_LBUTTON, c.press)) << c.what;
        EXPECT_NE(Manager().GetDragState(), 0) << c.what;
        EXPECT_GT(Picture().CountPixelsNot(kWhite), 0) << c.what; // the drag line
        // An intermediate position, so that the drag line has to be moved at least once before the
        // release takes it away.
        EXPECT_TRUE(Manager().OnMouseMove(MK_LBUTTON, { 150, 200 })) << c.what;
        EXPECT_TRUE(Manager().OnLButtonUp(0, c.release)) << c.what;
        EXPECT_EQ(Manager().GetDragState(), 0) << c.what;
        EXPECT_EQ(Values(), c.made) << c.what;
        // The drag lines are gone; what shows is the new guides' paint.
        EXPECT_TRUE(Picture().SamePixels(Repainted())) << c.what;
        for (const GuideValues& g : c.made) {
            // The horizontal guide along row 300, the vertical one down column 200.
            const DevicePoint on = g.angle == 0 ? DevicePoint { 300, 300 } : DevicePoint { 200, 250 };
            // Both sample points lie away from (200, 300), where the two guides from the corner
            // cross. Cases that make no guide skip this loop.
            EXPECT_EQ(Picture().Pixel(on.x, on.y), kRed) << c.what;
        }
    }
    // Without a drag a release is not the rulers'.
    EXPECT_FALSE(Manager().OnLButtonUp(0, { 200, 300 }));
    EXPECT_FALSE(Manager().OnMouseMove(0, { 200, 300 }));
}

TEST_F(GuideLines, PickedAndMovedFollowingTheMouse)
{
    CGuideLine* guide = AddGuide(0, 132.5f, 0); // pixel row 300
    // A press within 3 pixels picks it.
    EXPECT_TRUE(Manager().OnLButtonDown(MK_LBUTTON, { 250, 301 }));
    // The selection is 2 while the mouse holds the guide, 1 when it rests selected and 0 when it
    // is not selected.
    EXPECT_EQ(guide->m_selection, 2);
    EXPECT_EQ(Manager().GetDragState(), CRulerManager::kDragMove);
    // Below 3 pixels from the press it stays put, and that movement is not caught up later.
    EXPECT_TRUE(Manager().OnMouseMove(MK_LBUTTON, { 250, 302 }));
    EXPECT_TRUE(Manager().OnMouseMove(MK_LBUTTON, { 250, 300 }));
    EXPECT_EQ(guide->m_y, 132.5f);
    EXPECT_TRUE(Manager().OnMouseMove(MK_LBUTTON, { 250, 305 }));
    // The step is measured from the last mouse position, row 300, not from the press at row 301: 5
    // pixels are 2.5 millimetres, so 132.5 becomes 135. Counted from the press it would be 134.5.
    EXPECT_EQ(guide->m_y, 135.0f);
    EXPECT_TRUE(Manager().OnMouseMove(MK_LBUTTON, { 250, 281 }));
    // From row 305 up to row 281 is 24 pixels or 12 millimetres, so 135 becomes 123.
    EXPECT_EQ(guide->m_y, 123.0f);
    EXPECT_TRUE(Manager().OnLButtonUp(0, { 250, 281 }));
    // It rests selected at its new place: row 281 in blue, row 300 clear.
    EXPECT_EQ(guide->m_selection, 1);
    EXPECT_EQ(guide->m_x, 0.0f);
    EXPECT_EQ(guide->m_angle, 0.0);
    EXPECT_EQ(Picture().Pixel(100, 281), kBlue);
    EXPECT_EQ(Picture().Pixel(100, 300), kWhite);
    EXPECT_TRUE(Picture().SamePixels(Repainted()));
    EXPECT_TRUE(Manager().HasSelectedGuide());
    EXPECT_EQ(Manager().GetSelectedGuide(), guide);

    // A press that hits no guide and no ruler deselects and is left to the trackers.
    EXPECT_FALSE(Manager().OnLButtonDown(MK_LBUTTON, { 250, 100 }));
    // Row 100 is far from the guide at row 281, so the press returns false but still has the side
    // effect of clearing the selection.
    EXPECT_EQ(guide->m_selection, 0);
    EXPECT_FALSE(Manager().HasSelectedGuide());
    EXPECT_TRUE(Picture().SamePixels(Repainted()));
    EXPECT_EQ(Picture().Pixel(100, 281), kRed);
}

// Tries a drop on the top ruler and one on the left ruler. The dragged guide goes with one beep,
// and the vertical guide, which was not picked, must stay untouched.
TEST_F(GuideLines, DroppedOnARulerIsDeleted)
{
    for (const DevicePoint drop : { DevicePoint { 250, 8 }, DevicePoint { 8, 200 } }) {
        Guides().DeleteAll();
        AddGuide(0, 132.5f, 0);
        AddGuide(40, 0, 90); // pixel column 115, stays
        // The beep count runs on across tests, so only the difference from this value means
        // anything.
        const int beeps = MessageBeepCount();
        EXPECT_TRUE(Manager().OnLButtonDown(MK_LBUTTON, { 250, 300 }));
        EXPECT_TRUE(Manager().OnMouseMove(MK_LBUTTON, drop));
        EXPECT_TRUE(Manager().OnLButtonUp(0, drop));
        EXPECT_EQ(MessageBeepCount(), beeps + 1);
        EXPECT_EQ(Values(), (std::vector<GuideValues> { { 40, 0, 90.0 } }));
        // Gone from the picture too.
        EXPECT_TRUE(Picture().SamePixels(Repainted()));
    }
}

TEST_F(GuideLines, EveryChangeMarksTheDocumentModified)
{
    // Guides are saved with the document, so closing after a guide edit must ask to save.
    struct Step {
        const char* what;
        DevicePoint press, release;
    };
    // The steps build on each other and cannot be reordered: the first makes a guide at row 300,
    // the second leaves it there, the third takes it 40 pixels down to row 340, and the fourth
    // picks it there and drops it on the top ruler.
    const Step steps[] = {
        { "dragged out of a ruler", { 100, 5 }, { 200, 300 } },
        { "picked without moving", { 200, 300 }, { 201, 301 } },
        { "moved", { 200, 300 }, { 260, 340 } },
        { "dropped on a ruler", { 260, 340 }, { 260, 8 } },
    };
    // The second step moves just one pixel each way, below the 3 pixels that start a move, so
    // picking alone must leave the document unmodified.
    const bool expected[] = { true, false, true, true };
    for (size_t i = 0; i < std::size(steps); ++i) {
        // Cleared before each step, so the flag read afterwards can come only from that step.
        m_doc.SetModifiedFlag(false);
        EXPECT_TRUE(Manager().OnLButtonDown(MK_LBUTTON, steps[i].press));
        EXPECT_TRUE(Manager().OnMouseMove(MK_LBUTTON, steps[i].release));
        EXPECT_TRUE(Manager().OnLButtonUp(0, steps[i].release));
        EXPECT_EQ(m_doc.IsModified(), expected[i]) << steps[i].what;
    }
    EXPECT_EQ(Guides().GetSize(), 0);
}

// A held Z snaps to horizontal and vertical guides, a held X to the page edges, and neither key
// means no snapping. The box is shifted as a whole, so its size stays the same whichever edge
// snaps.
TEST_F(GuideLines, ZSnapsToGuidesAndXToThePageEdges)
{
    AddGuide(0, 100, 0);
    AddGuide(50, 0, 90);
    AddGuide(0, 0, 30); // slanted guides take no part
    // The page edges that X snaps to are therefore 0 and 400 across, 0 and 900 down.
    m_doc.GetPageInfo().m_width = 400;
    m_doc.GetPageInfo().m_height = 900;
    struct Case {
        bool z, x;
        CFloatRect box;
        CFloatRect snapped;
        bool moved;
    };
    // In the second case the left edge 47 is 3 short of the guide at 50 and the top 97 is 3 short
    // of the one at 100, so all four values grow by 3. In the third the right edge goes from 46 to
    // 50 and the bottom from 104 to 100, which shifts the box by +4 and -4. At a distance of
    // exactly 5 the left page edge still catches a box, while the right one does not.
    const Case cases[] = {
        { false, false, { 47, 97, 80, 150 }, { 47, 97, 80, 150 }, false },
        { true, false, { 47, 97, 80, 150 }, { 50, 100, 83, 153 }, true }, // left and top edges
        { true, false, { 10, 50, 46, 104 }, { 14, 46, 50, 100 }, true }, // right and bottom edges
        { true, false, { 10, 10, 20, 20 }, { 10, 10, 20, 20 }, false },
        { false, true, { 5, 20, 55, 70 }, { 0, 20, 50, 70 }, true },
        { false, true, { 300, 860, 404.9f, 895.5f }, { 295.1f, 864.5f, 400, 900 }, true },
        { false, true, { 300, 500, 405, 600 }, { 300, 500, 405, 600 }, false }, // 5 is not below 5
        // Both keys: the guides first, then the page edges.
        { true, true, { 47, 3, 80, 40 }, { 50, 0, 83, 37 }, true },
    };
    for (const Case& c : cases) {
        SetKeyDown(StateKey::Z, c.z);
        SetKeyDown(StateKey::X, c.x);
        CFloatRect box = c.box;
        // The second argument is the snapping distance in page units. The result tells whether the
        // box was moved.
        EXPECT_EQ(Manager().SnapByKeys(&box, 5), c.moved) << c.z << c.x << " " << c.box.left;
        EXPECT_FLOAT_EQ(box.left, c.snapped.left) << c.box.left;
        EXPECT_FLOAT_EQ(box.top, c.snapped.top) << c.box.left;
        EXPECT_FLOAT_EQ(box.right, c.snapped.right) << c.box.left;
        EXPECT_FLOAT_EQ(box.bottom, c.snapped.bottom) << c.box.left;
    }
    // A point snaps within 5 pixels (2.5 millimetres here).
    SetKeyDown(StateKey::X, false);
    SetKeyDown(StateKey::Z, true);
    float x = 52, y = 101.5f;
    // The point is 2 from the vertical guide and 1.5 from the horizontal one, both within 2.5.
    EXPECT_TRUE(Manager().SnapToGuide(&x, &y));
    EXPECT_EQ(x, 50.0f);
    EXPECT_EQ(y, 100.0f);
    x = 53, y = 97;
    // Now both distances are 3, so nothing snaps and the point keeps its values.
    EXPECT_FALSE(Manager().SnapToGuide(&x, &y));
    EXPECT_EQ(x, 53.0f);
    SetKeyDown(StateKey::Z, false);
    SetKeyDown(StateKey::X, true);
    x = 398, y = 1;
    EXPECT_TRUE(Manager().SnapToGuide(&x, &y));
    EXPECT_EQ(x, 400.0f);
    EXPECT_EQ(y, 0.0f);
}

// Checks that a guide whose direction comes from two points, the second below the first, still
// counts as vertical for snapping and not as slanted.
TEST_F(GuideLines, AVerticalGuideEnteredAsTwoPointsSnaps)
{
    AddGuide(0, 0, 0);
    // Page y 0 is pixel row (0 + 10) * 2 + 15 = 35. The guide has to be picked because the page
    // changes the selected one.
    EXPECT_TRUE(Manager().OnLButtonDown(MK_LBUTTON, { 250, 35 }));
    EXPECT_TRUE(Manager().OnLButtonUp(0, { 250, 35 }));
    SetActiveDesignViewServices(&m_view.View());
    CGuideLineBar page;
    Guide(0)->FillControls(page, Manager().GetScale());
    // Two points straight above each other, the second below: the guide runs straight down.
    page.CheckRadioButton(IDC_GUIDE_POINT_ANGLE, IDC_GUIDE_TWO_POINTS, IDC_GUIDE_TWO_POINTS);
    page.SetItemText(IDC_GUIDE_X1, "60");
    page.SetItemText(IDC_GUIDE_Y1, "10");
    page.SetItemText(IDC_GUIDE_X2, "60");
    page.SetItemText(IDC_GUIDE_Y2, "90");
    ASSERT_TRUE(page.OnOK());
    SetKeyDown(StateKey::Z, true);
    CFloatRect box(58, 20, 70, 30);
    // A distance of 0 does not turn snapping off: the left edge at 58 still moves the 2
    // millimetres to the guide at 60.
    EXPECT_TRUE(Manager().SnapByKeys(&box, 0));
    EXPECT_EQ(box.left, 60.0f);
}

// Takes one guide through both ways of entering it, then through the two cases in which the page
// refuses: no guide selected, and no active design view. A refusal returns false from OnOK and
// leaves the guide as it was.
TEST_F(GuideLines, PropertyPageTakesPointAndAngleOrTwoPoints)
{
    CGuideLine* guide = AddGuide(0, 132.5f, 0);
    EXPECT_TRUE(Manager().OnLButtonDown(MK_LBUTTON, { 250, 300 }));
    EXPECT_TRUE(Manager().OnLButtonUp(0, { 250, 300 }));
    SetActiveDesignViewServices(&m_view.View());

    CGuideLineBar page;
    // The controls carry their numeric ids as object names; the plain numbers here pin those ids
    // independently of the resource constants.
    for (int id : { 1123, 1124 })
        ASSERT_TRUE(page.findChild<QRadioButton*>(QString::number(id))) << id;
    for (int id : { 1125, 1126, 1127, 1128, 1177 })
        ASSERT_TRUE(page.findChild<QLineEdit*>(QString::number(id))) << id;
    EXPECT_TRUE(page.IsButtonChecked(IDC_GUIDE_POINT_ANGLE));
    guide->FillControls(page, Manager().GetScale());
    EXPECT_EQ(page.GetItemText(IDC_GUIDE_Y1), "132.50");
    // The page offers a second point even for a guide held as point and angle: 150 pixels at 0.5
    // millimetres are 75, added to the guide's x of 0.
    EXPECT_EQ(page.GetItemText(IDC_GUIDE_X2), "75.00"); // 150 pixels along the line

    // Point and angle, taken by Enter in a field.
    page.SetItemText(IDC_GUIDE_X1, "10");
    page.SetItemText(IDC_GUIDE_Y1, "20");
    page.SetItemText(IDC_GUIDE_ANGLE, "90");
    auto* angleField = page.findChild<QLineEdit*>(QString::number(IDC_GUIDE_ANGLE));
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    // sendEvent delivers the key at once, so the guide has already changed when the next line
    // reads it, and the event may live on the stack.
    QApplication::sendEvent(angleField, &enter);
    EXPECT_EQ(Values(), (std::vector<GuideValues> { { 10, 20, 90.0 } }));
    EXPECT_TRUE(Picture().SamePixels(Repainted()));
    EXPECT_EQ(Picture().Pixel(55, 200), kBlue); // column (10 + 10) * 2 + 15

    // Two points: the line through both; the page shows it again as point and angle.
    page.CheckRadioButton(IDC_GUIDE_POINT_ANGLE, IDC_GUIDE_TWO_POINTS, IDC_GUIDE_TWO_POINTS);
    page.SetItemText(IDC_GUIDE_X1, "0");
    page.SetItemText(IDC_GUIDE_Y1, "0");
    page.SetItemText(IDC_GUIDE_X2, "10");
    page.SetItemText(IDC_GUIDE_Y2, "-10");
    EXPECT_TRUE(page.OnOK());
    // Page y grows downwards, so the second point (10, -10) lies up and to the right of the first,
    // and the angle comes out as +45, not -45. It is computed, hence the tolerance.
    EXPECT_NEAR(guide->m_angle, 45.0, 1e-5);
    EXPECT_EQ(page.GetItemText(IDC_GUIDE_ANGLE), "45.00");
    EXPECT_TRUE(page.IsButtonChecked(IDC_GUIDE_POINT_ANGLE));
    EXPECT_TRUE(Picture().SamePixels(Repainted()));

    // Nothing selected: a beep and no change.
    EXPECT_FALSE(Manager().OnLButtonDown(MK_LBUTTON, { 300, 40 }));
    const int beeps = MessageBeepCount();
    page.SetItemText(IDC_GUIDE_ANGLE, "10");
    page.CheckRadioButton(IDC_GUIDE_POINT_ANGLE, IDC_GUIDE_TWO_POINTS, IDC_GUIDE_POINT_ANGLE);
    EXPECT_FALSE(page.OnOK());
    EXPECT_EQ(MessageBeepCount(), beeps + 1);
    EXPECT_NEAR(guide->m_angle, 45.0, 1e-5);
    // No active design view: nothing happens.
    SetActiveDesignViewServices(nullptr);
    EXPECT_FALSE(page.OnOK());
}

namespace {

// A floating property window that holds the guide line's page when asked for template 227.
class PropertyWindow : public CPropertyHost, public CPageControls {
public:
    bool HasWindow() const override { return true; }
    int PageId() const override { return m_page ? CGuideLineBar::kPageId : 0; }
    void DestroyPage() override { m_page.reset(); }
    bool CreatePage(int templateId) override
    {
        if (templateId == CGuideLineBar::kPageId)
            m_page = std::make_unique<CGuideLineBar>();
        return m_page != nullptr;
    }
    void HidePage() override { }
    DeviceRect WindowRect() const override { return { 0, 500, 200, 525 }; }
    DevicePoint PageClientSize() const override { return { 180, 120 }; }
    void MoveWindow(int, int, int, int) override { }
    void ShowWindow() override { }
    void SetTitle(const std::string& title) override { m_title = title; }

    std::string GetItemText(int id) const override { return m_page->GetItemText(id); }
    void SetItemText(int id, const std::string& text) override { m_page->SetItemText(id, text); }
    bool IsButtonChecked(int id) const override { return m_page->IsButtonChecked(id); }
    void CheckRadioButton(int first, int last, int id) override { m_page->CheckRadioButton(first, last, id); }

    std::unique_ptr<CGuideLineBar> m_page;
    std::string m_title;
};

// The provider lambda below captures nothing, so it reaches the test's local window through this
// pointer.
PropertyWindow* g_window = nullptr;

} // namespace

// The release at the end of a pick opens the guide's page, titles the window and fills the fields.
// Confirming the page afterwards changes that same guide.
TEST_F(GuideLines, ReleaseShowsThePickedGuideInThePropertyWindow)
{
    PropertyWindow window;
    g_window = &window;
    CRulerManager::SetPropertyWindowProvider([]() -> CPropertyHost* { return g_window; });
    AddGuide(0, 132.5f, 0);
    // Without a selected guide the call returns false even though a window is available.
    EXPECT_FALSE(Manager().ShowGuideProperties()); // nothing selected
    EXPECT_TRUE(Manager().OnLButtonDown(MK_LBUTTON, { 250, 300 }));
    EXPECT_TRUE(Manager().OnLButtonUp(0, { 250, 300 }));
    ASSERT_TRUE(window.m_page);
    EXPECT_EQ(window.m_title, "辅助线");
    EXPECT_EQ(window.m_page->GetItemText(IDC_GUIDE_Y1), "132.50");

    // Enter in that page moves the guide.
    SetActiveDesignViewServices(&m_view.View());
    window.m_page->SetItemText(IDC_GUIDE_Y1, "50");
    EXPECT_TRUE(window.m_page->OnOK());
    EXPECT_EQ(Guide(0)->m_y, 50.0f);
    EXPECT_TRUE(Picture().SamePixels(Repainted()));
    // The provider belongs to the class, not to one manager, so it is taken away before the local
    // window ends.
    CRulerManager::SetPropertyWindowProvider(nullptr);
    g_window = nullptr;
}

// Saves two guides dragged out of the rulers and a slanted one, then reads them into a second
// document. Order, positions and angles must come back exactly, and no message box may appear on
// the way.
TEST_F(GuideLines, SurviveSavingAndOpeningTheDocument)
{
    SettingsFolders folders;
    MessageBoxCapture messages;
    m_doc.OnNewDocument();
    for (const DevicePoint press : { DevicePoint { 100, 5 }, DevicePoint { 5, 100 } }) {
        // There is no mouse move in between: the press and the release alone are enough to make a
        // guide.
        EXPECT_TRUE(Manager().OnLButtonDown(MK_LBUTTON, press));
        EXPECT_TRUE(Manager().OnLButtonUp(0, { 200, 300 }));
    }
    AddGuide(12.25f, -3.5f, 30);
    const std::vector<GuideValues> saved = Values();
    ASSERT_EQ(saved.size(), 3u);
    const std::string path = folders.Home() + "guides.qvx";
    ASSERT_TRUE(m_doc.OnSaveDocument(path));

    CQUORVINXDoc reopened;
    ASSERT_TRUE(reopened.OnOpenDocument(path));
    std::vector<GuideValues> read;
    for (int i = 0; i < reopened.GetGuideList().GetSize(); ++i) {
        const auto* g = dynamic_cast<CGuideLine*>(reopened.GetGuideList().GetAt(i));
        ASSERT_TRUE(g);
        read.push_back({ g->m_x, g->m_y, g->m_angle });
    }
    EXPECT_EQ(read, saved);
    EXPECT_TRUE(messages.Shown().empty());
}
