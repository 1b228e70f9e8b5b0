#include "TransformByValueFixture.h"

#include <QCheckBox>
#include <cmath>
#include <numbers>

#include "app/TransformByValueDlgs.h"
#include "platform/MessageBox.h"
#include "resources/DialogIds.h"

namespace {

double Tan(double degrees)
{
    return std::tan(degrees * std::numbers::pi / 180);
}

void ExpectMatrix(const CMatrix& m, const QTransform& t, const std::string& where)
{
    EXPECT_NEAR(m.m11, t.m11(), 1e-5) << where;
    EXPECT_NEAR(m.m12, t.m12(), 1e-5) << where;
    EXPECT_NEAR(m.m21, t.m21(), 1e-5) << where;
    EXPECT_NEAR(m.m22, t.m22(), 1e-5) << where;
    EXPECT_NEAR(m.m31, t.dx(), 1e-3) << where;
    EXPECT_NEAR(m.m32, t.dy(), 1e-3) << where;
}

} // namespace

// Rotate, skew, mirror and scale of two squares (selection box (10, 20)-(110, 70), centre
// (60, 45)): each square's matrix and box against QTransform built here, an unselected square
// untouched, one undo step that gives the bytes back.
TEST_F(ArrangeDialogs, TransformsByValueMatchQTransform)
{
    const CFloatRect a(10, 20, 40, 50);
    const CFloatRect b(80, 40, 110, 70);
    const CFloatRect idle(200, 200, 220, 220);
    const auto about = [](const QTransform& t) {
        return QTransform::fromTranslate(-60, -45) * t * QTransform::fromTranslate(60, 45);
    };
    struct Case {
        const char* name;
        int command;
        std::function<void(QDialog&)> fill;
        QTransform expected;
    };
    const Case cases[] = {
        { "rotate 30", ID_ROTATE, [](QDialog& d) { SetText(d, IDC_ROTATE_ANGLE, "30"); },
            about(QTransform().rotate(30)) },
        { "rotate 90 exactly", ID_ROTATE, [](QDialog& d) { SetText(d, IDC_ROTATE_ANGLE, "90"); },
            QTransform(0, 1, -1, 0, 60 + 45, 45 - 60) },
        { "skew 45, 0", ID_SKEW, [](QDialog& d) { SetText(d, IDC_SKEW_X_ANGLE, "45"); },
            QTransform(1, 0, Tan(45), 1, -45 * Tan(45), 0) },
        { "skew 10, -20", ID_SKEW,
            [](QDialog& d) {
                SetText(d, IDC_SKEW_X_ANGLE, "10");
                SetText(d, IDC_SKEW_Y_ANGLE, "-20");
            },
            QTransform(1, Tan(-20), Tan(10), 1, -45 * Tan(10), -60 * Tan(-20)) },
        { "mirror left to right", ID_MIRROR, [](QDialog& d) { Click(d, IDC_MIRROR_HORZ); },
            about(QTransform::fromScale(-1, 1)) },
        { "mirror both", ID_MIRROR,
            [](QDialog& d) {
                Click(d, IDC_MIRROR_HORZ);
                Click(d, IDC_MIRROR_VERT);
            },
            about(QTransform::fromScale(-1, -1)) },
        // The top-left corner stays: 100 by 50 into 150 by 200.
        { "scale", ID_SCALE,
            [](QDialog& d) {
                Click(d, IDC_SCALE_PROPORTION);
                SetText(d, IDC_SCALE_WIDTH, "150");
                SetText(d, IDC_SCALE_HEIGHT, "200");
            },
            QTransform::fromTranslate(-10, -20) * QTransform::fromScale(1.5, 4)
                * QTransform::fromTranslate(10, 20) },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_view->GetUndoStack().RemoveAll();
        m_doc->GetSegArray().DeleteAll();
        CGlyphSeg* first = AddSquare(a);
        CGlyphSeg* second = AddSquare(b);
        AddSquare(idle, false);
        m_doc->SetModifiedFlag(false);
        const std::vector<uint8_t> before = Records();
        const int steps = Steps();
        EXPECT_TRUE(RunCommand(c.command, [&](QDialog& d) {
            c.fill(d);
            Click(d, IDC_DIALOG_OK);
        }));
        ExpectMatrix(first->m_matrix, c.expected, "first");
        ExpectMatrix(second->m_matrix, c.expected, "second");
        ExpectBox(first->m_box, Mapped(c.expected, a), "first box");
        ExpectBox(second->m_box, Mapped(c.expected, b), "second box");
        ExpectBox(BoxAt(2), idle, "unselected");
        // The change would otherwise be lost silently when the window closes.
        EXPECT_TRUE(m_doc->IsModified());
        ExpectUndoRestores(steps, before, c.name);
    }
}

