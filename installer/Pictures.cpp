#include "installer/Pictures.h"

#include <string>

#include "platform/DeviceContext.h"

namespace {

constexpr ColorValue kBlack = 0x000000;
constexpr ColorValue kWhite = 0xFFFFFF;

// Text centred on a white picture, then every pixel made black or white: the pictures have
// only those two colours, so the backdrop shows through their ground exactly and their
// drawing shows in plain white.
Bitmap TextPicture(int width, int height, const std::string& text, int pixelHeight, int weight)
{
    Bitmap picture(width, height, kWhite);
    {
        DeviceContext dc(picture);
        Font font;
        font.height = -pixelHeight;
        font.weight = weight;
        dc.SelectFont(font);
        dc.SetBkMode(TRANSPARENT);
        dc.SetTextColor(kBlack);
        DevicePoint extent = dc.GetTextExtent(text);
        dc.TextOut((width - extent.x) / 2, (height - extent.y) / 2, text);
    }
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            ColorValue c = picture.Pixel(x, y);
            int grey = (RedOf(c) + GreenOf(c) + BlueOf(c)) / 3;
            picture.SetPixel(x, y, grey < 128 ? kBlack : kWhite);
        }
    return picture;
}

} // namespace

Bitmap MakeTitlePicture()
{
    return TextPicture(kTitlePictureWidth, kTitlePictureHeight, "朝文输入法 1.0", 48, 700);
}

Bitmap MakeMakerPicture()
{
    return TextPicture(kMakerPictureWidth, kMakerPictureHeight, "DurvenSoft", 24, 700);
}

Bitmap MakeIconPicture(int size)
{
    // A key cap carrying the syllable 한: white on the backdrop's blue, in a black frame.
    Bitmap icon(size, size, kBlack);
    DeviceContext dc(icon);
    dc.SelectPen(Pen { PS_NULL, 1, kBlack });
    dc.SelectBrush(Brush { BS_SOLID, RGBColor(0, 0, 255) });
    dc.Rectangle(1, 1, size - 1, size - 1);
    Font font;
    font.height = -(size * 3 / 4);
    font.weight = 700;
    dc.SelectFont(font);
    dc.SetBkMode(TRANSPARENT);
    dc.SetTextColor(kWhite);
    DevicePoint extent = dc.GetTextExtent("한");
    dc.TextOut((size - extent.x) / 2, (size - extent.y) / 2, "한");
    return icon;
}
