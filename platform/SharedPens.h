#pragma once
// The pens and brush that drawing code of every subsystem selects for marks, handles and
// rubber bands, the stock objects of the device context, and pens and brushes made from a
// colour value. They are values: selecting one copies it, nobody deletes them.

#include "platform/DeviceContext.h"

inline const Pen g_PenRed { PS_SOLID, 1, 0xFF0000 };
inline const Pen g_PenBlue { PS_SOLID, 1, 0x0000FF };
inline const Pen g_PenBlueDot { PS_DOT, 1, 0x0000FF };
inline const Pen g_PenGreen { PS_SOLID, 1, 0x00FF00 };
inline const Brush g_BrushRed { BS_SOLID, 0xFF0000, HS_HORIZONTAL };

// Stock objects.
inline const Pen g_StockBlackPen { PS_SOLID, 1, 0x000000 };
inline const Pen g_StockNullPen { PS_NULL, 1, 0x000000 };
inline const Brush g_StockBlackBrush { BS_SOLID, 0x000000, HS_HORIZONTAL };
inline const Brush g_StockNullBrush { BS_NULL, 0x000000, HS_HORIZONTAL };

// Selects the pen a rubber-band kind names in its low four bits (0 dotted blue, 1 black,
// 2 red, 3 blue); other values leave the current pen.
inline void SelectRubberBandPen(DeviceContext& dc, unsigned kind)
{
    switch (kind & 0x0F) {
    case 0: dc.SelectPen(g_PenBlueDot); break;
    case 1: dc.SelectPen(g_StockBlackPen); break;
    case 2: dc.SelectPen(g_PenRed); break;
    case 3: dc.SelectPen(g_PenBlue); break;
    default: break;
    }
}

// A pen or brush of a colour value; the high byte (palette flags) is dropped.
inline Pen CreatePenFromColor(uint32_t color, int style, int width)
{
    Pen pen;
    pen.style = style;
    pen.width = width;
    pen.color = color & 0xFFFFFF;
    return pen;
}

inline Brush CreateBrushFromColor(uint32_t color, int style)
{
    Brush brush;
    brush.style = style;
    brush.color = color & 0xFFFFFF;
    return brush;
}
