/*
 * Adds the tracing commands to a view and runs their dialogs: one traces a selected two-colour
 * picture, one an area dragged over a screen grab, one makes engraving bars from a picture, and
 * one edits the fitting parameters. Both tracing paths reduce their source to a mask of one byte
 * per pixel, bottom row first, hand it to CVectorDll and turn the returned record into a glyph
 * block, which AddAsOneStep puts into the document. The dialogs share their settings through the
 * profile, so a dialog has to store its values before it starts the work that depends on them.
 */
#include "library/VectorDlgs.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "app/QUORVINXDoc.h"
#include "app/QUORVINXView.h"
#include "app/UndoRecords.h"
#include "library/ImageReaders.h"
#include "library/PictureFile.h"
#include "model/GlyphSeg.h"
#include "model/ImageSeg.h"
#include "model/SegArray.h"
#include "platform/DialogControls.h"
#include "platform/DialogRunner.h"
#include "platform/MessageBox.h"
#include "platform/Profile.h"
#include "resources/CommandIds.h"
#include "text/FontSettingDlg.h"

using namespace dlg;

namespace {

// These two must match what GetPictureKind returns for TIF and BMP files; ReadPicture and
// PictureBits turn down the other kinds.
constexpr int kKindTif = 7;
constexpr int kKindBmp = 8;
// Profile sections: the tracing and fitting settings are under kVector, those of the engraving
// bars under kImage.
constexpr const char* kVector = "VECTOR";
constexpr const char* kImage = "IMAGE";

// Dialog and control numbers.
constexpr int IDD_IMAGE_VECTOR = 280;
constexpr int IDD_SCREEN_VECTOR = 226;
constexpr int IDD_BAR_SPLIT = 185;
constexpr int IDD_VECTOR_SETTING = 212;
// First of five consecutive numbers, 1233 to 1237, one for each precision button; the next number,
// 1238, already belongs to IDC_VECTOR_MESSAGE.
constexpr int IDC_PRECISION0 = 1233;
constexpr int IDC_BLACK_THRESHOLD = 1261;
constexpr int IDC_VECTOR_MESSAGE = 1238;
constexpr int IDC_IMG_WIDTH = 1278;
constexpr int IDC_IMG_HEIGHT = 1279;
constexpr int IDC_BAR_HEIGHT = 1048;
constexpr int IDC_SPLIT_LINES = 1044;
constexpr int IDC_BAR_MIN = 1050;
constexpr int IDC_BAR_MAX = 1051;
constexpr int IDC_GRAY_THRESHOLD = 1054;
constexpr int IDC_BAR_EXTRA1 = 1134;
constexpr int IDC_BAR_EXTRA2 = 1049;
constexpr int IDC_CORNER_THRESHOLD = 1369;
constexpr int IDC_CORNER_SURROUND = 1368;
constexpr int IDC_ERROR_THRESHOLD = 1370;
constexpr int IDC_FILTER_ITERATIONS = 1373;
constexpr int IDC_LINE_REVERSION = 1372;
constexpr int IDC_LINE_THRESHOLD = 1374;
constexpr int IDC_KEEP_KNEES = 1365;
constexpr int IDC_VECTOR_DEFAULT = 1371;


// A field's leading number, as the fields have always been read: "12abc" is 12, "abc" is 0;
// "nan" and "inf" are no numbers a field can mean and read as 0 too.
double Number(const QLineEdit* field)
{
    const std::string text = field->text().trimmed().toStdString();
    const char* begin = text.c_str();
    // from_chars does not accept a leading plus sign, so it is stepped over here.
    if (*begin == '+')
        ++begin;
    double value = 0;
    // from_chars reads a decimal point whatever the locale is, so "1,5" gives 1. On text without a
    // number, or on a number too large for a double, it leaves value untouched and the result is
    // 0.
    std::from_chars(begin, text.c_str() + text.size(), value);
    return std::isfinite(value) ? value : 0;
}

// A field's leading whole number, held to the range of an int.
int Integer(const QLineEdit* field)
{
    // The temporary string lives until the end of this statement, which keeps its c_str valid
    // while strtol reads it.
    const long value = std::strtol(field->text().trimmed().toStdString().c_str(), nullptr, 10);
    // Where long has 64 bits a plain cast would wrap: 3000000000 is held to 2147483647 instead.
    return static_cast<int>(std::clamp<long>(value, INT_MIN, INT_MAX));
}

// A whole-number field with its up-down arrows beside it; the upper arrow counts up.
QHBoxLayout* WithUpDown(QWidget* parent, QLineEdit* field)
{
    // The arrow's delta is subtracted, so the upper arrow has to deliver a negative one: a field
    // of 20 with delta -1 becomes 21. The text is read again through Integer on each click, so
    // whatever the user has typed meanwhile is the starting point.
    auto* arrows
        = new UpDown(parent, 0, [field](int delta) { field->setText(QString::number(Integer(field) - delta)); });
    arrows->setObjectName(field->objectName() + QStringLiteral("-spin"));
    return FieldWithArrows(field, arrows, 1);
}

// Rounds to hundredths with a decimal point, the form that Number can read back from a field.
QString Fixed2(double value)
{
    return QString::asprintf("%.2f", value);
}

// Adds the block to the view's document as one undo step (with whatever the caller does in it).
void AddAsOneStep(CQUORVINXView& view, CSeg* seg, const std::function<void()>& then = {})
{
    // The callers release their smart pointer into seg, so they no longer own the block once this
    // runs. The undo record is made before the block enters the document, and then() runs before
    // the step is closed; moved after EndUndoStep, its changes would no longer belong to the same
    // step.
    CQUORVINXDoc* document = view.GetDocument();
    CUndoStack& undo = view.GetUndoStack();
    undo.BeginUndoStep(false);
    if (view.IsUndoRecording())
        undo.AppendUndoItem(new CUndoAddSeg(seg));
    document->AddSeg(seg);
    if (then)
        then();
    undo.EndUndoStep();
    seg->InvalidateOnView(&view, true);
}

// The file's picture in its own depth; null when it cannot be read (the reader says why on the
// parent).
QImage ReadPicture(const std::string& path, QWidget* parent)
{
    const int kind = GetPictureKind(path);
    if (kind == kKindTif)
        return CTifReader(path).CreateBitmap(parent);
    if (kind == kKindBmp)
        return CBmpReader(path).CreateBitmap(parent);
    return {};
}

// The bits per pixel of the file's picture; 0 when it cannot be read.
unsigned PictureBits(const std::string& path)
{
    ImageInfo info {};
    const int kind = GetPictureKind(path);
    if (kind == kKindTif) {
        CTifReader reader(path);
        // GetImageInfo is called only after CheckFile has succeeded. The 0 returned on failure is
        // below the 4 bits CBarSplitDlg asks for, so an unreadable picture keeps its OK button
        // off.
        if (!reader.CheckFile(nullptr))
            return 0;
        reader.GetImageInfo(info);
    } else if (kind == kKindBmp) {
        CBmpReader reader(path);
        if (!reader.CheckFile(nullptr))
            return 0;
        reader.GetImageInfo(info);
    } else {
        return 0;
    }
    return info.bits;
}

// The outline block of a library's record, or none when the record is not a Glyph block's.
std::unique_ptr<CGlyphSeg> GlyphFromRecord(const std::vector<uint8_t>& record)
{
    if (record.empty())
        return nullptr;
    std::unique_ptr<CSeg> seg = CSeg::CreateFromRecord(record.data(), record.size());
    // The type is tested while seg still owns the block, so a block of another kind is destroyed
    // on return. A null seg fails the same test. Only after it passes is ownership released, which
    // makes the static_cast below valid.
    if (!dynamic_cast<CGlyphSeg*>(seg.get()))
        return nullptr;
    return std::unique_ptr<CGlyphSeg>(static_cast<CGlyphSeg*>(seg.release()));
}

ScreenPicture GrabScreen()
{
    // Only an X11 session lets a program read the screen; elsewhere the grab is empty or black.
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen || QGuiApplication::platformName() != QLatin1String("xcb"))
        return {};
    // The image comes in device pixels while the origin is in Qt's logical coordinates;
    // CScreenVectorDlg uses the image's device pixel ratio to go between the two. Only the primary
    // screen is covered.
    return { screen->grabWindow(0).toImage(), screen->geometry().topLeft() };
}

