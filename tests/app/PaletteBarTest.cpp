#include <gtest/gtest.h>

#include <QAction>
#include <QDockWidget>
#include <QImage>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>

#include "StartedProgram.h"
#include "app/PaletteBar.h"
#include "app/PaletteManager.h"
#include "app/PanelToolBar.h"

namespace {

constexpr int kColours = 50;

// A bar of its own with a long palette: 50 swatches, ten whole rows in sight.
class LongPaletteBar : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_bar.List()->clear();
        for (int i = 0; i < kColours; ++i) {
            auto* item = new QListWidgetItem(QString::number(i), m_bar.List());
            item->setData(Qt::UserRole, 0x808080u);
            item->setSizeHint({ 20, 20 });
        }
        // The list is 71 pixels shorter than the client area: 215 pixels, ten rows whatever
        // its frame.
        m_bar.resize(80, 286);
        m_bar.widget()->resize(60, 286);
        m_bar.show();
        ASSERT_EQ(m_bar.List()->viewport()->height() / 20, 10);
    }
    int Top() const { return m_bar.List()->indexAt(QPoint(0, 0)).row(); }
    // A click on the scroll bar's arrow above or below the list.
    void ClickArrow(int lines)
    {
        QScrollBar* scroll = m_bar.ScrollBar();
        const int y = lines < 0 ? 4 : scroll->height() - 5;
        QTest::mouseClick(scroll, Qt::LeftButton, {}, QPoint(scroll->width() / 2, y));
    }

    CPaletteBar m_bar;
};

struct ScrollCase {
    int top;
    int lines;
    int expected;
};

// Ten rows fit: one line moves eight rows, never before the first item and never past the
// last page.
TEST_F(LongPaletteBar, OneLineMovesTheTopItemByMostOfAPage)
{
    const ScrollCase cases[] = {
        { 0, -1, 0 },
        { 0, 1, 8 },
        { 5, -1, 0 },
        { 20, -1, 12 },
        { 20, 1, 28 },
        { 36, 1, 40 },
        { 40, 1, 40 },
        { 40, -1, 32 },
    };
    for (const ScrollCase& c : cases) {
        m_bar.List()->scrollToItem(m_bar.List()->item(c.top), QAbstractItemView::PositionAtTop);
        ASSERT_EQ(Top(), c.top);
        ClickArrow(c.lines);
        EXPECT_EQ(Top(), c.expected) << "from " << c.top << " by " << c.lines;
        // The thumb stands where the list does.
        EXPECT_EQ(m_bar.ScrollBar()->value(), c.expected);
    }
}

// Each swatch is narrowed by a pixel at either side and framed two pixels wide: navy when
// selected, white otherwise.
TEST_F(LongPaletteBar, SwatchesAreFramedNavyWhenSelectedElseWhite)
{
    m_bar.List()->item(1)->setData(Qt::UserRole, 0xFF0000u); // red, stored as 0xRRGGBB
    m_bar.List()->setCurrentRow(1);
    const QImage image = m_bar.List()->viewport()->grab().toImage();
    const int right = m_bar.List()->visualItemRect(m_bar.List()->item(0)).right();
    const QRgb navy = qRgb(0, 0, 128);
    const QRgb white = qRgb(255, 255, 255);
    const QRgb grey = qRgb(128, 128, 128);
    // Item 0 from y 0 to 19, item 1 from 20 to 39.
    EXPECT_EQ(image.pixel(right / 2, 10), grey);
    EXPECT_EQ(image.pixel(2, 10), white);
    EXPECT_EQ(image.pixel(right - 2, 10), white);
    EXPECT_EQ(image.pixel(right / 2, 30), qRgb(255, 0, 0));
    for (int x : { 1, 2, right - 2, right - 1 })
        EXPECT_EQ(image.pixel(x, 30), navy) << x;
    EXPECT_EQ(image.pixel(right / 2, 21), navy);
    EXPECT_EQ(image.pixel(right / 2, 38), navy);
    // The pixel at either side is the list's, not the swatch's.
    EXPECT_NE(image.pixel(0, 30), navy);
    EXPECT_NE(image.pixel(right, 30), navy);
}

// Resizing the bar in the window: the scroll bar keeps its place with the client area less 5
// and 35, and the list lies 18 pixels into it, 71 pixels shorter than the client area.
TEST_F(StartedProgram, PaletteBarResizesItsScrollBarAndList)
{
    CPaletteBar& bar = Frame()->PaletteBar();
    // One column of swatches: the design page keeps the room.
    EXPECT_LE(bar.width(), 100);
    EXPECT_GT(Frame()->width(), 500);
    const QPoint place = bar.ScrollBar()->pos();
    for (int width : { 90, 60 }) {
        Frame()->resizeDocks({ &bar }, { width }, Qt::Horizontal);
        QApplication::processEvents();
        const QSize client = bar.widget()->size();
        ASSERT_NE(client.width(), 0);
        EXPECT_EQ(bar.ScrollBar()->geometry(), QRect(place, QSize(client.width() - 5, client.height() - 35)));
        EXPECT_EQ(bar.List()->geometry(),
            QRect(place + QPoint(0, 18), QSize(client.width() - 5, client.height() - 71)));
    }
}

// Upright the font panel gives way to the font-setting button; lying down it covers that
// button, which makes room as wide as the panel.
TEST_F(StartedProgram, FontPanelLiesOverTheFontSettingButtonOnlyWhenTheBarLiesDown)
{
    CPanelToolBar& bar = Frame()->PanelToolBar();
    ASSERT_EQ(bar.Mode(), 40071);
    QWidget* panel = bar.FontPanel();
    ASSERT_NE(panel, nullptr);

    Frame()->addToolBar(Qt::LeftToolBarArea, &bar);
    QApplication::processEvents();
    QAction* first = bar.actions().value(0);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->data().toInt(), 40051);
    QWidget* button = bar.widgetForAction(first);
    ASSERT_NE(button, nullptr);
    EXPECT_TRUE(panel->isHidden());
    EXPECT_TRUE(button->isVisible());
    EXPECT_LT(button->width(), panel->width());

    Frame()->addToolBar(Qt::TopToolBarArea, &bar);
    QApplication::processEvents();
    EXPECT_EQ(bar.orientation(), Qt::Horizontal);
    EXPECT_TRUE(panel->isVisible());
    EXPECT_EQ(button->width(), panel->width());
    EXPECT_EQ(panel->pos(), button->pos());
}

// The graph-library panel lies over the first button however the bar stands.
TEST_F(StartedProgram, GraphLibraryPanelLiesOverTheFirstButtonEitherWay)
{
    CPanelToolBar& bar = Frame()->PanelToolBar();
    bar.SetMode(40075);
    QWidget* panel = bar.GraphLibPanel();
    ASSERT_NE(panel, nullptr);
    for (Qt::ToolBarArea area : { Qt::TopToolBarArea, Qt::LeftToolBarArea, Qt::TopToolBarArea }) {
        Frame()->addToolBar(area, &bar);
        QApplication::processEvents();
        QWidget* button = bar.widgetForAction(bar.actions().value(0));
        ASSERT_NE(button, nullptr);
        EXPECT_TRUE(panel->isVisible()) << area;
        EXPECT_EQ(button->width(), panel->width()) << area;
        EXPECT_EQ(panel->pos(), button->pos()) << area;
    }
}

} // namespace
