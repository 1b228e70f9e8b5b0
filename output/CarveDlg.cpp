/*
 * Drives one carving job from a modal dialog. The constructor builds the controls and fills them
 * from the settings; OnOK loads the chosen profile, saves the choices and calls CarveOut, which
 * renders the blocks into a white bitmap, opens the device on m_Port and scans the bitmap row by
 * row. The job runs inside the click handler and pumps events between rows, so the buttons work
 * while it is under way. Both sides share m_idle: the handlers raise it, and the device reads the
 * same integer as its stop flag.
 */
#include "output/CarveDlg.h"

#include <fcntl.h>
#include <unistd.h>

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <memory>

#include "model/Seg.h"
#include "model/SegArray.h"
#include "output/PortSetupDlg.h"
#include "platform/Bitmap.h"
#include "platform/DeviceContext.h"
#include "platform/DialogControls.h"
#include "platform/DialogRunner.h"
#include "platform/MessageBox.h"
#include "resources/DialogIds.h"
#include "resources/Resource.h"

using namespace dlg;

namespace {

constexpr const char* InfoSection = "CarveInfo";
// Kinds never carved: images, and the kind the design view also leaves out of its drawing.
constexpr uint8_t kSkippedKind = 240;
// The selection state of a block being moved.
constexpr uint32_t kBeingMoved = 2;

// Selects the first entry that begins with the name, in any letter case; the first entry when
// there is none.
void SelectStartingWith(QComboBox* list, const std::string& name)
{
    const int found = name.empty() ? -1 : list->findText(QString::fromStdString(name), Qt::MatchStartsWith);
    // An empty list gets index -1, which is no selection.
    list->setCurrentIndex(found >= 0 ? found : (list->count() > 0 ? 0 : -1));
}

// True when the port's device can be opened for reading and writing now.
bool PortOpensNow(const CPort& port, const std::string& name)
{
    const std::string device = port.MapPortName(name);
    if (device.empty())
        return false;
    // O_NONBLOCK keeps the probe from waiting on a serial line without carrier, and O_NOCTTY keeps
    // the line from becoming the program's controlling terminal. The handle is closed at once; the
    // job opens the port for itself.
    const int fd = ::open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}

} // namespace

// Keeps the pointer to the blocks without copying them, so the array must outlive the dialog.
CCarveDlg::CCarveDlg(const CSegArray* segs, float pageWidth, float pageHeight, QWidget* parent)
    : QDialog(parent)
    , m_segs(segs)
    , m_pageWidth(pageWidth)
    , m_pageHeight(pageHeight)
{
    setObjectName(QString::number(IDD_CARVE_OUT));
    setWindowTitle(QStringLiteral("Carve Out"));

    m_pDevices = Control<QComboBox>(this, IDC_CARVE_DEVICE);
    m_pPorts = Control<QComboBox>(this, IDC_CARVE_PORT);
    m_pMirror = Control<QCheckBox>(this, IDC_CARVE_MIRROR);
    m_pMirror->setText(QStringLiteral("Mirror"));
    m_pRotate = Control<QCheckBox>(this, IDC_CARVE_ROTATE);
    m_pRotate->setText(QStringLiteral("Rotate"));
    m_pHeight = Control<QLabel>(this, IDC_CARVE_PAGE_HEIGHT);
    m_pWidth = Control<QLabel>(this, IDC_CARVE_PAGE_WIDTH);
    m_pPortSetup = Control<QPushButton>(this, IDC_CARVE_PORT_SETUP);
    m_pPortSetup->setText(QStringLiteral("Port Setup..."));
    m_pProgress = Control<QProgressBar>(this, IDC_CARVE_PROGRESS);
    m_pProgress->hide();
    m_pOk = Control<QPushButton>(this, IDC_DIALOG_OK);
    m_pOk->setText(QStringLiteral("确认"));
    m_pOk->setDefault(true);
    m_pCancel = Control<QPushButton>(this, IDC_DIALOG_CANCEL);
    m_pCancel->setText(QStringLiteral("取消"));
    connect(m_pOk, &QPushButton::clicked, this, &CCarveDlg::OnOK);
    connect(m_pCancel, &QPushButton::clicked, this, &CCarveDlg::OnCancel);
    connect(m_pPortSetup, &QPushButton::clicked, this, &CCarveDlg::OnPortSetup);

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Device:"), m_pDevices);
    auto* port = new QHBoxLayout;
    port->addWidget(m_pPorts, 1);
    port->addWidget(m_pPortSetup);
    form->addRow(QStringLiteral("Port:"), port);
    form->addRow(QStringLiteral("Page height:"), m_pHeight);
    form->addRow(QStringLiteral("Page width:"), m_pWidth);
    auto* checks = new QHBoxLayout;
    checks->addWidget(m_pMirror);
    checks->addWidget(m_pRotate);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_pOk);
    buttons->addWidget(m_pCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(checks);
    layout->addWidget(m_pProgress);
    layout->addLayout(buttons);

    // Comes last because it writes into the controls made above.
    OnInitDialog();
}

int CCarveDlg::DoModal()
{
    return RunModalDialog(*this);
}