// Holds the replacement for GrabScreen, empty until SetScreenGrabber sets one. It is handed out by
// reference so that it can be exchanged in place.
ScreenGrabber& Grabber()
{
    static ScreenGrabber grabber;
    return grabber;
}

void OnScreenVectorize(CQUORVINXView& view)
{
    // The grab is taken before the dialog exists, so the dialog cannot appear in its own picture.
    // A grabber that has been set is used on its own: when it returns a null image, GrabScreen is
    // not tried afterwards.
    ScreenPicture screen = Grabber() ? Grabber()() : GrabScreen();
    if (screen.image.isNull()) {
        ShowMessageBox("Screen Image Vector",
            "The screen cannot be read here: tracing an area of the screen needs an X11 session.",
            MB_ICON_STOP);
        return;
    }
    CScreenVectorDlg dialog(view, std::move(screen), &view);
    RunModalDialog(dialog);
}

// Both tests are needed: the count alone would let through a single block of another kind, and the
// search alone would let through an image selected along with other blocks.
bool SelectionIsOneImage(CQUORVINXView& view)
{
    return view.m_segTracker.m_selectedCount == 1 && view.m_segTracker.GetFirstSelected(SEG_IMAGE);
}

// Runs for a view and hangs the handlers on it. They capture the view by reference, so they must
// not be called after it is gone. Each dialog is built anew when its command runs and so starts
// from the current selection and profile.
void AddVectorCommands(CQUORVINXView& view)
{
    auto imageVector = [&view](int) {
        CImageVectorDlg dialog(view, &view);
        RunModalDialog(dialog);
    };
    view.AddExtensionCommand(ID_VECTORIZE, imageVector);
    view.AddExtensionCommand(ID_VECTORIZE_ALTERNATIVE, imageVector);
    view.AddExtensionCommand(ID_SCREEN_VECTORIZE, [&view](int) { OnScreenVectorize(view); });
    view.AddExtensionCommand(
        ID_GRAY_VECTORIZE,
        [&view](int) {
            // The same test also sets the enabled state of the command below; it is repeated here
            // because the selection may have changed since that state was last set.
            if (!SelectionIsOneImage(view))
                return;
            CBarSplitDlg dialog(view, &view);
            RunModalDialog(dialog);
        },
        [&view](CCmdUI& ui) { ui.Enable(SelectionIsOneImage(view)); });
    view.AddExtensionCommand(ID_VECTORIZE_SETTING, [&view](int) {
        CVectorSetDlg dialog(&view);
        RunModalDialog(dialog);
    });
}