// Values that ask for no change, and Cancel, leave the document and the undo stack alone.
TEST_F(ArrangeDialogs, NoChangeAndCancelDoNothing)
{
    AddSquare(CFloatRect(10, 20, 40, 50));
    const std::vector<uint8_t> before = Records();
    const int steps = Steps();
    struct Case {
        int command;
        std::function<void(QDialog&)> script;
        bool accepted;
    } const cases[] = {
        { ID_ROTATE, [](QDialog& d) { Click(d, IDC_DIALOG_OK); }, true },
        { ID_SKEW, [](QDialog& d) { Click(d, IDC_DIALOG_OK); }, true },
        { ID_MIRROR, [](QDialog& d) { Click(d, IDC_DIALOG_OK); }, true },
        // Not a number: no angle at all, rather than coordinates that are not numbers.
        { ID_ROTATE,
            [](QDialog& d) {
                SetText(d, IDC_ROTATE_ANGLE, "nan");
                Click(d, IDC_DIALOG_OK);
            },
            true },
        { ID_ROTATE,
            [](QDialog& d) {
                SetText(d, IDC_ROTATE_ANGLE, "45");
                Click(d, IDC_DIALOG_CANCEL);
            },
            false },
        // A size that is not above 0 keeps the scale dialog open.
        { ID_SCALE,
            [](QDialog& d) {
                SetText(d, IDC_SCALE_WIDTH, "0");
                Click(d, IDC_DIALOG_OK);
                EXPECT_TRUE(d.isVisible());
                SetText(d, IDC_SCALE_WIDTH, "abc");
                Click(d, IDC_DIALOG_OK);
                EXPECT_TRUE(d.isVisible());
                Click(d, IDC_DIALOG_CANCEL);
            },
            false },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(RunCommand(c.command, c.script), c.accepted) << c.command;
        EXPECT_EQ(Records(), before) << c.command;
        EXPECT_EQ(Steps(), steps) << c.command;
    }
}

// The scale dialog's sizes follow each other with "Proportion"; a ratio sets both without it.
TEST_F(ArrangeDialogs, ScaleFieldsFollowEachOther)
{
    AddSquare(CFloatRect(10, 10, 110, 60));
    RunCommand(ID_SCALE, [](QDialog& d) {
        EXPECT_EQ(Text(d, IDC_SCALE_WIDTH), QStringLiteral("100.00  "));
        EXPECT_EQ(Text(d, IDC_SCALE_HEIGHT), QStringLiteral("50.00   "));
        EXPECT_EQ(Text(d, IDC_SCALE_RATIO), QStringLiteral("1"));
        EXPECT_EQ(Find<QLabel>(d, IDC_SCALE_UNIT)->text(), QStringLiteral("mm 2<n"));
        SetText(d, IDC_SCALE_WIDTH, "200");
        EXPECT_EQ(Text(d, IDC_SCALE_HEIGHT), QStringLiteral("100.00"));
        EXPECT_EQ(Text(d, IDC_SCALE_RATIO), QStringLiteral("2.00"));
        SetText(d, IDC_SCALE_HEIGHT, "25");
        EXPECT_EQ(Text(d, IDC_SCALE_WIDTH), QStringLiteral("50.00"));
        EXPECT_EQ(Text(d, IDC_SCALE_RATIO), QStringLiteral("0.50"));
        Click(d, IDC_SCALE_PROPORTION);
        SetText(d, IDC_SCALE_WIDTH, "70");
        EXPECT_EQ(Text(d, IDC_SCALE_HEIGHT), QStringLiteral("25"));
        SetText(d, IDC_SCALE_RATIO, "3");
        EXPECT_EQ(Text(d, IDC_SCALE_WIDTH), QStringLiteral("300.00"));
        EXPECT_EQ(Text(d, IDC_SCALE_HEIGHT), QStringLiteral("150.00"));
        Click(d, IDC_DIALOG_OK);
    });
    ExpectBox(SelectionBox(), CFloatRect(10, 10, 310, 160), "scaled by the ratio");
}

