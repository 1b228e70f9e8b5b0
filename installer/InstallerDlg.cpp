/*
 * Paints a frameless full-screen window from a picture built afresh for each paint event.
 * paintEvent hands a bitmap-backed DeviceContext to OnPaint, which draws the gradient and the two
 * pictures, or a centred icon when minimised. The finished bitmap then goes to the widget in one
 * step.
 */
#include "installer/InstallerDlg.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QScreen>

#include "installer/Pictures.h"

namespace {

constexpr int kIconSize = 32;

QPixmap ToPixmap(const Bitmap& bitmap)
{
    return QPixmap::fromImage(bitmap.Image());
}

} // namespace

CInstallerDlg::CInstallerDlg(QWidget* parent)
    : QDialog(parent, Qt::Window | Qt::FramelessWindowHint)
{
    m_hIcon.addPixmap(ToPixmap(MakeIconPicture(32)));
    m_hIcon.addPixmap(ToPixmap(MakeIconPicture(16)));
    OnInitDialog();
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->geometry();
        setGeometry(0, 0, area.width(), area.height());
    }
}

bool CInstallerDlg::OnInitDialog()
{
    // One icon of both sizes serves as the big and the small one.
    setWindowIcon(m_hIcon);
    return true;
}

void CInstallerDlg::OnPaint(DeviceContext& dc)
{
    const int width = this->width();
    const int height = this->height();
    if (isMinimized()) {
        dc.FillRect({ 0, 0, width, height }, Brush { BS_SOLID, 0xFFFFFF });
        Bitmap icon = MakeIconPicture(kIconSize);
        DrawBitmap(dc, icon, (width - kIconSize + 1) / 2, (height - kIconSize + 1) / 2, SRCCOPY);
        return;
    }
    // Bands ten pixels apart, each overlapping the next, which paints over it: the blue falls
    // from 255 at the top toward 0 at the bottom.
    const Pen oldPen = dc.SelectPen(Pen { PS_NULL, 1, 0 });
    for (int i = 0; 10 * i < height; ++i) {
        // With height 768, i = 0 gives 255, i = 38 gives 98940 / 768 = 128 and the last band, i =
        // 76, gives 2. As 10 * i stays below height, the value cannot go negative.
        const int blue = ((255 * height - 2550 * i) / height) & 0xFF;
        const Brush oldBrush = dc.SelectBrush(Brush { BS_SOLID, RGBColor(0, 0, static_cast<uint8_t>(blue)) });
        dc.Rectangle(0, 10 * i - 1, width, 10 * i + 12);
        dc.SelectBrush(oldBrush);
    }
    dc.SelectPen(oldPen);
    // MERGEPAINT ORs the inverted source into the target: the white ground inverts to 0 and leaves
    // the blue, the black lettering inverts to all ones and comes out white.
    DrawBitmap(dc, MakeTitlePicture(), 20, 20, MERGEPAINT);
    DrawBitmap(dc, MakeMakerPicture(), width - 350, height - 60, MERGEPAINT);
}

void CInstallerDlg::paintEvent(QPaintEvent*)
{
    Bitmap picture(width(), height());
    {
        // The inner scope ends the device context before the picture is read.
        DeviceContext dc(picture);
        OnPaint(dc);
    }
    QPainter painter(this);
    painter.drawImage(0, 0, picture.Image());
}

void DrawBitmap(DeviceContext& dc, const Bitmap& bitmap, int x, int y, BlitOp rop)
{
    dc.BitBlt(x, y, bitmap.Width(), bitmap.Height(), bitmap, 0, 0, rop);
}