// OK accepts, Cancel rejects.
QHBoxLayout* OkCancelRow(QDialog* dialog, QPushButton*& ok, QPushButton*& cancel)
{
    QHBoxLayout* row = OkCancel(dialog, &ok, QStringLiteral("Cancel"), &cancel);
    // accept is virtual, so this connection reaches the override of the dialog at hand, where
    // settings are stored and the work is done.
    QObject::connect(ok, &QPushButton::clicked, dialog, &QDialog::accept);
    return row;
}

} // namespace

void RegisterVectorDialogs()
{
    AddViewCommandExtension(&AddVectorCommands);
}

// Returns the grabber that was in place so that the caller can put it back later. Passing an empty
// one brings GrabScreen back into use.
ScreenGrabber SetScreenGrabber(ScreenGrabber grabber)
{
    // A moved-from std::function has no specified content, so Grabber() must be assigned before it
    // is used again, as the next line does.
    ScreenGrabber previous = std::move(Grabber());
    Grabber() = std::move(grabber);
    return previous;
}

// ---- Image Vector ----

CImageVectorDlg::CImageVectorDlg(CQUORVINXView& view, QWidget* parent)
    : QDialog(parent)
    , m_view(view)
{
    setObjectName(QString::number(IDD_IMAGE_VECTOR));
    setWindowTitle(QStringLiteral("Image Vector"));
    auto* group = new QGroupBox(QStringLiteral("Setting"), this);
    auto* buttons = new QVBoxLayout(group);
    const char* names[5] = { "Precision0", "Precision1", "Normal", "Precision3", "Precision4" };
    for (int i = 0; i < 5; ++i) {
        m_precision[i] = Control<QRadioButton>(group, IDC_PRECISION0 + i, names[i]);
        buttons->addWidget(m_precision[i]);
    }
    m_threshold = Control<QLineEdit>(this, IDC_BLACK_THRESHOLD);
    m_message = Control<QLineEdit>(this, IDC_VECTOR_MESSAGE);
    m_message->setReadOnly(true);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(group);
    layout->addWidget(m_threshold);
    layout->addWidget(m_message);
    layout->addLayout(OkCancelRow(this, m_ok, m_cancel));

    // The profile's Delta is the index of the button, 2 being "Normal". A value outside 0 to 4,
    // such as the negative one that goes with the fitting parameters, leaves all five buttons
    // unchecked, and the range test keeps it from indexing outside the array.
    const int delta = g_Profile.GetInt(kVector, "Delta", 2);
    if (delta >= 0 && delta <= 4)
        m_precision[delta]->setChecked(true);
    m_threshold->setText(QString::number(g_Profile.GetInt(kVector, "BlackThreshold", 512)));
    // A refusal here still lets the dialog open: the precision and the threshold can be changed,
    // and Cancel stores them.
    CSeg* first = m_view.m_segTracker.GetFirstSelected(255);
    if (!first || first->m_kind != SEG_IMAGE)
        Refuse("Please select a image block!");
}

// Shows the reason and leaves Cancel as the way on. Nothing in this class enables OK again, so a
// refusal lasts until the dialog is closed.
void CImageVectorDlg::Refuse(const char* text)
{
    m_message->setText(QString::fromUtf8(text));
    m_ok->setEnabled(false);
    m_ok->setDefault(false);
    m_cancel->setFocus();
}

// Null when no image is selected, since a dynamic_cast of null gives null.
CImageSeg* CImageVectorDlg::SelectedImage() const
{
    return dynamic_cast<CImageSeg*>(m_view.m_segTracker.GetFirstSelected(SEG_IMAGE));
}

// Runs on OK and on Cancel alike. Delta is written only when a button is checked, so a negative
// value in the profile survives until the user picks a precision. A threshold field without a
// number is stored as 0; CScreenVectorDlg reads that same key when it opens.
void CImageVectorDlg::StoreSettings()
{
    for (int i = 0; i < 5; ++i)
        if (m_precision[i]->isChecked())
            g_Profile.WriteInt(kVector, "Delta", i);
    g_Profile.WriteInt(kVector, "BlackThreshold", Integer(m_threshold));
}

