/*
 * Lets the user edit the serial line settings held in the dialog's own port object. Values flow
 * from the settings file into m_Port, from there into the controls, and back the same way on OK.
 * Parity and stop bits are matched by list position, speed and data bits by the item's text. Other
 * port objects see the result only when they read their settings again.
 */
#include "output/PortSetupDlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/DialogControls.h"
#include "platform/MessageBox.h"
#include "resources/Resource.h"

using namespace dlg;

namespace {

// The first item whose text begins with the number, as the list showed it; -1 when none.
int FindItemStartingWith(QComboBox* list, int value)
{
    // The first item with the right beginning wins. For 1200, "128000" is passed over because its
    // third digit differs, and "1200" is found further down. For 0 nothing matches and the list is
    // left without a selection.
    QString text = QString::number(value);
    for (int i = 0; i < list->count(); ++i) {
        if (list->itemText(i).startsWith(text))
            return i;
    }
    return -1;
}

} // namespace

CPortSetupDlg::CPortSetupDlg(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QString::number(IDD_PORT_SETUP));
    setWindowTitle(QStringLiteral("Port Setup"));

    m_pSpeed = Control<QComboBox>(this, IDC_PORT_SPEED);
    m_pSpeed->addItems({ "256000", "128000", "115200", "57600", "56000", "38400", "19200", "14400", "9600",
        "4800", "2400", "1200", "600" });
    m_pParity = Control<QComboBox>(this, IDC_PORT_PARITY);
    // The position in this list is the stored OECheck value, so "EVENPARITY" at index 2 is saved
    // as 2. Reordering or inserting items would change the meaning of saved settings.
    m_pParity->addItems({ "NOPARITY", "ODDPARITY", "EVENPARITY", "MARKPARITY", "SPACEPARITY" });
    m_pDataBits = Control<QComboBox>(this, IDC_PORT_DATABITS);
    m_pDataBits->addItems({ "8", "7", "6", "5", "4" });
    m_pStopBits = Control<QComboBox>(this, IDC_PORT_STOPBITS);
    // Position counts here too: "1.5" is index 1 and is stored as StopBits 1, not as a number of
    // bits.
    m_pStopBits->addItems({ "1", "1.5", "2" });
    m_pRtsCts = Control<QCheckBox>(this, IDC_PORT_RTSCTS);
    m_pRtsCts->setText(QStringLiteral("RTS/CTS"));
    m_pXonXoff = Control<QCheckBox>(this, IDC_PORT_XONXOFF);
    m_pXonXoff->setText(QStringLiteral("XON/XOFF"));
    m_pDtrDsr = Control<QCheckBox>(this, IDC_PORT_DTRDSR);
    m_pDtrDsr->setText(QStringLiteral("DTR/DSR"));
    m_pDevices = Control<QListWidget>(this, IDC_PORT_DEVICES);
    // The list is for information only; the port for a job is not chosen here.
    m_pDevices->setSelectionMode(QAbstractItemView::NoSelection);

    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("CANCEL"), this);
    auto* reset = Control<QPushButton>(this, IDC_PORT_RESET);
    reset->setText(QStringLiteral("Reset"));
    connect(ok, &QPushButton::clicked, this, &CPortSetupDlg::OnOK);
    connect(cancel, &QPushButton::clicked, this, &CPortSetupDlg::OnCancel);
    connect(reset, &QPushButton::clicked, this, &CPortSetupDlg::OnReset);

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Speed:"), m_pSpeed);
    form->addRow(QStringLiteral("Parity:"), m_pParity);
    form->addRow(QStringLiteral("DataBits:"), m_pDataBits);
    form->addRow(QStringLiteral("StopBits:"), m_pStopBits);
    auto* checks = new QHBoxLayout;
    checks->addWidget(m_pRtsCts);
    checks->addWidget(m_pXonXoff);
    checks->addWidget(m_pDtrDsr);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    buttons->addWidget(reset);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(checks);
    layout->addWidget(new QLabel(QStringLiteral("Serial devices:"), this));
    layout->addWidget(m_pDevices);
    layout->addLayout(buttons);

    // Filling comes last because it uses the lists and boxes created above.
    OnInitDialog();
}

