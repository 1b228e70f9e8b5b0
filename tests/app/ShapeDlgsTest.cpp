#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCheckBox>
#include <QFrame>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>

#include <algorithm>
#include <functional>
#include <memory>
#include <numbers>
#include <vector>

#include "StartedProgram.h"
#include "app/QUORVINXView.h"
#include "app/ShapeDlgs.h"
#include "model/DesignView.h"
#include "model/GlyphSeg.h"
#include "model/PolygonBuilders.h"
#include "model/SegArray.h"
#include "platform/DialogRunner.h"
#include "platform/MovableMemory.h"
#include "platform/Profile.h"
#include "resources/CommandIds.h"
#include "resources/DialogIds.h"

namespace {

struct Box {
    float left, top, right, bottom;
    bool operator==(const Box&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Box& b)
{
    return out << "(" << b.left << ", " << b.top << ", " << b.right << ", " << b.bottom << ")";
}

// The box of every subpath's points, in order.
std::vector<Box> Contours(const CGlyphSeg& glyph)
{
    std::vector<Box> boxes;
    const OutlinePoint* p = glyph.Points();
    for (int i = 0; p && i < glyph.Count(); ++i) {
        if (!IsGeometry(p[i].flag))
            continue;
        if (p[i].flag & OF_START) {
            boxes.push_back({ p[i].x, p[i].y, p[i].x, p[i].y });
            continue;
        }
        Box& b = boxes.back();
        b = { std::min(b.left, p[i].x), std::min(b.top, p[i].y), std::max(b.right, p[i].x),
            std::max(b.bottom, p[i].y) };
    }
    return boxes;
}

// The geometry records of the block.
std::vector<OutlinePoint> Geometry(const CGlyphSeg& glyph)
{
    std::vector<OutlinePoint> points;
    for (int i = 0; i < glyph.Count(); ++i)
        if (IsGeometry(glyph.Points()[i].flag))
            points.push_back(glyph.Points()[i]);
    return points;
}

class ShapeDlgs : public StartedProgram {
protected:
    void SetUp() override
    {
        StartedProgram::SetUp();
        m_view = Frame()->GetActiveView();
        ASSERT_NE(m_view, nullptr);
        m_doc = m_view->GetDocument();
        g_DragState = DragState();
    }
    void TearDown() override
    {
        g_DragState = DragState();
        StartedProgram::TearDown();
    }

    template <typename Widget> static Widget* Find(QDialog& dlg, int id)
    {
        auto* widget = dlg.findChild<Widget*>(QString::number(id));
        EXPECT_NE(widget, nullptr) << id;
        return widget;
    }
    static void SetText(QDialog& dlg, int id, const char* text)
    {
        Find<QLineEdit>(dlg, id)->setText(QString::fromLatin1(text));
    }
    static QString Text(QDialog& dlg, int id) { return Find<QLineEdit>(dlg, id)->text(); }
    static void Click(QDialog& dlg, int id) { Find<QAbstractButton>(dlg, id)->click(); }

    // Runs a new dialog of the kind through the script, which ends with the dialog still
    // open unless it pressed OK or CANCEL; returns whether OK closed it.
    template <typename Dialog> bool Run(const std::function<void(QDialog&)>& script)
    {
        Dialog dlg;
        bool accepted = false;
        DialogScriptScope scope([&](QDialog& shown) {
            script(shown);
            accepted = shown.result() == QDialog::Accepted;
            return shown.result();
        });
        dlg.DoModal();
        EXPECT_EQ(scope.Runs(), 1);
        return accepted;
    }

    std::vector<uint8_t> Records() const
    {
        MemoryHandle memory;
        const uint32_t total = m_doc->GetSegArray().WriteToMemory(memory);
        return memory ? std::vector<uint8_t>(memory->Data(), memory->Data() + total)
                      : std::vector<uint8_t> {};
    }
    int Blocks() const { return m_doc->GetSegArray().GetSize(); }
    CGlyphSeg* LastBlock() const
    {
        CSeg* seg = m_doc->GetSegAt(Blocks() - 1);
        EXPECT_TRUE(seg && seg->m_kind == SEG_GLYPH);
        return static_cast<CGlyphSeg*>(seg);
    }