void CImageVectorDlg::accept()
{
    CImageSeg* image = SelectedImage();
    if (!image || !m_view.GetDocument()) {
        Refuse("Please Select a image block!");
        return;
    }
    // Stored before tracing, because ImageVector is given just the mask, its size and a widget,
    // and no settings. They stay stored even when the trace fails.
    StoreSettings();
    std::unique_ptr<CGlyphSeg> traced = MakeTracedBlock(*image);
    // A failed trace keeps the dialog open with its message, and OK stays usable for another try.
    if (!traced)
        return;
    // The picture goes behind its outline, in the same step as the outline's arrival.
    AddAsOneStep(m_view, traced.release(), [this] { m_view.OnOrderBack(); });
    QDialog::accept();
}

void CImageVectorDlg::reject()
{
    StoreSettings();
    QDialog::reject();
}

// Traces in pixel units, then places the result over the image's box. Returns null, with the
// document untouched, when the picture cannot be read or traced.
std::unique_ptr<CGlyphSeg> CImageVectorDlg::MakeTracedBlock(CImageSeg& image)
{
    const QImage picture = ReadPicture(image.FileName(), this);
    if (picture.isNull() || picture.width() <= 0 || picture.height() <= 0) {
        m_message->setText(QStringLiteral("The picture cannot be read."));
        return nullptr;
    }
    std::unique_ptr<CGlyphSeg> traced = TraceImage(picture);
    if (!traced)
        return nullptr;
    const CFloatRect& box = image.m_box;
    // Scales pixels to the box and shifts them to its left and top. A picture 200 pixels wide in a
    // box from 10 to 50 gets the scale 0.2, so pixel 100 lands at 10 + 100 * 0.2 = 30.
    traced->m_matrix = CMatrix((box.right - box.left) / float(picture.width()), 0, 0,
        (box.bottom - box.top) / float(picture.height()), box.left, box.top);
    // The box came back in pixels; it is taken through the same matrix so that it agrees with
    // where the outline now lies.
    traced->m_matrix.TransformRect(traced->m_box);
    traced->m_color = 255;
    return traced;
}

std::unique_ptr<CGlyphSeg> CImageVectorDlg::TraceImage(const QImage& picture)
{
    DibRows rows;
    if (!GetDibRows(picture, rows))
        return nullptr;
    std::vector<uint32_t> colors;
    // With a capacity of 2, a count of 3 stands for any larger number of colours, so a photograph
    // is given up early instead of being counted to the end.
    const unsigned count = CountImageColors(rows, colors, 2);
    m_message->setText(QString::fromUtf8("图像含有%1种色彩!!").arg(count));
    if (count > 2) {
        m_message->setText(QString::fromUtf8("彩色图像色彩不能超过2色"));
        MessageBeep(0);
        return nullptr;
    }
    // A picture of a single colour has nothing to set apart from its background, and the test
    // comes first so that the library is not loaded for it.
    if (colors.size() < 2 || !m_vector.Load())
        return nullptr;
    std::unique_ptr<CGlyphSeg> result;
    // colors[0] is the value of the first stored pixel, the bottom left one, and is taken as the
    // background. With black lettering on white and a white corner, colors is { 0xFFFFFF, 0 } and
    // the mask is made of the black.
    for (size_t i = 1; i < colors.size(); ++i) {
        const std::vector<uint8_t> mask = MakeColorMask(rows, colors[i]);
        // The last parameter is a void*, which loses the type. Converting to QWidget* first fixes
        // which address is passed, so that a cast back to QWidget* is valid.
        std::unique_ptr<CGlyphSeg> glyph = GlyphFromRecord(
            m_vector.ImageVector(mask, rows.header.width, rows.header.height, static_cast<QWidget*>(this)));
        if (!glyph)
            continue;
        if (!result)
            result = std::move(glyph);
        else
            result->AppendOutline(*glyph);
    }
    update();
    return result;
}

// ---- Screen area ----

