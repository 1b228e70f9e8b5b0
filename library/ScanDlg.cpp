/*
 * Runs the Scan dialog, which is both a window and a scan session: it takes a picture from a
 * scanner, holds it in m_scan, and draws, saves or traces it from there. OnScan drives the session
 * through its numbered states, and RunTransfer does the reading on a worker thread while a local
 * event loop keeps the window alive. The two sides share the atomic m_stop, which the window sets
 * and the worker polls. A finished scan arrives through OnImage, whereas a preview goes back to
 * the options dialog and leaves m_scan alone. OnOK turns the held picture into a block, places it
 * on the page and records it for undo.
 */
#include "library/ScanDlg.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QEventLoop>
#include <QFileDialog>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <filesystem>
#include <thread>

#include "app/QUORVINXDoc.h"
#include "app/QUORVINXView.h"
#include "app/UndoRecords.h"
#include "library/ImageVectorizer.h"
#include "library/ImportDlg.h"
#include "library/ScanOptionsDlg.h"
#include "model/GlyphSeg.h"
#include "model/Seg.h"
#include "platform/DialogRunner.h"
#include "platform/MessageBox.h"
#include "platform/Profile.h"
#include "resources/CommandIds.h"

namespace {

constexpr const char* kTitle = "Scan";

// The replaceable hooks live in function-local statics, built at the first call, so a setter works
// even while other global objects are still being constructed. An empty function means the
// built-in behaviour.
ScanBackendFactory& Factory()
{
    static ScanBackendFactory factory;
    return factory;
}

ScanFileAsker& FileAsker()
{
    static ScanFileAsker asker;
    return asker;
}

ScanMaskTracer& MaskTracer()
{
    static ScanMaskTracer tracer;
    return tracer;
}

// The device chosen last in this run; later dialogs start with it, as a scanner manager keeps
// its default.
std::string& DefaultDevice()
{
    static std::string device;
    return device;
}

// Ties the wait cursor to a scope, so that early returns and exceptions restore it too. Qt stacks
// override cursors, so each set needs exactly one restore; a copy would restore twice, which is
// why copying is deleted.
class WaitCursor {
public:
    WaitCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QGuiApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

// Returns an empty string when the user cancels, which OnSave takes as nothing to write.
std::string AskWithDialog(QWidget* parent, const std::string& folder)
{
    QFileDialog dialog(parent, QString::fromUtf8("存储图像"), QString::fromStdString(folder));
    dialog.setNameFilters(ToQtFilters("位图文件Bitmap(*.BMP)|*.BMP|"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setDefaultSuffix(QStringLiteral("BMP"));
    dialog.setOption(QFileDialog::ReadOnly, false);
    if (RunModalDialog(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().first().toStdString();
}

// The traced block of one mask through the Vector library; it stays loaded for the call only.
std::unique_ptr<CSeg> TraceWithVectorLibrary(
    CVectorDll& library, const std::vector<uint8_t>& mask, int width, int height, QWidget* window)
{
    // The library answers with a serialized record, from which the block is built. An empty record
    // means there is no block, and the null result travels up through TraceScan to OnOK, which
    // then leaves the dialog open.
    const std::vector<uint8_t> record = library.ImageVector(mask, width, height, window);
    if (record.empty())
        return nullptr;
    return CSeg::CreateFromRecord(record.data(), record.size());
}

} // namespace

// The picture frame: draws the held scan inside its border.
class CScanPicture : public QFrame {
public:
    explicit CScanPicture(CScanDlg* dialog)
        : QFrame(dialog)
        , m_dialog(dialog)
    {
        setFrameShape(QFrame::Box);
    }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        QFrame::paintEvent(event);
        m_dialog->PaintPicture();
    }

private:
    CScanDlg* m_dialog;
};

// Shrinks but never enlarges. For a 300 x 200 frame and a 1200 x 1600 scan the ratios are 0.25 and
// 0.125; the smaller one gives 150 x 200, so both sides fit. Sizes of zero or less are handed back
// unchanged, before the divisions.
void ScanDrawSize(int frameWidth, int frameHeight, int width, int height, int& drawWidth, int& drawHeight)
{
    drawWidth = width;
    drawHeight = height;
    if (width <= 0 || height <= 0)
        return;
    const double rx = double(frameWidth) / width;
    const double ry = double(frameHeight) / height;
    if (rx >= 1 && ry >= 1)
        return;
    const double s = std::min(rx, ry);
    drawWidth = int(width * s);
    drawHeight = int(height * s);
}

// A null backend selects SANE here, so callers may pass an empty pointer. The widgets get their
// control numbers as object names.
CScanDlg::CScanDlg(CQUORVINXView* view, std::unique_ptr<CScanBackend> backend, QWidget* parent)
    : QDialog(parent)
    , CScanSession(backend ? std::move(backend) : CreateSaneBackend())
    , m_view(view)
{
    setObjectName(QStringLiteral("222"));
    setWindowTitle(QString::fromUtf8(kTitle));
    auto* layout = new QHBoxLayout(this);
    m_picture = new CScanPicture(this);
    m_picture->setObjectName(QString::number(IDC_SCAN_PICTURE));
    m_picture->setFixedSize(300, 200);
    auto* left = new QVBoxLayout;
    layout->addLayout(left);
    left->addWidget(m_picture);
    m_progress = new QProgressBar(this);
    m_progress->setObjectName(QString::fromLatin1(kScanProgressName));
    m_progress->setRange(0, 100);
    m_progress->hide();
    left->addWidget(m_progress);
    auto* buttons = new QVBoxLayout;
    layout->addLayout(buttons);
    auto addButton = [&](int id, const char* text) {
        auto* button = new QPushButton(QString::fromUtf8(text), this);
        button->setObjectName(QString::number(id));
        // Push buttons in a QDialog are automatic defaults unless told otherwise, and Enter would
        // then click one of them.
        button->setAutoDefault(false);
        buttons->addWidget(button);
        return button;
    };
    m_select = addButton(IDC_SCAN_SELECT, "Select Twain");
    m_scanButton = addButton(IDC_SCAN_SCAN, "Scan");
    m_save = addButton(IDC_SCAN_SAVE, "Save");
    m_vector = addButton(IDC_SCAN_VECTOR, "Vector");
    m_cancel = addButton(IDC_SCAN_CANCEL, "CANCEL");
    buttons->addStretch();
    // Everything except CANCEL starts disabled; OnInitDialog and EnableButtons switch the buttons
    // on as the session and the held scan allow.
    for (QPushButton* button : { m_select, m_scanButton, m_save, m_vector })
        button->setEnabled(false);
    connect(m_select, &QPushButton::clicked, this, [this] { OnSelectSource(); });
    connect(m_scanButton, &QPushButton::clicked, this, [this] { OnScan(); });
    connect(m_save, &QPushButton::clicked, this, [this] { OnSave(); });
    connect(m_vector, &QPushButton::clicked, this, [this] { OnOK(); });
    connect(m_cancel, &QPushButton::clicked, this, [this] { OnCancel(); });
    // This has to come last, because it enables buttons created above.
    OnInitDialog();
}

CScanDlg::~CScanDlg()
{
    m_stop = true;
    // The session steps down while this dialog's hooks can still run.
    DropToState(1);
}

// Reaching state 3, with the source manager open, is what makes Select and Scan usable. Save and
// Vector stay off, since no picture is held yet.
void CScanDlg::OnInitDialog()
{
    m_scan.Free();
    SelectDevice(DefaultDevice());
    if (!IsAvailable())
        return; // no scanner library: only Cancel works
    if (!OpenSourceManager())
        OnError(StepManager);
    if (GetState() == 3) {
        m_select->setEnabled(true);
        m_scanButton->setEnabled(true);
    }
}

// The state on entry is saved and restored on both ways out, so choosing a device leaves the
// session no higher than it was.
void CScanDlg::OnSelectSource()
{
    const int saved = GetState();
    if (!OpenSourceManager()) {
        OnError(StepManager);
        DropToState(saved);
        return;
    }
    // Our own device list; the choice becomes the default of this run.
    QDialog chooser(this);
    chooser.setObjectName(QStringLiteral("ScanSource"));
    chooser.setWindowTitle(QStringLiteral("Select Scanner"));
    auto* layout = new QVBoxLayout(&chooser);
    auto* list = new QListWidget(&chooser);
    list->setObjectName(QStringLiteral("list"));
    layout->addWidget(list);
    // Row 0 stays current when the selected device is not in the list, for example before any
    // choice was made.
    int current = 0;
    for (size_t i = 0; i < Devices().size(); ++i) {
        const ScanDevice& device = Devices()[i];
        list->addItem(QString::fromStdString(device.vendor + " " + device.model + " (" + device.name + ")"));
        if (device.name == SelectedDevice())
            current = int(i);
    }
    if (list->count())
        list->setCurrentRow(current);
    auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &chooser);
    layout->addWidget(box);
    connect(box, &QDialogButtonBox::accepted, &chooser, &QDialog::accept);
    connect(box, &QDialogButtonBox::rejected, &chooser, &QDialog::reject);
    if (RunModalDialog(chooser) == QDialog::Accepted) {
        const int row = list->currentRow();
        // currentRow is -1 for an empty list; pressing OK then changes nothing.
        if (row >= 0 && size_t(row) < Devices().size()) {
            SelectDevice(Devices()[size_t(row)].name);
            DefaultDevice() = SelectedDevice();
        }
    }
    DropToState(saved);
}

// Order of calls: Acquire, the options, BeginTransfer, RunTransfer, FinishTransfer, then
// CloseRequest. The m_scanning test is needed because RunTransfer keeps handling events, so this
// method could otherwise be entered again in the middle of a reading.
void CScanDlg::OnScan()
{
    if (m_scanning || !Acquire())
        return;
    // The scanner's own dialog: how to scan. A device that tells no options scans as it is set.
    std::vector<ScanOption> options;
    GetOptions(options);
    if (!options.empty()) {
        CScanOptionsDlg dialog(
            options, [this](const ScanSettings& settings) { return PreviewScan(settings); }, this);
        if (RunModalDialog(dialog) != QDialog::Accepted) {
            CloseRequest();
            return;
        }
        // Previews set options on the same open device, so the values finally chosen are sent
        // again here before the real scan. The first one refused gives up the whole scan.
        for (const auto& [name, value] : dialog.Settings())
            if (!SetOption(name, value)) {
                OnError(StepEnable);
                CloseRequest();
                return;
            }
    }
    // The image is read at once; the device is closed again afterwards, leaving the dialog
    // ready for another scan.
    if (!BeginTransfer())
        return;
    std::vector<uint8_t> dib;
    const ScanStatus status = RunTransfer(dib);
    FinishTransfer(status, std::move(dib));
    // FinishTransfer may already have lowered the state, so the request is closed only if the
    // session still stands at 5 or above.
    if (GetState() >= 5)
        CloseRequest();
    // reject() could only note the wish to close while the reading ran. m_scanning is false again
    // by now, so OnCancel really closes the dialog.
    if (m_closeAfterScan)
        OnCancel();
}

// Blocks its caller until the reading ends, but keeps the window answering. Both OnScan and
// PreviewScan use it, and each must call BeginTransfer first and settle the session's states
// afterwards.
ScanStatus CScanDlg::RunTransfer(std::vector<uint8_t>& dib)
{
    m_stop = false;
    m_scanning = true;
    EnableButtons();
    m_progress->setValue(0);
    m_progress->show();
    ScanStatus status = ScanStatus::Error;
    QEventLoop loop;
    // Holds the last percentage posted, so that many small reads within one percent queue a single
    // update. Starting at -1 lets 0 percent through.
    std::atomic<int> shown { -1 };
    // Only the scanner is touched off this thread; the widgets hear of the progress through
    // queued calls, and the session's states move here once the reading is over.
    std::thread worker([&] {
        status = ReadImage(dib, [&](uint64_t received, uint64_t expected) {
            // A total of 0 means the length is unknown: the bar stays where it is and the division
            // is skipped. Otherwise 512000 of 2048000 bytes gives 25, and a device sending more
            // than expected is held at 100.
            if (expected) {
                const int percent = int(std::min<uint64_t>(100, received * 100 / expected));
                if (shown.exchange(percent) != percent)
                    QMetaObject::invokeMethod(
                        m_progress, [this, percent] { m_progress->setValue(percent); }, Qt::QueuedConnection);
            }
            // This is how a cancel reaches the worker: OnCancel and reject set m_stop, and the
            // next progress call hands false back to ReadImage.
            return !m_stop.load();
        });
        // The quit must be queued. If the worker ended before loop.exec() had started, a direct
        // quit would be lost and the loop would wait forever; a posted one is delivered once the
        // loop runs.
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    loop.exec();
    // The worker writes status and dib and refers to locals of this function, so it must be joined
    // before they are read or go out of scope.
    worker.join();
    // Progress calls still queued come to nothing: the bar is hidden.
    m_progress->hide();
    m_scanning = false;
    EnableButtons();
    return status;
}

// Called by the options dialog while OnScan waits for it, on the device that OnScan opened. A null
// image stands for failure or cancellation, and OnError has reported an error of its own by then.
QImage CScanDlg::PreviewScan(const ScanSettings& settings)
{
    for (const auto& [name, value] : settings)
        if (!SetOption(name, value)) {
            OnError(StepEnable);
            return {};
        }
    if (!BeginTransfer())
        return {};
    std::vector<uint8_t> dib;
    const ScanStatus status = RunTransfer(dib);
    // The preview is no image of the dialog's: the states go back without OnImage.
    if (status == ScanStatus::Error) {
        OnError(StepTransfer);
        ResetTransfers();
        return {};
    }
    // FinishTransfer is not used here, so the state is raised to 7 by hand before EndTransfer
    // steps back from it. This happens before the status test, so that a cancelled preview also
    // leaves the session ready for the real scan.
    SetState(7);
    EndTransfer();
    if (status != ScanStatus::Good)
        return {};
    CDib preview;
    preview.Assign(dib.data(), dib.size());
    return preview.CreateBitmap();
}

// Derives all four buttons from three facts: whether a reading runs, whether the session is at
// state 3 or above, and whether a scan is held. Call it after any of them changes; a running scan
// disables all four.
void CScanDlg::EnableButtons()
{
    BitmapInfoHeader header {};
    const bool held = m_scan.GetInfoHeader(&header) != 0;
    const bool open = GetState() >= 3;
    m_select->setEnabled(!m_scanning && open);
    m_scanButton->setEnabled(!m_scanning && open);
    m_save->setEnabled(!m_scanning && held);
    // Any scan of one plane can be traced: grey and colour through the threshold.
    m_vector->setEnabled(!m_scanning && held && header.planes == 1);
}

void CScanDlg::OnImage(std::vector<uint8_t> dib)
{
    m_scan.Free();
    m_scan.Assign(dib.data(), dib.size());
    // RunTransfer refreshed the buttons before this picture was held, so Save and Vector need
    // another look now.
    EnableButtons();
    m_picture->update();
}

// A cancelled scan gets its own text without the session's last error, since the user asked for
// it.
void CScanDlg::OnError(int step)
{
    std::string text = step == StepCancelled ? "The scan was cancelled." : "A TWAIN error occurred.";
    if (step != StepCancelled && !LastError().empty())
        text += "\n" + LastError();
    ShowMessageBox(kTitle, text, MB_ICON_INFORMATION);
}

// Runs only from the frame's paintEvent, because Qt allows a painter on a widget only during its
// paint event.
void CScanDlg::PaintPicture()
{
    if (m_scan.IsNull())
        return;
    const QImage image = m_scan.CreateBitmap();
    if (image.isNull())
        return;
    QPainter painter(m_picture);
    // The drawing size is reckoned from the whole frame, but drawing starts one pixel in. A
    // picture shrunk to the full 300 x 200 would run over the right and bottom border; the clip
    // keeps it inside.
    const QRect inner = m_picture->rect().adjusted(1, 1, -1, -1);
    painter.setClipRect(inner);
    int w = 0, h = 0;
    ScanDrawSize(m_picture->width(), m_picture->height(), image.width(), image.height(), w, h);
    painter.drawImage(QRect(inner.topLeft(), QSize(w, h)), image);
}

void CScanDlg::OnSave()
{
    if (m_scan.IsNull())
        return;
    std::string folder = g_Profile.GetString("SystemParam", "Image");
    // The remembered folder may have been removed or be on a drive that is not mounted; the home
    // folder takes its place.
    if (folder.empty() || !std::filesystem::is_directory(folder))
        folder = QDir::homePath().toStdString();
    // The name is kept whole, however long.
    const std::string path = FileAsker() ? FileAsker()(this, folder) : AskWithDialog(this, folder);
    if (path.empty())
        return;
    std::string chosenFolder = std::filesystem::path(path).parent_path().string();
    if (!chosenFolder.empty() && chosenFolder.back() != '/')
        chosenFolder += '/';
    // The folder is stored before the file is written, so it is remembered even when writing
    // fails.
    g_Profile.WriteString("SystemParam", "Image", chosenFolder);
    int written = 0;
    {
        // The inner scope restores the normal cursor before a message box can appear.
        WaitCursor wait;
        written = m_scan.SaveBmp(path);
    }
    if (!written)
        ShowMessageBox(kTitle, "The picture could not be written:\n" + path, MB_ICON_STOP);
}

QImage CScanDlg::ThresholdScan(const QImage& picture, int threshold)
{
    const QImage rgb = picture.convertToFormat(QImage::Format_RGB32);
    QImage mono(rgb.size(), QImage::Format_Mono);
    if (rgb.isNull() || mono.isNull())
        return {};
    // Index 0 is white and 1 is black; TraceScan relies on ink being 1 when it picks the mask.
    mono.setColorTable({ qRgb(255, 255, 255), qRgb(0, 0, 0) });
    for (int y = 0; y < rgb.height(); ++y) {
        const auto* in = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
        uchar* out = mono.scanLine(y);
        // A new QImage has undefined contents and the loop only sets bits, so each row is cleared
        // first, padding included.
        std::fill(out, out + mono.bytesPerLine(), uchar(0));
        // Eight pixels share a byte, leftmost in the highest bit: x = 10 sets 0x20 in byte 1. The
        // sum runs from 0 to 765, so with a threshold of 512 a grey of 170 (510) is ink and 171
        // (513) is paper.
        for (int x = 0; x < rgb.width(); ++x)
            if (qRed(in[x]) + qGreen(in[x]) + qBlue(in[x]) <= threshold)
                out[x >> 3] |= uchar(0x80 >> (x & 7));
    }
    return mono;
}

std::unique_ptr<CSeg> CScanDlg::TraceScan(const QImage& scan, QWidget* dialog)
{
    CVectorDll library;
    // With a tracer installed the Vector library is not loaded at all, so tracing then works
    // without it.
    if (!MaskTracer() && !library.Load())
        return nullptr;
    // Two-colour scans are traced as they are; others through the brightness threshold.
    const QImage picture
        = scan.depth() == 1 ? scan : ThresholdScan(scan, g_Profile.GetInt("VECTOR", "BlackThreshold", 512));
    DibRows rows;
    if (!GetDibRows(picture, rows))
        return nullptr;
    std::vector<uint32_t> colours;
    const unsigned count = CountImageColors(rows, colours, 2);
    if (count > 2) {
        MessageBeep(0);
        return nullptr;
    }
    // A picture of a single colour has no outline between ink and paper, so there is nothing to
    // trace.
    if (count < 2 || colours.size() < 2)
        return nullptr;
    // A two-colour scan: the paper is the colour most pixels have, whichever colour the first
    // pixel is (a scan starting with ink would otherwise trace the paper around it). A scan
    // made two-coloured here says itself which is ink: the dark side of the threshold, however
    // much of the picture it covers.
    std::vector<uint8_t> masks[2] = { MakeColorMask(rows, colours[0]), MakeColorMask(rows, colours[1]) };
    const auto inked
        = [](const std::vector<uint8_t>& mask) { return std::count(mask.begin(), mask.end(), 1); };
    const bool thresholded = scan.depth() != 1;
    // For a 1-bit scan with 9000 and 1000 pixels in the two masks, the second is ink; equal counts
    // also take the second. For a thresholded picture the counts do not matter, only which colour
    // is index 1.
    const std::vector<uint8_t>& ink = thresholded ? (colours[0] == 1 ? masks[0] : masks[1])
        : inked(masks[0]) < inked(masks[1])       ? masks[0]
                                                  : masks[1];
    const int width = rows.header.width;
    // A DIB header has a negative height when its rows are stored top row first; the tracer needs
    // the plain row count.
    const int height = std::abs(rows.header.height);
    std::unique_ptr<CSeg> block;
    {
        WaitCursor wait;
        block = MaskTracer() ? MaskTracer()(ink, width, height, dialog)
                             : TraceWithVectorLibrary(library, ink, width, height, dialog);
    }
    if (dialog)
        dialog->update();
    return block;
}

// Any early return leaves the dialog open with the scan still held, so the user can save it or
// scan again.
void CScanDlg::OnOK()
{
    if (m_scan.IsNull() || !m_view || !m_view->GetDocument())
        return;
    const QImage picture = m_scan.CreateBitmap();
    if (picture.isNull())
        return;
    std::unique_ptr<CSeg> block = TraceScan(picture, this);
    if (!block)
        return;
    // The longer side covers 150 screen pixels at the current zoom; the picture's top-left
    // corner goes to the page point under the view's client point (50, 50).
    const double k = m_view->GetScale();
    // At a scale of 2 page units per screen pixel, a 1200 x 1600 picture gets f = 2 * 150 / 1600 =
    // 0.1875, so its longer side becomes 300 units, or 150 pixels on screen.
    const float f = float(k * 150.0 / std::max(picture.width(), picture.height()));
    FloatPoint at { 50, 50 };
    if (const CMatrix* viewMatrix = m_view->GetViewMatrix(); viewMatrix && viewMatrix->IsInvertible()) {
        const std::unique_ptr<CMatrix> inverse(viewMatrix->Inverse());
        inverse->TransformPoint(at);
    } else {
        // Without a usable view matrix only the scale is known, so the point is reckoned from the
        // page origin.
        at.x = float(50 * k);
        at.y = float(50 * k);
    }
    block->m_matrix = CMatrix(f, 0, 0, f, at.x, at.y);
    // The traced box is still in picture pixels; the block's new matrix brings it to page
    // coordinates.
    block->m_matrix.TransformRect(block->m_box);

    CQUORVINXDoc* document = m_view->GetDocument();
    // This function's ownership ends here: the same raw pointer goes to the undo item and to the
    // document, and must not be deleted below.
    CSeg* added = block.release();
    CUndoStack& undo = m_view->GetUndoStack();
    undo.BeginUndoStep(false);
    if (m_view->IsUndoRecording())
        undo.AppendUndoItem(new CUndoAddSeg(added));
    document->AddSeg(added);
    undo.EndUndoStep();
    added->InvalidateOnView(m_view, true);
    document->SetModifiedFlag(true);
    m_scan.Free();
    // The base class is named on purpose. This class's own accept() would call OnOK again, which
    // returns at once now that the scan is freed, and the dialog would stay open.
    QDialog::accept();
}

// During a reading this only raises the stop flag and the dialog stays open, with the earlier scan
// still held; a second press closes it. QDialog::reject is called by name because the override
// below calls OnCancel and would recurse.
void CScanDlg::OnCancel()
{
    if (m_scanning) {
        m_stop = true;
        return;
    }
    m_scan.Free();
    QDialog::reject();
}

// Qt comes here for Escape and for the window's close button. Unlike CANCEL, which only stops a
// running scan, this also asks for the dialog to close afterwards.
void CScanDlg::reject()
{
    // Closing the window during a scan stops it; the dialog closes when the reading has ended.
    if (m_scanning) {
        m_stop = true;
        m_closeAfterScan = true;
        return;
    }
    OnCancel();
}

void CScanDlg::accept()
{
    if (m_scanning)
        return;
    // Enter traces as the Vector button does, and only when it could.
    if (m_vector->isEnabled())
        OnOK();
}

namespace {

void AddScanCommand(CQUORVINXView& view)
{
    // The handler keeps a reference to the view, so it must not outlive it; the view itself holds
    // the command.
    view.AddExtensionCommand(ID_SCAN, [&view](int) { OnScan(view); });
}

} // namespace

int OnScan(CQUORVINXView& view)
{
    // Without a factory a null backend is passed, which the constructor turns into SANE.
    CScanDlg dialog(&view, Factory() ? Factory()() : nullptr, &view);
    return RunModalDialog(dialog) == QDialog::Accepted ? 1 : -1;
}

void RegisterScanCommand()
{
    AddViewCommandExtension(&AddScanCommand);
}

// Like the two setters below, it moves the old function out and returns it, so a caller can put it
// back later. The change affects dialogs opened afterwards, not one already running.
ScanBackendFactory SetScanBackendFactory(ScanBackendFactory factory)
{
    ScanBackendFactory previous = std::move(Factory());
    Factory() = std::move(factory);
    return previous;
}

// The asker is looked up at each save, so a change here takes effect even for an open dialog.
ScanFileAsker SetScanFileAsker(ScanFileAsker asker)
{
    ScanFileAsker previous = std::move(FileAsker());
    FileAsker() = std::move(asker);
    return previous;
}

ScanMaskTracer SetScanMaskTracer(ScanMaskTracer tracer)
{
    ScanMaskTracer previous = std::move(MaskTracer());
    MaskTracer() = std::move(tracer);
    return previous;
}