    CQUORVINXView* m_view = nullptr;
    CQUORVINXDoc* m_doc = nullptr;
};

// The table at the press point: cells with the gap between them, the frame the border width
// outside them; the column list read as the hint says.
TEST_F(ShapeDlgs, TableBuildsCellsAndFrameInOneBlock)
{
    struct Case {
        float x0, y0;
        const char* columns;
        const char* rows;
        std::vector<Box> contours; // the cells row by row, then the frame
    } cases[] = {
        { 10, 20, "200", "200", { { 12, 22, 212, 222 }, { 10, 20, 214, 224 } } },
        // An empty field repeats the number before it.
        { 0, 0, "50,,80", "10",
            { { 2, 2, 52, 12 }, { 54, 2, 104, 12 }, { 106, 2, 186, 12 }, { 0, 0, 188, 14 } } },
        // A blank ends the list: the fields before it count.
        { 0, 0, "50, 80", "10", { { 2, 2, 52, 12 }, { 0, 0, 54, 14 } } },
        // A trailing comma repeats the last number once.
        { 0, 0, "50,80,", "10",
            { { 2, 2, 52, 12 }, { 54, 2, 134, 12 }, { 136, 2, 216, 12 }, { 0, 0, 218, 14 } } },
        { 0, 0, "10", "5,6", { { 2, 2, 12, 7 }, { 2, 9, 12, 15 }, { 0, 0, 14, 17 } } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.columns);
        g_DragState.band = CFloatRect(c.x0, c.y0, c.x0 + 30, c.y0 + 30);
        const int before = Blocks();
        const bool accepted = Run<CTableDlg>([&](QDialog& dlg) {
            EXPECT_EQ(Text(dlg, IDC_SHAPE_WIDTHS), "200");
            EXPECT_EQ(Text(dlg, IDC_TABLE_LINE_WIDTH), "2");
            SetText(dlg, IDC_SHAPE_WIDTHS, c.columns);
            SetText(dlg, IDC_SHAPE_HEIGHTS, c.rows);
            Click(dlg, IDC_DIALOG_OK);
        });
        EXPECT_TRUE(accepted);
        ASSERT_EQ(Blocks(), before + 1);
        EXPECT_EQ(Contours(*LastBlock()), c.contours);
    }
}

// What the table refuses keeps the dialog open and adds nothing; a width is stored only when
// it and those before it are valid. A list without a number would leave the frame on no cell.
TEST_F(ShapeDlgs, TableRefusesWhatBuildsNoTable)
{
    struct Case {
        const char* border;
        const char* gap;
        const char* columns;
        const char* rows;
        const char* storedBorder;
        const char* storedGap;
    } cases[] = {
        { "0", "3", "200", "200", "", "" },
        { "abc", "3", "200", "200", "", "" },
        { "4", "-1", "200", "200", "4", "" },
        { "4", "3", "", "200", "4", "3" },
        { "4", "3", "200", "", "4", "3" },
        { "4", "3", " 50", "200", "4", "3" },
        { "4", "3", "200", "x", "4", "3" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.border << "|" << c.gap << "|" << c.columns << "|" << c.rows);
        g_Profile.WriteString("SystemParam", "OWIDTH", "");
        g_Profile.WriteString("SystemParam", "IWIDTH", "");
        const std::vector<uint8_t> before = Records();
        const int steps = m_view->GetUndoStack().GetSize();
        const bool accepted = Run<CTableDlg>([&](QDialog& dlg) {
            SetText(dlg, IDC_TABLE_LINE_WIDTH, c.border);
            SetText(dlg, IDC_TABLE_GAP, c.gap);
            SetText(dlg, IDC_SHAPE_WIDTHS, c.columns);
            SetText(dlg, IDC_SHAPE_HEIGHTS, c.rows);
            Click(dlg, IDC_DIALOG_OK);
            EXPECT_TRUE(dlg.isVisible());
            Click(dlg, IDC_DIALOG_CANCEL);
        });
        EXPECT_FALSE(accepted);
        EXPECT_EQ(Records(), before);
        EXPECT_EQ(m_view->GetUndoStack().GetSize(), steps);
        EXPECT_EQ(g_Profile.GetString("SystemParam", "OWIDTH", "?"), c.storedBorder);
        EXPECT_EQ(g_Profile.GetString("SystemParam", "IWIDTH", "?"), c.storedGap);
    }
}

// Concentric rectangles and ellipses about the press point, all in one block.
TEST_F(ShapeDlgs, RectanglesAndEllipsesAboutThePressPoint)
{
    g_DragState.band = CFloatRect(0, 0, 0, 0);
    struct Case {
        bool circle;
        const char* xs;
        const char* ys;
        std::vector<Box> contours;
    } cases[] = {
        { false, "100,200", "50", { { -50, -25, 50, 25 }, { -100, -100, 100, 100 } } },
        { true, "10,20", "0,5", { { -10, -10, 10, 10 }, { -20, -5, 20, 5 } } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.xs);
        const int before = Blocks();
        const auto script = [&](QDialog& dlg) {
            SetText(dlg, c.circle ? IDC_CIRCLE_XRADIUS : IDC_SHAPE_WIDTHS, c.xs);
            SetText(dlg, c.circle ? IDC_CIRCLE_YRADIUS : IDC_SHAPE_HEIGHTS, c.ys);
            Click(dlg, IDC_DIALOG_OK);
        };
        EXPECT_TRUE(c.circle ? Run<CCircleDlg>(script) : Run<CRectangleDlg>(script));
        ASSERT_EQ(Blocks(), before + 1);
        EXPECT_EQ(Contours(*LastBlock()), c.contours);
    }
    // The rectangle runs from the corner (cx - a, cy - b) as given.
    CGlyphSeg* last = static_cast<CGlyphSeg*>(m_doc->GetSegAt(Blocks() - 2));
    EXPECT_EQ(last->Points()[0].x, -50);
    EXPECT_EQ(last->Points()[0].y, -25);
    EXPECT_EQ(last->Points()[1].x, 50);

    // Lists that make no shape add nothing and close the dialog.
    const int before = Blocks();
    EXPECT_TRUE(Run<CRectangleDlg>([](QDialog& dlg) {
        SetText(dlg, IDC_SHAPE_WIDTHS, "");
        Click(dlg, IDC_DIALOG_OK);
    }));
    EXPECT_EQ(Blocks(), before);
}

// Arcs stay open, chords close across the ends, pies close through the centre.
TEST_F(ShapeDlgs, ArcPieAndChordShapes)
{
    const float quarter = std::numbers::pi_v<float> / 2;
    struct Case {
        int mode;
        uint8_t lastFlag;
        bool throughCentre;
    } cases[] = {
        { IDC_CIRCLE_MODE_ARC, OF_OPEN_POINT, false },
        { IDC_CIRCLE_MODE_PIE, OF_CLOSE_POINT, true },
        { IDC_CIRCLE_MODE_CHORD, OF_CLOSE_POINT, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        std::unique_ptr<CGlyphSeg> shape(MakeArcShapes(50, 60, "10,20", "", 0, quarter, c.mode));
        ASSERT_NE(shape, nullptr);
        const std::vector<OutlinePoint> points = Geometry(*shape);
        ASSERT_EQ(Contours(*shape).size(), 2u);
        // The last subpath: from (70, 60) to (50, 40), then home as the mode says.
        const OutlinePoint& last = points.back();
        EXPECT_EQ(last.flag, c.lastFlag);
        const OutlinePoint& beforeLast = points[points.size() - 2];
        if (c.mode == IDC_CIRCLE_MODE_ARC) {
            EXPECT_NEAR(last.x, 50, 1e-3);
            EXPECT_NEAR(last.y, 40, 1e-3);
        } else {
            EXPECT_NEAR(last.x, 70, 1e-3);
            EXPECT_NEAR(last.y, 60, 1e-3);
            EXPECT_NEAR(beforeLast.x, 50, 1e-3);
            EXPECT_NEAR(beforeLast.y, c.throughCentre ? 60 : 40, 1e-3);
        }
    }
    EXPECT_EQ(MakeArcShapes(0, 0, "10", "", 1, 1, IDC_CIRCLE_MODE_PIE), nullptr);
    EXPECT_EQ(MakeArcShapes(0, 0, "", "", 0, 1, IDC_CIRCLE_MODE_ARC), nullptr);

    // The dialog: the angles are typed in degrees and only count where an arc is made.
    g_DragState.band = CFloatRect(50, 60, 0, 0);
    EXPECT_TRUE(Run<CCircleDlg>([](QDialog& dlg) {
        EXPECT_TRUE(Find<QRadioButton>(dlg, IDC_CIRCLE_MODE_CIRCLE)->isChecked());
        EXPECT_FALSE(Find<QLineEdit>(dlg, IDC_CIRCLE_START)->isEnabled());
        Click(dlg, IDC_CIRCLE_MODE_PIE);
        EXPECT_TRUE(Find<QLineEdit>(dlg, IDC_CIRCLE_START)->isEnabled());
        SetText(dlg, IDC_CIRCLE_XRADIUS, "10");
        SetText(dlg, IDC_CIRCLE_START, "0");
        SetText(dlg, IDC_CIRCLE_END, "90");
        Click(dlg, IDC_DIALOG_OK);
    }));
    const std::vector<OutlinePoint> pie = Geometry(*LastBlock());
    ASSERT_GE(pie.size(), 3u);
    EXPECT_NEAR(pie[pie.size() - 2].x, 50, 1e-3);
    EXPECT_NEAR(pie[pie.size() - 2].y, 60, 1e-3);
    EXPECT_EQ(pie.back().flag, OF_CLOSE_POINT);
}

// Single and double frames around each selected block, all frames one undo step.
TEST_F(ShapeDlgs, FramesAroundTheSelection)
{
    auto* selected = MakeRectangleGlyph(0, 0, 100, 50).release();
    m_doc->AddSeg(selected);
    m_doc->AddSeg(MakeRectangleGlyph(200, 200, 300, 300).release());
    EXPECT_FALSE(CommandRouter::Instance().Update(ID_ADD_RECT_TO_SELECTION).m_bEnabled);
    m_view->m_segTracker.SelectSeg(selected);
    EXPECT_TRUE(CommandRouter::Instance().Update(ID_ADD_RECT_TO_SELECTION).m_bEnabled);

    struct Case {
        int style;
        std::vector<Box> contours;
    } cases[] = {
        { IDC_OUTRECT_DOUBLE, { { -5, -5, 105, 55 }, { -10, -10, 110, 60 } } },
        { IDC_OUTRECT_SINGLE, { { -5, -5, 105, 55 } } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.style);
        const int before = Blocks();
        const int steps = m_view->GetUndoStack().GetSize();
        DialogScriptScope scope([&](QDialog& dlg) {
            EXPECT_EQ(dlg.objectName(), "167");
            EXPECT_EQ(Text(dlg, IDC_OUTRECT_XSPACE), "5.0");
            Click(dlg, c.style);
            Click(dlg, IDC_DIALOG_OK);
            return dlg.result();
        });
        ASSERT_TRUE(Execute(ID_ADD_RECT_TO_SELECTION));
        ASSERT_EQ(Blocks(), before + 1);
        EXPECT_EQ(Contours(*LastBlock()), c.contours);
        EXPECT_EQ(m_view->GetUndoStack().GetSize(), steps + 1);
    }
    EXPECT_EQ(g_Profile.GetInt("SystemParam", "LineStyleR", 0), 1);
}

// Settings go under their keys in capitals or mixed case alike and come back in the next run.
TEST_F(ShapeDlgs, PolygonSettingsAreStoredAndShownAgain)
{
    EXPECT_TRUE(Run<CRightPolygonDlg>([](QDialog& dlg) {
        EXPECT_EQ(Text(dlg, IDC_POLYGON_COUNT), "3");
        EXPECT_EQ(Text(dlg, IDC_POLYGON_WIDTH), "0");
        EXPECT_FALSE(Find<QCheckBox>(dlg, IDC_POLYGON_SHARP)->isChecked());
        // The up-down control never goes below a triangle.
        auto* spin = Find<QWidget>(dlg, IDC_POLYGON_SPIN);
        spin->findChild<QToolButton*>("down")->click();
        EXPECT_EQ(Text(dlg, IDC_POLYGON_COUNT), "3");
        spin->findChild<QToolButton*>("up")->click();
        spin->findChild<QToolButton*>("up")->click();
        EXPECT_EQ(Text(dlg, IDC_POLYGON_COUNT), "5");
        EXPECT_EQ(static_cast<CRightPolygonDlg&>(dlg).SpinPosition(), 5);
        SetText(dlg, IDC_POLYGON_COUNT, "7");
        SetText(dlg, IDC_POLYGON_WIDTH, "1.5");
        Click(dlg, IDC_POLYGON_SHARP);
        Click(dlg, IDC_DIALOG_OK);
    }));
    EXPECT_EQ(g_Profile.GetInt("SystemParam", "SharpPolygon", 0), 1);
    EXPECT_EQ(g_Profile.GetInt("SystemParam", "POLYGONAMOUNT", 0), 7);
    EXPECT_EQ(g_Profile.GetString("SystemParam", "polygonwidth", ""), "1.5");

    g_Profile.WriteInt("SystemParam", "SharpPolygon", 0);
    g_Profile.WriteString("SystemParam", "owidth", "3.5");
    {
        // The design view's command opens it.
        DialogScriptScope scope([](QDialog& dlg) {
            EXPECT_EQ(dlg.objectName(), "165");
            EXPECT_EQ(Text(dlg, IDC_POLYGON_COUNT), "7");
            EXPECT_EQ(Text(dlg, IDC_POLYGON_WIDTH), "1.5");
            EXPECT_FALSE(Find<QCheckBox>(dlg, IDC_POLYGON_SHARP)->isChecked());
            Click(dlg, IDC_DIALOG_OK);
            return dlg.result();
        });
        EXPECT_TRUE(Execute(ID_REGULAR_POLYGON_SETTING));
        EXPECT_EQ(scope.Runs(), 1);
    }
    EXPECT_FALSE(Run<CTableDlg>([](QDialog& dlg) {
        EXPECT_EQ(Text(dlg, IDC_TABLE_LINE_WIDTH), "3.5");
        Click(dlg, IDC_DIALOG_CANCEL);
    }));
}

// The preview follows each keystroke: a count typed below a triangle shows an empty field, and
// however large the count, the polygon drawn has no more corners than the up-down control
// offers.
TEST_F(ShapeDlgs, PolygonPreviewDrawsABoundedShape)
{
    struct Case {
        const char* count;
        int corners;
    } cases[] = { { "-1", 0 }, { "2", 0 }, { "7", 7 }, { "100000", 360 }, { "99999999999999999999", 360 } };
    Run<CRightPolygonDlg>([&](QDialog& shown) {
        auto& dlg = static_cast<CRightPolygonDlg&>(shown);
        auto* frame = Find<QFrame>(dlg, IDC_POLYGON_PREVIEW);
        for (const Case& c : cases) {
            SCOPED_TRACE(c.count);
            SetText(dlg, IDC_POLYGON_COUNT, c.count);
            const QImage image = frame->grab().toImage();
            EXPECT_EQ(dlg.PreviewCorners(), c.corners);
            int inked = 0;
            for (int y = 10; y < image.height() - 10; ++y)
                for (int x = 10; x < image.width() - 10; ++x)
                    inked += image.pixelColor(x, y) != Qt::white;
            EXPECT_EQ(inked > 0, c.corners > 0);
            // The field's frame is drawn whatever the count.
            EXPECT_EQ(image.pixelColor(0, image.height() / 2), Qt::black);
        }
        EXPECT_EQ(dlg.SpinPosition(), CRightPolygonDlg::kMaxCorners);
        Click(dlg, IDC_DIALOG_CANCEL);
    });
}

// Each dialog run that adds a block is one undo step; Undo gives the document back its records.
TEST_F(ShapeDlgs, EachAddedBlockIsOneUndoStep)
{
    m_doc->AddSeg(MakeRectangleGlyph(0, 0, 10, 10).release());
    g_DragState.band = CFloatRect(30, 40, 30, 40);
    const std::function<bool()> runs[] = {
        [&] {
            DialogScriptScope scope([](QDialog& dlg) {
                Click(dlg, IDC_DIALOG_OK);
                return dlg.result();
            });
            return Execute(ID_TABLE) && scope.Runs() == 1;
        },
        [&] { return Run<CRectangleDlg>([](QDialog& dlg) { Click(dlg, IDC_DIALOG_OK); }); },
        [&] { return Run<CCircleDlg>([](QDialog& dlg) { Click(dlg, IDC_DIALOG_OK); }); },
        [&] {
            return Run<CCircleDlg>([](QDialog& dlg) {
                Click(dlg, IDC_CIRCLE_MODE_CHORD);
                Click(dlg, IDC_DIALOG_OK);
            });
        },
    };
    for (size_t i = 0; i < std::size(runs); ++i) {
        SCOPED_TRACE(i);
        const std::vector<uint8_t> before = Records();
        const int steps = m_view->GetUndoStack().GetSize();
        ASSERT_TRUE(runs[i]());
        const std::vector<uint8_t> after = Records();
        EXPECT_GT(after.size(), before.size());
        EXPECT_EQ(m_view->GetUndoStack().GetSize(), steps + 1);
        EXPECT_TRUE(m_doc->IsModified());
        m_view->OnEditUndo();
        EXPECT_EQ(Records(), before);
        EXPECT_EQ(m_view->GetUndoStack().GetSize(), steps);
        // The same run again builds the same records.
        ASSERT_TRUE(runs[i]());
        EXPECT_EQ(Records(), after);
        m_view->OnEditUndo();
    }
}

} // namespace