CScreenVectorDlg::CScreenVectorDlg(CQUORVINXView& view, ScreenPicture screen, QWidget* parent)
    : QDialog(parent, Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
    , m_view(view)
    , m_screen(std::move(screen))
{
    setObjectName(QString::number(IDD_SCREEN_VECTOR));
    m_threshold = g_Profile.GetInt(kVector, "BlackThreshold", 512);
    // Dividing by the ratio turns device pixels into logical ones: a grab of 3840 x 2160 at ratio
    // 2 gives a window of 1920 x 1080. A ratio of 0 or less counts as 1, which avoids dividing by
    // zero.
    const qreal ratio = m_screen.image.devicePixelRatio() > 0 ? m_screen.image.devicePixelRatio() : 1;
    setGeometry(QRect(m_screen.origin, (QSizeF(m_screen.image.size()) / ratio).toSize()));
    setCursor(Qt::CrossCursor);
}

// Compares the sum of the three channels, 0 to 765, with the threshold. At 512 a grey of 170 sums
// to 510 and is dark, while 171 sums to 513 and is bright; a sum equal to the threshold is dark.
bool CScreenVectorDlg::IsBright(QRgb color) const
{
    return qRed(color) + qGreen(color) + qBlue(color) > m_threshold;
}

// Goes from the window to the screen, then to the grab's corner, then to device pixels. With the
// grab's origin at (0, 0), the window there too and ratio 2, the point (10, 20) becomes pixel (40
// / 2 * 1, 40).
QPoint CScreenVectorDlg::ScreenPixel(const QPoint& client) const
{
    const qreal ratio = m_screen.image.devicePixelRatio() > 0 ? m_screen.image.devicePixelRatio() : 1;
    const QPoint global = mapToGlobal(client) - m_screen.origin;
    return (QPointF(global) * ratio).toPoint();
}

void CScreenVectorDlg::paintEvent(QPaintEvent*)
{
    // The screen as it was, where it was: what the user drags over is what gets traced.
    QPainter painter(this);
    // The offset cancels the window's real position: if the window sits 30 below the grab's
    // origin, the picture is drawn at -30 and still lines up with the screen.
    painter.drawImage(m_screen.origin - mapToGlobal(QPoint(0, 0)), m_screen.image);
    if (m_dragging) {
        // The opaque white background fills the gaps between the black dashes, which keeps the
        // band visible on dark and light areas. Width 0 is Qt's cosmetic pen, one pixel wide at
        // any scale.
        painter.setPen(QPen(Qt::black, 0, Qt::DashLine));
        painter.setBackground(Qt::white);
        painter.setBackgroundMode(Qt::OpaqueMode);
        painter.drawRect(QRect(m_start, m_end).normalized());
    }
}

void CScreenVectorDlg::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    // Both corners start at the press, so a click without a drag gives an empty area, which
    // TraceArea treats as a cancel.
    m_start = m_end = event->position().toPoint();
    m_dragging = true;
    update();
}

void CScreenVectorDlg::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_dragging)
        return;
    m_end = event->position().toPoint();
    update();
}

void CScreenVectorDlg::mouseReleaseEvent(QMouseEvent* event)
{
    if (!m_dragging || event->button() != Qt::LeftButton)
        return;
    m_end = event->position().toPoint();
    // Cleared before TraceArea, which closes the dialog on each of its paths.
    m_dragging = false;
    TraceArea();
}

void CScreenVectorDlg::TraceArea()
{
    // The pixels between the band's lines, taken from the screen picture where the band lies.
    const QPoint a = ScreenPixel(m_start);
    const QPoint b = ScreenPixel(m_end);
    // The lines of the band are left out on both sides: corners at x 10 and 15 give left 11 and w
    // 4, which are pixels 11 to 14. Taking the smaller corner lets the user drag in any direction.
    const int left = std::min(a.x(), b.x()) + 1;
    const int top = std::min(a.y(), b.y()) + 1;
    const int w = std::abs(b.x() - a.x()) - 1;
    const int h = std::abs(b.y() - a.y()) - 1;
    // Corners at 10 and 11 give w 0. Leaving here also keeps a negative size from being converted
    // to size_t for the mask.
    if (w < 1 || h < 1) {
        reject();
        return;
    }
    // What the user sees as ink is the dark: a light background around dark lettering is left
    // out. The mask keeps the bottom row first, as the tracing libraries take it.
    std::vector<uint8_t> mask(size_t(w) * size_t(h), 0);
    bool ink = false;
    const QImage& image = m_screen.image;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const QPoint p(left + x, top + y);
            // A drag may end beyond the grabbed picture; pixels outside it stay 0, the same as
            // background.
            if (!image.valid(p) || IsBright(image.pixel(p)))
                continue;
            // Turns the rows over: with h 3, row y 0 is written to mask row 2.
            mask[size_t(h - 1 - y) * size_t(w) + size_t(x)] = 1;
            ink = true;
        }
    std::unique_ptr<CGlyphSeg> traced;
    // An area without a dark pixel ends as a cancel and never loads the library.
    if (ink && m_view.GetDocument()) {
        CVectorDll vector;
        if (vector.Load())
            traced = GlyphFromRecord(vector.ImageVector(mask, w, h, nullptr));
    }
    // Whatever the cause, no outline means the dialog closes as rejected and the document stays as
    // it was.
    if (!traced) {
        reject();
        return;
    }
    // One pixel of the area is one document unit, the area's corner at the page's origin.
    traced->m_matrix.SetIdentity();
    AddAsOneStep(m_view, traced.release());
    accept();
}

// ---- Engraving bars ----