// Sizes are shown with two decimals; OK without a change must not rescale the selection to
// the rounded text.
TEST_F(ArrangeDialogs, ScaleOkWithShownSizesKeepsTheSelectionExactly)
{
    const CFloatRect odd(10.125f, 20.5f, 110.378f, 71.0037f);
    CGlyphSeg* square = AddSquare(odd);
    const std::vector<uint8_t> before = Records();
    const int steps = Steps();
    EXPECT_TRUE(RunCommand(ID_SCALE, [](QDialog& d) {
        EXPECT_EQ(Text(d, IDC_SCALE_WIDTH), QStringLiteral("100.25  "));
        Click(d, IDC_DIALOG_OK);
    }));
    EXPECT_EQ(square->m_box, odd);
    EXPECT_EQ(Records(), before);
    EXPECT_EQ(Steps(), steps);
}

// A scale or a skew that would take the selection beyond the page's coordinate range is
// refused with a message; the dialog stays open and the document is untouched.
TEST_F(ArrangeDialogs, ValuesBeyondThePageRangeAreRefused)
{
    AddSquare(CFloatRect(10, 10, 110, 60));
    const std::vector<uint8_t> before = Records();
    const int steps = Steps();
    struct Case {
        int command;
        int field;
        const char* text;
    } cases[] = { { ID_SCALE, IDC_SCALE_RATIO, "1e30" }, { ID_SKEW, IDC_SKEW_X_ANGLE, "89.99999" } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        MessageBoxCapture capture;
        EXPECT_FALSE(RunCommand(c.command, [&](QDialog& d) {
            SetText(d, c.field, c.text);
            Click(d, IDC_DIALOG_OK);
        }));
        ASSERT_EQ(capture.Shown().size(), 1u);
        EXPECT_NE(capture.Shown()[0].text.find("coordinate range"), std::string::npos);
        EXPECT_EQ(Records(), before);
        EXPECT_EQ(Steps(), steps);
    }
}

// Gap mode: 3 columns and 2 rows of a 20 by 10 selection, X gaps "5,10", Y gaps "7" (the
// last gap repeats). The clipboard keeps what the user put there.
TEST_F(ArrangeDialogs, MultipleDuplicateWithGaps)
{
    AddSquare(CFloatRect(30, 40, 50, 50));
    AddSquare(CFloatRect(100, 100, 110, 110), false);
    PutUserText("kept by the user");
    const std::vector<uint8_t> before = Records();
    const int steps = Steps();
    EXPECT_TRUE(RunCommand(ID_MULTI_DUPLICATE, [](QDialog& d) {
        EXPECT_EQ(Text(d, IDC_DUP_WIDTH), QStringLiteral("20.00   "));
        EXPECT_EQ(Text(d, IDC_DUP_HEIGHT), QStringLiteral("10.00   "));
        EXPECT_EQ(Text(d, IDC_DUP_COLUMNS), QStringLiteral("2"));
        EXPECT_EQ(Text(d, IDC_DUP_ROWS), QStringLiteral("1"));
        EXPECT_EQ(Text(d, IDC_DUP_XGAPS), QStringLiteral("2.0"));
        SetText(d, IDC_DUP_COLUMNS, "3");
        SetText(d, IDC_DUP_ROWS, "2");
        SetText(d, IDC_DUP_XGAPS, "5,10");
        SetText(d, IDC_DUP_YGAPS, "7");
        Click(d, IDC_DIALOG_OK);
    }));
    const FloatPoint offsets[] = { { 25, 0 }, { 55, 0 }, { 0, 17 }, { 25, 17 }, { 55, 17 } };
    ASSERT_EQ(Blocks(), 2 + 5);
    for (int k = 0; k < 5; ++k) {
        const FloatPoint o = offsets[k];
        ExpectBox(
            BoxAt(2 + k), CFloatRect(30 + o.x, 40 + o.y, 50 + o.x, 50 + o.y), "copy " + std::to_string(k));
        EXPECT_FALSE(m_doc->GetSegAt(2 + k)->m_selected);
    }
    EXPECT_EQ(ClipboardText(), "kept by the user");
    ExpectUndoRestores(steps, before, "gaps");
}