// Both lists are cleared before they are filled, so a second call does not double their entries.
void CCarveDlg::OnInitDialog()
{
    m_idle = 1;
    m_pDevices->clear();
    for (const std::string& name : m_Ini.GetKeyNames("CarveDevices"))
        m_pDevices->addItem(QString::fromStdString(name));
    // Sorted before the selection, so that a stored name that is no longer listed falls back to
    // the alphabetically first engraver.
    m_pDevices->model()->sort(0);
    SelectStartingWith(m_pDevices, m_Ini.ReadString(InfoSection, "Device"));

    m_pPorts->clear();
    // Tries COM1 to COM4, then LPT1 to LPT4, and lists those that open at this moment. "File" is
    // added without a test, so the list has at least one entry.
    for (const char* prefix : { "COM", "LPT" }) {
        for (int n = 1; n <= 4; ++n) {
            const std::string name = prefix + std::to_string(n);
            if (PortOpensNow(m_Port, name))
                m_pPorts->addItem(QString::fromStdString(name));
        }
    }
    m_pPorts->addItem(QStringLiteral("File"));
    const std::string port = m_Ini.ReadString(InfoSection, "PORT");
    // The port takes the stored name even when the list has to fall back to another entry;
    // SaveSettings later selects what the list shows.
    m_Port.SelectPort(port);
    SelectStartingWith(m_pPorts, port);

    // The cast cuts the fraction off: a height of 297.8 shows as 297. The job itself uses the
    // unrounded size.
    m_pHeight->setText(QString::number(static_cast<long long>(m_pageHeight)));
    m_pWidth->setText(QString::number(static_cast<long long>(m_pageWidth)));
    m_pMirror->setChecked(m_Ini.GetInt(InfoSection, "Mirror", 1) != 0);
    m_pRotate->setChecked(m_Ini.GetInt(InfoSection, "Rotate", 0) != 0);
}

// Writes the four choices as one batch and then points m_Port at the listed port, so CarveOut
// depends on this having run first.
void CCarveDlg::SaveSettings()
{
    const std::string port = m_pPorts->currentText().toStdString();
    m_Ini.BeginBatch();
    m_Ini.WriteString(InfoSection, "Device", m_pDevices->currentText().toStdString());
    m_Ini.WriteString(InfoSection, "PORT", port);
    m_Ini.WriteInt(InfoSection, "Mirror", m_pMirror->isChecked() ? 1 : 0);
    m_Ini.WriteInt(InfoSection, "Rotate", m_pRotate->isChecked() ? 1 : 0);
    m_Ini.EndBatch();
    m_Port.SelectPort(port);
}

// Has two roles, told apart by m_idle: CarveOut handles events while it runs, so a click during
// the job enters here again and ends in Stop. The outer call returns from CarveOut only afterwards
// and closes the dialog, whether the job was completed, stopped or failed.
void CCarveDlg::OnOK()
{
    if (m_idle == 0) {
        Stop();
        return;
    }
    const std::string device = m_pDevices->currentText().toStdString();
    m_Ini.WriteString(InfoSection, "Device", device);
    // A profile with a value out of range carves nothing; the dialog stays for another choice.
    if (!m_Device.Load(device.c_str())) {
        ShowMessageBox("error", m_Device.ProfileError(), MB_ICON_STOP);
        return;
    }
    // Only the button is disabled. Escape and the close button still arrive through reject and
    // stop the job.
    m_pCancel->setEnabled(false);
    m_pOk->setText(QStringLiteral("终止"));
    repaint();
    SaveSettings();
    m_idle = 0;
    CarveOut();
    accept();
    m_pOk->setText(QStringLiteral("确认"));
    m_pCancel->setEnabled(true);
    // Set again after every job, because CarveOut can return with m_idle at 0, for example when no
    // raster could be made.
    m_idle = 1;
}

// Only raises the flag and resets the buttons; the job ends when the scan or the device next looks
// at m_idle. The dialog is closed by the OnOK call that is still running.
void CCarveDlg::Stop()
{
    m_idle = 1;
    m_pOk->setText(QStringLiteral("确认"));
    m_pCancel->setEnabled(true);
}

void CCarveDlg::OnCancel()
{
    if (m_idle == 0) {
        Stop();
        return;
    }
    SaveSettings();
    // The base class is named explicitly: the virtual reject() leads back to this method and would
    // recurse without end.
    QDialog::reject();
}

void CCarveDlg::reject()
{
    OnCancel();
}

void CCarveDlg::OnPortSetup()
{
    CPortSetupDlg setup(this);
    RunModalDialog(setup);
    m_Port.ReadSettings();
}