CBarSplitDlg::CBarSplitDlg(CQUORVINXView& view, QWidget* parent)
    : QDialog(parent)
    , m_view(view)
{
    setObjectName(QString::number(IDD_BAR_SPLIT));
    setWindowTitle(QStringLiteral("BARSPLIT"));
    m_width = Control<QLineEdit>(this, IDC_IMG_WIDTH);
    m_height = Control<QLineEdit>(this, IDC_IMG_HEIGHT);
    m_width->setReadOnly(true);
    m_height->setReadOnly(true);
    m_barHeight = Control<QLineEdit>(this, IDC_BAR_HEIGHT);
    m_lines = Control<QLineEdit>(this, IDC_SPLIT_LINES);
    m_minHeight = Control<QLineEdit>(this, IDC_BAR_MIN);
    m_maxHeight = Control<QLineEdit>(this, IDC_BAR_MAX);
    m_grayThreshold = Control<QLineEdit>(this, IDC_GRAY_THRESHOLD);
    auto* extra1 = Control<QPushButton>(this, IDC_BAR_EXTRA1, "Preview");
    auto* extra2 = Control<QPushButton>(this, IDC_BAR_EXTRA2, "Apply");
    extra1->setEnabled(false);
    extra2->setEnabled(false);
    QPushButton* cancel = nullptr;

    auto* size = new QGroupBox(QStringLiteral("UNIT:MM"), this);
    auto* sizeGrid = new QGridLayout(size);
    sizeGrid->addWidget(new QLabel(QStringLiteral("ImgWidth:")), 0, 0);
    sizeGrid->addWidget(m_width, 0, 1);
    sizeGrid->addWidget(new QLabel(QStringLiteral("ImgHeight:")), 1, 0);
    sizeGrid->addWidget(m_height, 1, 1);
    auto* bars = new QGridLayout;
    bars->addWidget(new QLabel(QStringLiteral("BarHeight(d):")), 0, 0);
    bars->addWidget(m_barHeight, 0, 1);
    bars->addWidget(new QLabel(QStringLiteral("Splited Lines:")), 1, 0);
    bars->addWidget(m_lines, 1, 1);
    auto* percent = new QGroupBox(QStringLiteral("unit:percent(1-99)%"), this);
    auto* percentGrid = new QGridLayout(percent);
    percentGrid->addWidget(new QLabel(QStringLiteral("MinHeight(a):")), 0, 0);
    percentGrid->addLayout(WithUpDown(this, m_minHeight), 0, 1);
    percentGrid->addWidget(new QLabel(QStringLiteral("MaxHeight(b):")), 1, 0);
    percentGrid->addLayout(WithUpDown(this, m_maxHeight), 1, 1);
    bars->addWidget(new QLabel(QStringLiteral("thorshold [Gray level (1-10) ]:")), 2, 0);
    bars->addLayout(WithUpDown(this, m_grayThreshold), 2, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(size);
    layout->addLayout(bars);
    layout->addWidget(percent);
    auto* row = OkCancelRow(this, m_ok, cancel);
    row->insertWidget(0, extra2);
    row->insertWidget(0, extra1);
    layout->addLayout(row);

    // Connected before the fields are filled, so that setting the bar height further down also
    // fills in the number of lines.
    connect(m_barHeight, &QLineEdit::textChanged, this, [this] { OnBarHeightChange(); });
    connect(m_lines, &QLineEdit::textChanged, this, [this] { OnLinesChange(); });

    // Takes the first selected image in the order of the document's blocks.
    if (CQUORVINXDoc* document = m_view.GetDocument())
        for (CSeg* seg : document->GetSegArray())
            if (seg && seg->m_kind == SEG_IMAGE && seg->m_selected) {
                m_image = dynamic_cast<CImageSeg*>(seg);
                break;
            }
    if (!m_image) {
        m_ok->setEnabled(false);
        extra1->setEnabled(false);
        return;
    }
    // m_image and m_bits must be set before the bar height is, because the change handler uses
    // both. It sets OK by the same limit of 4 bits and so does not undo the line below.
    m_bits = PictureBits(m_image->FileName());
    if (m_bits < 4)
        m_ok->setEnabled(false);
    m_width->setText(Fixed2(std::fabs(m_image->m_box.right - m_image->m_box.left)));
    m_height->setText(Fixed2(BoxHeight()));
    // Triggers OnBarHeightChange: with a box 100 high and a stored height of 7.00, the line count
    // becomes 14.
    m_barHeight->setText(Fixed2(g_Profile.GetFloat(kImage, "BarHeight", 7.0f)));
    m_minHeight->setText(QString::number(g_Profile.GetInt(kImage, "BarMinHeight", 20)));
    m_maxHeight->setText(QString::number(g_Profile.GetInt(kImage, "BarMaxHeight", 80)));
    m_grayThreshold->setText(QString::number(g_Profile.GetInt(kImage, "GrayThreshold", 3)));
    m_barHeight->setFocus();
}

// The absolute value makes the height positive whichever edge has the larger coordinate; without
// an image it is 0.
float CBarSplitDlg::BoxHeight() const
{
    return m_image ? std::fabs(m_image->m_box.bottom - m_image->m_box.top) : 0.0f;
}

// The height and the line count drive each other, and m_updating breaks the circle. Without it a
// typed 7 on a box 100 high would give 14 lines, and those would write 7.14 back over what the
// user is typing.
void CBarSplitDlg::OnBarHeightChange()
{
    if (m_updating || !m_image)
        return;
    m_updating = true;
    const double d = Number(m_barHeight);
    // Stops 0 and negative heights ahead of the division. The line count then keeps its old text.
    if (!(d > 0)) {
        m_ok->setEnabled(false);
    } else {
        m_ok->setEnabled(m_bits >= 4);
        // The cast drops the fraction, so only whole bars count: 100 / 7 is 14.28 and shows as 14.
        m_lines->setText(QString::number(static_cast<long long>(BoxHeight() / d)));
    }
    m_updating = false;
}

void CBarSplitDlg::OnLinesChange()
{
    if (m_updating || !m_image)
        return;
    m_updating = true;
    const int n = Integer(m_lines);
    // OK needs at least 6 lines when the count is typed, and this also keeps 0 and negative counts
    // away from the division. A count of 8 on a box 100 high gives a bar height of 12.50.
    if (n <= 5) {
        m_ok->setEnabled(false);
    } else {
        m_ok->setEnabled(m_bits >= 4);
        m_barHeight->setText(Fixed2(BoxHeight() / n));
    }
    m_updating = false;
}

void CBarSplitDlg::accept()
{
    const double d = Number(m_barHeight);
    // Tests the button again because accept is a slot and can be reached without a click on OK. A
    // height below 1.0 leaves the dialog open with nothing stored.
    if (!m_image || !m_ok->isEnabled() || d < 1.0)
        return;
    // MakeEngravingBars is called without arguments, so the values go into the profile first. The
    // height is stored as the two-decimal text that the field shows.
    g_Profile.WriteString(kImage, "BarHeight", Fixed2(d).toStdString());
    g_Profile.WriteInt(kImage, "BarMinHeight", Integer(m_minHeight));
    g_Profile.WriteInt(kImage, "BarMaxHeight", Integer(m_maxHeight));
    g_Profile.WriteInt(kImage, "GrayThreshold", Integer(m_grayThreshold));
    std::unique_ptr<CGlyphSeg> bars = m_image->MakeEngravingBars();
    if (bars) {
        AddAsOneStep(m_view, bars.release());
    } else {
        // Nothing to add: say why rather than close as if the bars were made.
        std::string why;
        // OK is allowed from 4 bits per pixel, so pictures of 4 or 24 bits can get this far; the
        // depth is therefore the first cause looked at. What is left after depth and height is
        // reported as a read failure.
        if (m_bits != 8)
            why = "Engraving bars are made from pictures of 8 bits per pixel (grey levels); this picture has "
                + std::to_string(m_bits) + ".";
        else if (BoxHeight() < d)
            why = "The picture is lower than one bar.";
        else
            why = "The picture cannot be read:\n" + m_image->FileName();
        ShowMessageBox("BARSPLIT", "No engraving bars were made. " + why, MB_ICON_STOP);
    }
    QDialog::accept();
}

// ---- Settings ----

namespace {

// A profile key under kVector and the value that the Default button writes for it.
struct FittingKey {
    const char* key;
    float value;
};

// The key defaults of the fitting parameters, as tracing reads them with a negative "Delta".
constexpr FittingKey kFittingDefaults[] = {
    { "AlignThreshold", 0.5f },
    { "CornerAlwaysThreshold", 60 },
    { "CornerSurround", 3 },
    { "CornerThreshold", 100 },
    { "ErrorThreshold", 0.5f },
    { "FilterAlternativeSurround", 1 },
    { "FilterEpsilon", 10 },
    { "FilterIterationCount", 3 },
    { "FilterPercent", 0.33f },
    { "FilterSecondarySurround", 2 },
    { "FilterSurround", 2 },
    { "KeepKnees", 0 },
    { "LineReversionThreshold", 0.01f },
    { "LineThreshold", 0.5f },
    { "ReparameterizeImprovement", 0.1f },
    { "ReparameterizeThreshold", 30 },
    { "SubdivideSearch", 0.1f },
    { "SubdivideSurround", 4 },
    { "SubdivideThreshold", 0.03f },
    { "TangentSurround", 4 },
};

// Whole numbers are shown without decimals, others with two: 140 is "140" and 0.5 is "0.50". A
// value such as 0.004 shows as "0.00", which accept reads as 0 and turns down.
QString Shown(float value)
{
    return value == std::trunc(value) ? QString::asprintf("%.f", double(value)) : Fixed2(value);
}

} // namespace

CVectorSetDlg::CVectorSetDlg(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QString::number(IDD_VECTOR_SETTING));
    setWindowTitle(QStringLiteral("Vectorize Setting"));
    m_cornerThreshold = Control<QLineEdit>(this, IDC_CORNER_THRESHOLD);
    m_cornerSurround = Control<QLineEdit>(this, IDC_CORNER_SURROUND);
    m_errorThreshold = Control<QLineEdit>(this, IDC_ERROR_THRESHOLD);
    m_filterIterations = Control<QLineEdit>(this, IDC_FILTER_ITERATIONS);
    m_lineReversion = Control<QLineEdit>(this, IDC_LINE_REVERSION);
    m_lineThreshold = Control<QLineEdit>(this, IDC_LINE_THRESHOLD);
    m_keepKnees = Control<QCheckBox>(this, IDC_KEEP_KNEES, "Keep knees");
    auto* defaults = Control<QPushButton>(this, IDC_VECTOR_DEFAULT, "Default");
    connect(defaults, &QPushButton::clicked, this, [this] { OnDefault(); });

    auto* grid = new QGridLayout;
    const std::pair<const char*, QLineEdit*> rows[] = {
        { "Corner threshold (90-160)", m_cornerThreshold },
        { "Corner surround (2-10)", m_cornerSurround },
        { "Error threshold (0.12-1.0)", m_errorThreshold },
        { "Filter iterations (2-8)", m_filterIterations },
        { "Line reversion threshold (10.0-20.0)", m_lineReversion },
        { "Line threshold (0.05-1.0)", m_lineThreshold },
    };
    int r = 0;
    // The label uses the row number before the field's call moves it on, so both share a row;
    // afterwards r is the free row for the check box.
    for (const auto& [label, field] : rows) {
        grid->addWidget(new QLabel(QString::fromUtf8(label)), r, 0);
        grid->addWidget(field, r++, 1);
    }
    grid->addWidget(m_keepKnees, r, 0, 1, 2);
    QPushButton* ok = nullptr;
    QPushButton* cancel = nullptr;
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    auto* buttons = OkCancelRow(this, ok, cancel);
    buttons->insertWidget(0, defaults);
    layout->addLayout(buttons);
    LoadControls();
}

