#include "app/PaletteManager.h"

Pen CPaletteManager::CreatePenFromColor(ColorValue color, int style, int width)
{
    return Pen { style, width, color & 0xFFFFFF };
}

Brush CPaletteManager::CreateBrushFromColor(ColorValue color, int style)
{
    return Brush { style, color & 0xFFFFFF, HS_HORIZONTAL };
}
