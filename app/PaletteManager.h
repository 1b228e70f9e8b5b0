#pragma once
// Pens and brushes in a stored colour value. Colours are kept as 0x00RRGGBB everywhere,
// which is also what our device context takes, so no channel swap is needed.

#include "platform/DeviceContext.h"

class CPaletteManager {
public:
    // A pen of the style and width in the colour; the caller selects it and lets it go.
    static Pen CreatePenFromColor(ColorValue color, int style, int width);
    // A brush of the style in the colour.
    static Brush CreateBrushFromColor(ColorValue color, int style);
};
