#pragma once
// Tesmir's window: a borderless window over the whole screen with a blue backdrop and the two
// pictures, shown while the installation runs and its message box waits.

#include <QDialog>
#include <QIcon>

#include "platform/DeviceContext.h"

class CInstallerDlg : public QDialog {
    Q_OBJECT
public:
    // Made with its window at once, over the whole screen.
    explicit CInstallerDlg(QWidget* parent = nullptr);

    bool OnInitDialog();
    // Draws the window's picture: the backdrop and the pictures, or the icon when minimised.
    void OnPaint(DeviceContext& dc);
    QIcon OnQueryDragIcon() const { return m_hIcon; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QIcon m_hIcon;
};

// Blits the whole bitmap to (x, y) with the raster operation.
void DrawBitmap(DeviceContext& dc, const Bitmap& bitmap, int x, int y, BlitOp rop);
