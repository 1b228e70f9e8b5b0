#pragma once
// The pens and brush that drawing code of every subsystem selects for marks, handles and
// rubber bands, and the stock objects of the device context. They are values: selecting one
// copies it, nobody deletes them.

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