// Page fill with spaces 2 and 2 for a 20 by 10 selection on a 400 by 900 page: 16 columns and
// 64 rows, the selection moved to (2, 2), the copies on a 24 by 14 grid.
TEST_F(ArrangeDialogs, MultipleDuplicateFillsThePage)
{
    AddSquare(CFloatRect(30, 40, 50, 50));
    const std::vector<uint8_t> before = Records();
    const int steps = Steps();
    EXPECT_TRUE(RunCommand(ID_MULTI_DUPLICATE, [](QDialog& d) {
        SetText(d, IDC_DUP_XGAPS, "2");
        SetText(d, IDC_DUP_YGAPS, "-3");
        Click(d, IDC_DUP_FILL_PAGE);
        EXPECT_EQ(Text(d, IDC_DUP_XGAPS_LABEL), QStringLiteral("Space LR:"));
        EXPECT_EQ(Text(d, IDC_DUP_YGAPS), QStringLiteral("1.00"));
        SetText(d, IDC_DUP_YGAPS, "2");
        Click(d, IDC_DUP_FILL_PAGE);
        EXPECT_EQ(Text(d, IDC_DUP_XGAPS_LABEL), QStringLiteral("XGaps:"));
        Click(d, IDC_DUP_FILL_PAGE);
        EXPECT_EQ(Text(d, IDC_DUP_COLUMNS), QStringLiteral("16"));
        EXPECT_EQ(Text(d, IDC_DUP_ROWS), QStringLiteral("64"));
        Click(d, IDC_DIALOG_OK);
    }));
    ASSERT_EQ(Blocks(), 16 * 64);
    ExpectBox(BoxAt(0), CFloatRect(2, 2, 22, 12), "moved");
    ExpectBox(BoxAt(1), CFloatRect(26, 2, 46, 12), "second column");
    ExpectBox(BoxAt(16), CFloatRect(2, 16, 22, 26), "second row");
    ExpectBox(BoxAt(16 * 64 - 1), CFloatRect(2 + 15 * 24, 2 + 63 * 14, 22 + 15 * 24, 12 + 63 * 14), "last");
    ExpectUndoRestores(steps, before, "page fill");
}

// A vertical line without spaces has cells of no width: the page takes one column, not an
// endless number. A grid over the bound is refused with the dialog open and nothing changed.
TEST_F(ArrangeDialogs, MultipleDuplicateGuardsItsCounts)
{
    AddLine(CFloatRect(10, 10, 10, 50));
    const std::vector<uint8_t> before = Records();
    const int steps = Steps();
    const size_t messages = m_capture->Shown().size();
    EXPECT_FALSE(RunCommand(ID_MULTI_DUPLICATE, [](QDialog& d) {
        SetText(d, IDC_DUP_XGAPS, "0");
        SetText(d, IDC_DUP_YGAPS, "0");
        Click(d, IDC_DUP_FILL_PAGE);
        EXPECT_EQ(Text(d, IDC_DUP_COLUMNS), QStringLiteral("1"));
        EXPECT_EQ(Text(d, IDC_DUP_ROWS), QStringLiteral("22"));
        Click(d, IDC_DUP_FILL_PAGE);
        SetText(d, IDC_DUP_COLUMNS, "200");
        SetText(d, IDC_DUP_ROWS, "60");
        Click(d, IDC_DIALOG_OK);
        EXPECT_TRUE(d.isVisible());
        Click(d, IDC_DIALOG_CANCEL);
    }));
    ASSERT_EQ(m_capture->Shown().size(), messages + 1);
    EXPECT_NE(m_capture->Shown().back().text.find("200 x 60"), std::string::npos);
    EXPECT_EQ(Records(), before);
    EXPECT_EQ(Steps(), steps);
    // No rows: no copies, however many columns.
    EXPECT_TRUE(RunCommand(ID_MULTI_DUPLICATE, [](QDialog& d) {
        SetText(d, IDC_DUP_COLUMNS, "2000000000");
        SetText(d, IDC_DUP_ROWS, "0");
        Click(d, IDC_DIALOG_OK);
    }));
    EXPECT_EQ(Records(), before);
}