void CPortSetupDlg::OnInitDialog()
{
    // The settings must be read before they are shown, or the controls would hold the port
    // object's built-in defaults.
    m_Port.ReadSettings();
    ShowSettings();
    FillDeviceList();
}

void CPortSetupDlg::ShowSettings()
{
    m_pSpeed->setCurrentIndex(FindItemStartingWith(m_pSpeed, static_cast<int>(m_Port.TranSpeed)));
    m_pDataBits->setCurrentIndex(FindItemStartingWith(m_pDataBits, m_Port.DataWidth));
    // A stored value beyond the list, such as 7 with five parity items, gives -1 and shows a blank
    // list instead of a wrong choice. OnOK then leaves that value as it was.
    m_pParity->setCurrentIndex(m_Port.OECheck < m_pParity->count() ? m_Port.OECheck : -1);
    m_pStopBits->setCurrentIndex(m_Port.StopBits < m_pStopBits->count() ? m_Port.StopBits : -1);
    m_pRtsCts->setChecked(m_Port.RTSCTS != 0);
    m_pXonXoff->setChecked(m_Port.XONXOFF != 0);
    m_pDtrDsr->setChecked(m_Port.DTRDSR != 0);
}

void CPortSetupDlg::FillDeviceList()
{
    m_pDevices->clear();
    // Names without a device are left out, so the rows need not be consecutive: with only COM1 and
    // COM3 mapped, the list has two rows.
    for (int n = 1; n <= 8; ++n) {
        std::string name = "COM" + std::to_string(n);
        std::string device = m_Port.MapPortName(name);
        if (!device.empty())
            m_pDevices->addItem(QString::fromStdString(name + ": " + device));
    }
    if (m_pDevices->count() == 0)
        m_pDevices->addItem(QStringLiteral("No serial device was found."));
}

void CPortSetupDlg::OnReset()
{
    // These values repeat the initial values of the fields in CPort and must be kept in step with
    // them. FilePath and WriteTimeout are not touched.
    m_Port.TranSpeed = 9600;
    m_Port.OECheck = 0;
    m_Port.DataWidth = 8;
    m_Port.StopBits = 0;
    m_Port.RTSCTS = 1;
    m_Port.DTRDSR = 0;
    m_Port.XONXOFF = 0;
    ShowSettings();
}

void CPortSetupDlg::OnOK()
{
    // A list without a selection keeps the value it had rather than becoming 0.
    if (m_pSpeed->currentIndex() >= 0)
        m_Port.TranSpeed = m_pSpeed->currentText().toUInt();
    // The item's text is the number itself, so "7" is stored as 7 whatever its position.
    if (m_pDataBits->currentIndex() >= 0)
        m_Port.DataWidth = static_cast<uint16_t>(m_pDataBits->currentText().toUInt());
    if (m_pParity->currentIndex() >= 0)
        m_Port.OECheck = static_cast<uint16_t>(m_pParity->currentIndex());
    if (m_pStopBits->currentIndex() >= 0)
        m_Port.StopBits = static_cast<uint16_t>(m_pStopBits->currentIndex());
    // Any nonzero stored value shows as checked and is saved as 1.
    m_Port.RTSCTS = m_pRtsCts->isChecked() ? 1 : 0;
    m_Port.XONXOFF = m_pXonXoff->isChecked() ? 1 : 0;
    m_Port.DTRDSR = m_pDtrDsr->isChecked() ? 1 : 0;
    // The new values are already in m_Port when saving fails, and the controls still show them, so
    // pressing OK again simply repeats the attempt.
    if (!m_Port.WriteSettings()) {
        ShowMessageBox("Port Setup", "The port settings could not be saved: " + m_Port.Settings().ErrorText(),
            MB_ICON_STOP);
        return;
    }
    accept();
}

void CPortSetupDlg::OnCancel()
{
    reject();
}