void CVectorSetDlg::LoadControls()
{
    // These two are kept as floats in the profile but edited as whole numbers, so a stored 3.7
    // shows as 3. The fallbacks in this method apply while a key is absent and are a set of their
    // own: CornerThreshold shows 140 then, but 100 after Default.
    m_cornerSurround->setText(QString::number(int(g_Profile.GetFloat(kVector, "CornerSurround", 10))));
    m_filterIterations->setText(QString::number(int(g_Profile.GetFloat(kVector, "FilterIterationCount", 3))));
    m_cornerThreshold->setText(Shown(g_Profile.GetFloat(kVector, "CornerThreshold", 140)));
    m_errorThreshold->setText(Shown(g_Profile.GetFloat(kVector, "ErrorThreshold", 0.5f)));
    m_lineReversion->setText(Shown(g_Profile.GetFloat(kVector, "LineReversionThreshold", 11.1f)));
    m_lineThreshold->setText(Shown(g_Profile.GetFloat(kVector, "LineThreshold", 0.2f)));
    // atoi stops at the decimal point, so text such as "1.000000" counts as checked.
    m_keepKnees->setChecked(std::atoi(g_Profile.GetString(kVector, "KeepKnees", "0").c_str()) != 0);
}

// Writes every key of the table, including those without a field here, and does so at once: Cancel
// afterwards does not bring the old values back. The fields are then loaded again from the
// profile.
void CVectorSetDlg::OnDefault()
{
    for (const FittingKey& entry : kFittingDefaults)
        g_Profile.WriteFloat(kVector, entry.key, entry.value);
    LoadControls();
}

