#include "library/ScanDlg.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <filesystem>

#include "app/QUORVINXDoc.h"
#include "app/QUORVINXView.h"
#include "app/UndoRecords.h"
#include "library/ImageVectorizer.h"
#include "model/GlyphSeg.h"
#include "model/Seg.h"
#include "platform/DialogRunner.h"
#include "platform/MessageBox.h"
#include "platform/Profile.h"
#include "resources/CommandIds.h"

namespace {

constexpr const char* kTitle = "Scan";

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

class WaitCursor {
public:
    WaitCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QGuiApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

std::string AskWithDialog(QWidget* parent, const std::string& folder)
{
    QFileDialog dialog(parent, QStringLiteral("Save Image"), QString::fromStdString(folder),
        QStringLiteral("Bitmap (*.BMP *.bmp)"));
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
    layout->addWidget(m_picture);
    auto* buttons = new QVBoxLayout;
    layout->addLayout(buttons);
    auto addButton = [&](int id, const char* text) {
        auto* button = new QPushButton(QString::fromUtf8(text), this);
        button->setObjectName(QString::number(id));
        button->setAutoDefault(false);
        buttons->addWidget(button);
        return button;
    };
    m_select = addButton(IDC_SCAN_SELECT, "Select Scanner");
    m_scanButton = addButton(IDC_SCAN_SCAN, "Scan");
    m_save = addButton(IDC_SCAN_SAVE, "Save");
    m_vector = addButton(IDC_SCAN_VECTOR, "Vector");
    m_cancel = addButton(IDC_SCAN_CANCEL, "Cancel");
    buttons->addStretch();
    for (QPushButton* button : { m_select, m_scanButton, m_save, m_vector })
        button->setEnabled(false);
    connect(m_select, &QPushButton::clicked, this, [this] { OnSelectSource(); });
    connect(m_scanButton, &QPushButton::clicked, this, [this] { OnScan(); });
    connect(m_save, &QPushButton::clicked, this, [this] { OnSave(); });
    connect(m_vector, &QPushButton::clicked, this, [this] { OnOK(); });
    connect(m_cancel, &QPushButton::clicked, this, [this] { OnCancel(); });
    OnInitDialog();
}

CScanDlg::~CScanDlg()
{
    // The session steps down while this dialog's hooks can still run.
    DropToState(1);
}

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
        if (row >= 0 && size_t(row) < Devices().size()) {
            SelectDevice(Devices()[size_t(row)].name);
            DefaultDevice() = SelectedDevice();
        }
    }
    DropToState(saved);
}

void CScanDlg::OnScan()
{
    if (!Acquire())
        return;
    // A scanner has no dialog of its own here: the image is ready at once, and the device is
    // closed again afterwards, leaving the dialog ready for another scan.
    WaitCursor wait;
    TransferReady();
    if (GetState() >= 5)
        CloseRequest();
}

void CScanDlg::OnImage(std::vector<uint8_t> dib)
{
    m_scan.Free();
    m_scan.Assign(dib.data(), dib.size());
    BitmapInfoHeader header {};
    const bool held = m_scan.GetInfoHeader(&header) != 0;
    m_save->setEnabled(held);
    m_vector->setEnabled(held && header.planes == 1 && header.bitCount == 1);
    m_picture->update();
}

void CScanDlg::OnError(int step)
{
    std::string text = step == StepCancelled ? "The scan was cancelled." : "A scanner error occurred.";
    if (step != StepCancelled && !LastError().empty())
        text += "\n" + LastError();
    ShowMessageBox(kTitle, text, MB_ICON_INFORMATION);
}

void CScanDlg::PaintPicture()
{
    if (m_scan.IsNull())
        return;
    const QImage image = m_scan.CreateBitmap();
    if (image.isNull())
        return;
    QPainter painter(m_picture);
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
    if (folder.empty() || !std::filesystem::is_directory(folder))
        folder = QDir::homePath().toStdString();
    // The name is kept whole, however long.
    const std::string path = FileAsker() ? FileAsker()(this, folder) : AskWithDialog(this, folder);
    if (path.empty())
        return;
    std::string chosenFolder = std::filesystem::path(path).parent_path().string();
    if (!chosenFolder.empty() && chosenFolder.back() != '/')
        chosenFolder += '/';
    g_Profile.WriteString("SystemParam", "Image", chosenFolder);
    int written = 0;
    {
        WaitCursor wait;
        written = m_scan.SaveBmp(path);
    }
    if (!written)
        ShowMessageBox(kTitle, "The picture could not be written:\n" + path, MB_ICON_STOP);
}

std::unique_ptr<CSeg> CScanDlg::TraceScan(const QImage& picture, QWidget* dialog)
{
    CVectorDll library;
    if (!MaskTracer() && !library.Load())
        return nullptr;
    DibRows rows;
    if (!GetDibRows(picture, rows))
        return nullptr;
    std::vector<uint32_t> colours;
    const unsigned count = CountImageColors(rows, colours, 2);
    if (count > 2) {
        MessageBeep(0);
        return nullptr;
    }
    if (count < 2 || colours.size() < 2)
        return nullptr;
    // The paper is the colour most pixels have, whichever colour the first pixel is: a scan
    // starting with ink would otherwise trace the paper around it.
    std::vector<uint8_t> masks[2] = { MakeColorMask(rows, colours[0]), MakeColorMask(rows, colours[1]) };
    const auto inked
        = [](const std::vector<uint8_t>& mask) { return std::count(mask.begin(), mask.end(), 1); };
    const std::vector<uint8_t>& ink = inked(masks[0]) < inked(masks[1]) ? masks[0] : masks[1];
    const int width = rows.header.width;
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
    const float f = float(k * 150.0 / std::max(picture.width(), picture.height()));
    FloatPoint at { 50, 50 };
    if (const CMatrix* viewMatrix = m_view->GetViewMatrix(); viewMatrix && viewMatrix->IsInvertible()) {
        const std::unique_ptr<CMatrix> inverse(viewMatrix->Inverse());
        inverse->TransformPoint(at);
    } else {
        at.x = float(50 * k);
        at.y = float(50 * k);
    }
    block->m_matrix = CMatrix(f, 0, 0, f, at.x, at.y);
    block->m_matrix.TransformRect(block->m_box);

    CQUORVINXDoc* document = m_view->GetDocument();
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
    QDialog::accept();
}

void CScanDlg::OnCancel()
{
    m_scan.Free();
    QDialog::reject();
}

void CScanDlg::reject()
{
    OnCancel();
}

void CScanDlg::accept()
{
    // Enter traces as the Vector button does, and only when it could.
    if (m_vector->isEnabled())
        OnOK();
}

namespace {

void AddScanCommand(CQUORVINXView& view)
{
    view.AddExtensionCommand(ID_SCAN, [&view](int) { OnScan(view); });
}

} // namespace

int OnScan(CQUORVINXView& view)
{
    CScanDlg dialog(&view, Factory() ? Factory()() : nullptr, &view);
    return RunModalDialog(dialog) == QDialog::Accepted ? 1 : -1;
}

void RegisterScanCommand()
{
    AddViewCommandExtension(&AddScanCommand);
}

ScanBackendFactory SetScanBackendFactory(ScanBackendFactory factory)
{
    ScanBackendFactory previous = std::move(Factory());
    Factory() = std::move(factory);
    return previous;
}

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
