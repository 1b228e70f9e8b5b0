#pragma once
// The design view's dialogs that turn pictures into outlines: tracing the selected Image block,
// tracing an area of the screen, engraving bars of a grey picture, and the tracing settings.

#include <QDialog>
#include <QImage>
#include <QPoint>

#include <functional>
#include <memory>
#include <string>

#include "library/ImageVectorizer.h"

class CGlyphSeg;
class CImageSeg;
class CQUORVINXView;
class QCheckBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

// Adds the four commands to every design view; call once before the first window opens.
void RegisterVectorDialogs();

// Traces the selected Image block and lays the outline over it (dialog 280).
class CImageVectorDlg : public QDialog {
public:
    CImageVectorDlg(CQUORVINXView& view, QWidget* parent);

    // The traced outline of the block's picture, placed exactly over the block's box; none when
    // the picture cannot be read or gives nothing (the message field says why).
    std::unique_ptr<CGlyphSeg> MakeTracedBlock(CImageSeg& image);

    void accept() override;
    void reject() override;

private:
    std::unique_ptr<CGlyphSeg> TraceImage(const QImage& picture);
    CImageSeg* SelectedImage() const;
    void Refuse(const char* text);
    void StoreSettings();

    CQUORVINXView& m_view;
    CVectorDll m_vector;
    QRadioButton* m_precision[5] {};
    QLineEdit* m_threshold = nullptr;
    QLineEdit* m_message = nullptr;
    QPushButton* m_ok = nullptr;
    QPushButton* m_cancel = nullptr;
};

// The screen as it was when the command started, and where its top-left corner lies.
struct ScreenPicture {
    QImage image;
    QPoint origin;
};
// Takes the screen; a null image when it cannot be read (the screen of a Wayland session is
// closed to programs). Tests put a picture of their own in its place; returns the previous one.
using ScreenGrabber = std::function<ScreenPicture()>;
ScreenGrabber SetScreenGrabber(ScreenGrabber grabber);

// Covers the screen with the picture taken of it; the user drags a rectangle, and what is dark
// in it is traced and added to the view's document, one pixel to one document unit (dialog 226).
class CScreenVectorDlg : public QDialog {
public:
    CScreenVectorDlg(CQUORVINXView& view, ScreenPicture screen, QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    bool IsBright(QRgb color) const;
    // The client point as a pixel of the screen picture.
    QPoint ScreenPixel(const QPoint& client) const;
    void TraceArea();

    CQUORVINXView& m_view;
    ScreenPicture m_screen;
    int m_threshold = 512;
    bool m_dragging = false;
    QPoint m_start;
    QPoint m_end;
};

// Engraving bars of the selected grey Image block (dialog 185).
class CBarSplitDlg : public QDialog {
public:
    CBarSplitDlg(CQUORVINXView& view, QWidget* parent);

    void accept() override;

private:
    void OnBarHeightChange();
    void OnLinesChange();
    float BoxHeight() const;

    CQUORVINXView& m_view;
    CImageSeg* m_image = nullptr;
    unsigned m_bits = 0;
    bool m_updating = false;
    QLineEdit* m_width = nullptr;
    QLineEdit* m_height = nullptr;
    QLineEdit* m_barHeight = nullptr;
    QLineEdit* m_lines = nullptr;
    QLineEdit* m_minHeight = nullptr;
    QLineEdit* m_maxHeight = nullptr;
    QLineEdit* m_grayThreshold = nullptr;
    QPushButton* m_ok = nullptr;
};

// Seven of the twenty fitting keys of the "VECTOR" section, and their defaults (dialog 212).
class CVectorSetDlg : public QDialog {
public:
    explicit CVectorSetDlg(QWidget* parent);

    void LoadControls();
    void OnDefault();
    void accept() override;

private:
    QLineEdit* m_cornerThreshold = nullptr;
    QLineEdit* m_cornerSurround = nullptr;
    QLineEdit* m_errorThreshold = nullptr;
    QLineEdit* m_filterIterations = nullptr;
    QLineEdit* m_lineReversion = nullptr;
    QLineEdit* m_lineThreshold = nullptr;
    QCheckBox* m_keepKnees = nullptr;
};
