/*
 * Checks view services by their visible results: cursor numbers, undo state and single pixels read
 * back from memory bitmaps. The tool tests drive a CDesignViewServices with no document or window,
 * while the handle tests draw straight into a Bitmap through a DeviceContext. Tool feedback takes
 * its input from the global g_DragState, so the test that fills it also resets it.
 */
#include <gtest/gtest.h>

#include <cstdint>

#include "app/PaletteManager.h"
#include "model/DesignView.h"
#include "model/FeedbackDrawing.h"
#include "platform/Bitmap.h"
#include "platform/DeviceContext.h"
#include "platform/SharedPens.h"
#include "resources/Resource.h"

TEST(ViewServices, SetToolRecordsTheOldToolAndSetsItsCursor)
{
    CDesignViewServices view;
    view.m_currentTool = ID_TOOL_SELECT;
    view.GetUndoStack().BeginUndoStep(false);
    view.SetTool(ID_TOOL_NODE);
    view.GetUndoStack().EndUndoStep();
    EXPECT_EQ(view.m_currentTool, ID_TOOL_NODE);
    EXPECT_EQ(view.GetCursor(), 195);

    // A tool without a cursor of its own keeps the one set.
    view.SetTool(40121);
    EXPECT_EQ(view.GetCursor(), 195);

    // The second switch ran after EndUndoStep and added no step, so one undo goes from 40121
    // straight back to ID_TOOL_SELECT, skipping ID_TOOL_NODE.
    ASSERT_EQ(view.GetUndoStack().GetSize(), 1);
    view.GetUndoStack().UndoLastStep(&view);
    EXPECT_EQ(view.m_currentTool, ID_TOOL_SELECT);
    EXPECT_EQ(view.GetCursor(), ID_CURSOR_SYSTEM_ARROW);
}

TEST(ViewServices, ToolFeedbackTwiceRestoresThePicture)
{
    CDesignViewServices view;
    view.ResizeBackBuffer(120, 120);
    view.SetViewMatrix(CMatrix(2, 0, 0, 2, 0, 0));
    {
        std::unique_ptr<DeviceContext> dc = view.GetDC();
        dc->FillRect({ 10, 10, 90, 90 }, Brush { BS_SOLID, 0x808000 });
    }
    const Bitmap before = view.BackBuffer();
    g_DragState.band = CFloatRect(3, 4, 50, 40);
    for (uint16_t kind : { uint16_t(0x11), uint16_t(0x22), uint16_t(0x31), uint16_t(0x20) }) {
        g_DragState.kind = kind;
        // One call draws and the next identical call erases, so kind and band must stay unchanged
        // between the two.
        view.DrawToolFeedback(nullptr);
        EXPECT_FALSE(view.BackBuffer().SamePixels(before)) << kind;
        view.DrawToolFeedback(nullptr);
        EXPECT_TRUE(view.BackBuffer().SamePixels(before)) << kind;
    }
    g_DragState = DragState {};
}

TEST(ViewServices, HandlesFramesAndPalettePens)
{
    Bitmap bitmap(60, 60);
    {
        DeviceContext dc(bitmap);
        dc.SelectPen(CPaletteManager::CreatePenFromColor(0x123456, PS_SOLID, 1));
        dc.SelectBrush(CPaletteManager::CreateBrushFromColor(0xABCDEF, BS_SOLID));
        DrawHandleSquare(dc, 10, 10, 4);
        const CMatrix twice(2, 0, 0, 2, 0, 0);
        DrawTransformedRect(dc, CFloatRect(15, 5, 25, 20), &twice);
    }
    // Half size 4 around (10, 10) puts the left edge at x = 6, in the pen's colour.
    EXPECT_EQ(bitmap.Pixel(6, 10), 0x123456u);
    EXPECT_EQ(bitmap.Pixel(10, 10), 0xABCDEFu);
    // Doubled, the rectangle runs from (30, 10) to (50, 40): this pixel is on its left edge, the
    // next at its centre.
    EXPECT_EQ(bitmap.Pixel(30, 20), 0x123456u);
    EXPECT_EQ(bitmap.Pixel(40, 25), 0xABCDEFu);
    EXPECT_EQ(g_PenBlueDot.style, PS_DOT);
    EXPECT_EQ(g_BrushRed.color, 0xFF0000u);
}

TEST(ViewServices, HandlesAtTheEdgesOfTheDeviceRangeDrawWithoutOverflow)
{
    // Blocks far off the page map to the ends of the int range; their handles stay there.
    Bitmap bitmap(20, 20);
    {
        DeviceContext dc(bitmap);
        dc.SelectBrush(CreateBrushFromColor(0x3366CC, BS_SOLID));
        DrawHandleSquare(dc, INT32_MAX, INT32_MIN, 4);
        DrawHandleSquare(dc, INT32_MIN, INT32_MAX, 4);
        // Here 10 + INT32_MAX exceeds int, yet the square must still cover the whole bitmap.
        DrawHandleSquare(dc, 10, 10, INT32_MAX);
    }
    EXPECT_EQ(bitmap.Pixel(10, 10), 0x3366CCu);
}