// The steps are appended in order: scale, mirror, turn, shift. Example: a 100 x 50 page at pixel
// size 0.1 is 1000 x 500 pixels. Turned, its raster is 500 x 1000, so w is 1000 and h is 500. The
// turn leaves the centre at (500, 250), and the shift by (-250, 250) brings it to (250, 500), the
// centre of the raster.
CMatrix CCarveDlg::PageToPixels(float pixelSize, int width, int height, bool mirror, bool rotate)
{
    CMatrix m(1 / pixelSize, 0, 0, 1 / pixelSize, 0, 0);
    // The page's own size in pixels: the raster's sides are swapped for a quarter turn.
    const float w = static_cast<float>(rotate ? height : width);
    const float h = static_cast<float>(rotate ? width : height);
    if (mirror) {
        // The Make functions return a matrix the caller owns, hence the unique_ptr.
        std::unique_ptr<CMatrix> flip(MakeMirrorMatrix(0, 0, w, h, 1, 0));
        m *= *flip;
    }
    if (rotate) {
        // A quarter turn about the page's centre, then the turned page moved into the raster.
        std::unique_ptr<CMatrix> turn(MakeRotationMatrix(0, 0, w, h, 90));
        m *= *turn;
        m *= CMatrix(1, 0, 0, 1, (h - w) / 2, (w - h) / 2);
    }
    return m;
}

void CCarveDlg::DrawPage(
    const CSegArray* segs, float pageWidth, float pageHeight, DeviceContext& dc, const CMatrix& matrix)
{
    if (!segs)
        return;
    for (int i = segs->GetSize() - 1; i >= 0; --i) {
        CSeg* seg = segs->GetAt(i);
        if (!seg || seg->m_selected == kBeingMoved || seg->m_kind == SEG_IMAGE || seg->m_kind == kSkippedKind)
            continue;
        const CFloatRect& box = seg->m_box;
        // A box that only touches the edge is kept: on a page 210 wide, a left side of 210 is
        // drawn and one of 210.5 is skipped.
        if (box.left > pageWidth || box.right < 0 || box.bottom < 0 || box.top > pageHeight)
            continue;
        // A copy drawn dark and filled: the document's block keeps its colour and state, and
        // no undo record or repaint is made for it.
        std::unique_ptr<CSeg> copy = seg->Clone();
        if (!copy)
            continue;
        copy->SetColor(nullptr, 0, false);
        copy->SetStateFlags(nullptr, SEG_FLAG_FILLED, SEG_FLAG_FILLED);
        copy->Draw(dc, &matrix, nullptr);
    }
}

bool CCarveDlg::RenderPage(const CSegArray* segs, float pageWidth, float pageHeight, float pixelSize,
    bool mirror, bool rotate, Bitmap& raster)
{
    // Part pixels are dropped: 10 mm at a pixel size of 4 mm gives 2 pixels. A page smaller than
    // one pixel gives 0 and is refused below. The pixel size must be positive, which
    // CCarveDevice::PixelSize ensures.
    const int width = static_cast<int>(pageWidth / pixelSize);
    const int height = static_cast<int>(pageHeight / pixelSize);
    if (width <= 0 || height <= 0)
        return false;
    raster.Resize(rotate ? height : width, rotate ? width : height, 0xFFFFFF);
    if (raster.IsNull())
        return false;
    {
        // The inner block ends the device context before EndPainting is called on the bitmap it
        // draws into.
        DeviceContext dc(raster);
        DrawPage(segs, pageWidth, pageHeight, dc,
            PageToPixels(pixelSize, raster.Width(), raster.Height(), mirror, rotate));
    }
    raster.EndPainting();
    return true;
}

// Needs the profile OnOK has loaded, since the raster's size comes from the device's pixel size.
void CCarveDlg::CarveOut()
{
    const float pixelSize = m_Device.PixelSize();
    Bitmap raster;
    if (!RenderPage(m_segs, m_pageWidth, m_pageHeight, pixelSize, m_pMirror->isChecked(),
            m_pRotate->isChecked(), raster)) {
        ShowMessageBox("error", "Error In CreateBitmap: no raster of the page can be made.", MB_ICON_STOP);
        return;
    }
    m_Port.ReadSettings();
    m_pProgress->setRange(0, raster.Height());
    m_pProgress->setValue(0);
    m_pProgress->show();
    // Must be 0 before Open gets its address: the device takes any other value as a stop and would
    // drop the begin commands.
    m_idle = 0;
    const CMatrix toDevice = CarveOutputMatrix(m_Device, raster.Width(), raster.Height());
    // The null name keeps the engraver already loaded. False means a refused profile; a port that
    // cannot be opened raises m_idle instead, and the scan then ends at row 0.
    if (!m_Device.Open(nullptr, &m_Port, this, &m_idle)) {
        m_pProgress->hide();
        ShowMessageBox("error", m_Device.ProfileError(), MB_ICON_STOP);
        return;
    }
    // Events go on between rows whatever the port does, so that Stop is heard even when
    // nothing is sent.
    CarveRows(BitmapRaster(raster), toDevice, m_Device, [this](int row) {
        // Runs before each row is scanned. A click handled by processEvents raises m_idle, and the
        // false returned then ends the scan.
        m_pProgress->setValue(row);
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        return m_idle == 0;
    });
    // Needed after a stop too, as it sends the finish command and closes the port. It may set
    // m_idle back to 0 to get that command out, so m_idle no longer tells afterwards whether the
    // job was stopped.
    m_Device.Finish();
    m_pProgress->hide();
    if (m_Port.Failed())
        ShowMessageBox("error", m_Port.ErrorText(), MB_ICON_STOP);
}