void CVectorSetDlg::accept()
{
    const int cornerSurround = Integer(m_cornerSurround);
    const double cornerThreshold = Number(m_cornerThreshold);
    const double errorThreshold = Number(m_errorThreshold);
    const int filterIterations = Integer(m_filterIterations);
    const double lineReversion = Number(m_lineReversion);
    const double lineThreshold = Number(m_lineThreshold);
    // Every field is checked before the first write: a field that reads as 0 keeps the dialog
    // open with nothing stored, never half the keys.
    const std::pair<QLineEdit*, bool> checks[] = {
        { m_cornerSurround, cornerSurround != 0 },
        { m_cornerThreshold, cornerThreshold != 0 },
        { m_errorThreshold, errorThreshold != 0 },
        { m_filterIterations, filterIterations != 0 },
        { m_lineReversion, lineReversion != 0 },
        { m_lineThreshold, lineThreshold != 0 },
    };
    // The first field that reads as 0, whether empty, not a number or a real 0, gets the focus
    // with its text selected for retyping. The check box is not in the list because 0 is a proper
    // value for it.
    for (const auto& [field, ok] : checks)
        if (!ok) {
            field->setFocus();
            field->selectAll();
            return;
        }
    g_Profile.WriteFloat(kVector, "CornerSurround", float(cornerSurround));
    g_Profile.WriteFloat(kVector, "CornerThreshold", float(cornerThreshold));
    g_Profile.WriteFloat(kVector, "ErrorThreshold", float(errorThreshold));
    g_Profile.WriteFloat(kVector, "FilterIterationCount", float(filterIterations));
    // Written as a float like the other keys, the same way OnDefault writes it. Table keys without
    // a field keep what the profile has.
    g_Profile.WriteFloat(kVector, "KeepKnees", m_keepKnees->isChecked() ? 1.0f : 0.0f);
    g_Profile.WriteFloat(kVector, "LineReversionThreshold", float(lineReversion));
    g_Profile.WriteFloat(kVector, "LineThreshold", float(lineThreshold));
    QDialog::accept();
}
