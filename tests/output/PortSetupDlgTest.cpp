/*
 * Drives the port setup dialog against a Port.INI in a test's own settings folder. Opening the
 * dialog fills its controls from that file or from defaults, the tests change the controls
 * directly, and OnOK, OnReset or OnCancel decides what reaches the file. The file has to be
 * written before the dialog is built, since the controls are checked without any further loading.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QListWidget>

#include "output/PortSetupDlg.h"
#include "platform/IniDocument.h"
#include "platform/SettingsFixture.h"
#include "resources/Resource.h"

namespace {

std::string PortIni(const SettingsFolders& folders)
{
    return SettingsFolders::ReadText(folders.Home() + "Port.INI");
}

} // namespace

TEST(PortSetupDlg, ShowsTheSettingsAndTheSerialDevices)
{
    SettingsFolders folders;
    SettingsFolders::WriteText(folders.Home() + "Port.INI",
        "[PortInfo]\nTranSpeed=19200\nOECheck=2\nDataWidth=7\nStopBits=2\nRTSCTS=0\n"
        "XONXOFF=1\nDTRDSR=1\n[PortMap]\nCOM2=/dev/pts/77\n");
    CPortSetupDlg dlg;
    EXPECT_EQ(dlg.windowTitle(), "Port Setup");
    EXPECT_EQ(dlg.SpeedList()->currentText(), "19200");
    EXPECT_EQ(dlg.ParityList()->currentText(), "EVENPARITY");
    EXPECT_EQ(dlg.DataBitsList()->currentText(), "7");
    // The list position is the stored value, so StopBits=2 selects the third entry, whose text is
    // "2".
    EXPECT_EQ(dlg.StopBitsList()->currentText(), "2");
    EXPECT_FALSE(dlg.RtsCtsBox()->isChecked());
    EXPECT_TRUE(dlg.XonXoffBox()->isChecked());
    EXPECT_TRUE(dlg.DtrDsrBox()->isChecked());
    EXPECT_EQ(dlg.findChild<QComboBox*>(QString::number(IDC_PORT_SPEED)), dlg.SpeedList());
    EXPECT_EQ(dlg.SpeedList()->count(), 13);

    // Every device this machine has for COM1 to COM8 is listed with its port name.
    std::vector<std::string> expected;
    // The expected list comes from the dialog's own port mapping, because the devices found differ
    // between machines. Names without a device are skipped.
    for (int n = 1; n <= 8; ++n) {
        std::string name = "COM" + std::to_string(n);
        std::string device = dlg.Port().MapPortName(name);
        if (!device.empty())
            expected.push_back(name + ": " + device);
    }
    std::vector<std::string> shown;
    for (int i = 0; i < dlg.DeviceList()->count(); ++i)
        shown.push_back(dlg.DeviceList()->item(i)->text().toStdString());
    // Holds on a machine without serial hardware too, since the PortMap entry supplies COM2.
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(shown, expected);
    EXPECT_NE(std::find(shown.begin(), shown.end(), "COM2: /dev/pts/77"), shown.end());
}

TEST(PortSetupDlg, OkWritesTheChosenValues)
{
    SettingsFolders folders;
    CPortSetupDlg dlg;
    EXPECT_EQ(dlg.SpeedList()->currentText(), "9600"); // defaults without a file
    EXPECT_TRUE(dlg.RtsCtsBox()->isChecked());
    dlg.SpeedList()->setCurrentText("115200");
    // Parity and stop bits are stored as list positions: 3 and 1 here come out as OECheck=3 and
    // StopBits=1.
    dlg.ParityList()->setCurrentIndex(3);
    dlg.DataBitsList()->setCurrentText("7");
    dlg.StopBitsList()->setCurrentIndex(1);
    dlg.RtsCtsBox()->setChecked(false);
    dlg.XonXoffBox()->setChecked(true);
    dlg.OnOK();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    // Speeds above 65535 are kept whole.
    EXPECT_EQ(PortIni(folders),
        "[PortInfo]\nFilePath=\nOECheck=3\nTranSpeed=115200\nStopBits=1\nDataWidth=7\n"
        "RTSCTS=0\nDTRDSR=0\nXONXOFF=1\n");
    // A fresh port reads the speed back from the file; cut to 16 bits, 115200 would have become
    // 49664.
    CPort port;
    port.SelectPort("COM1");
    EXPECT_EQ(port.TranSpeed, 115200u);
}

TEST(PortSetupDlg, ResetThenCancelLeavesTheFileAlone)
{
    SettingsFolders folders;
    const std::string text
        = "[PortInfo]\nTranSpeed=2400\nOECheck=1\nDataWidth=7\nStopBits=2\nRTSCTS=0\nXONXOFF=1\n";
    SettingsFolders::WriteText(folders.Home() + "Port.INI", text);
    CPortSetupDlg dlg;
    EXPECT_EQ(dlg.SpeedList()->currentText(), "2400");
    // Reset puts defaults into the controls and leaves the file untouched, so the Cancel below
    // still keeps the old settings.
    dlg.OnReset();
    EXPECT_EQ(dlg.SpeedList()->currentText(), "9600");
    EXPECT_EQ(dlg.ParityList()->currentIndex(), 0);
    EXPECT_EQ(dlg.DataBitsList()->currentText(), "8");
    EXPECT_EQ(dlg.StopBitsList()->currentIndex(), 0);
    EXPECT_TRUE(dlg.RtsCtsBox()->isChecked());
    EXPECT_FALSE(dlg.XonXoffBox()->isChecked());
    EXPECT_FALSE(dlg.DtrDsrBox()->isChecked());
    dlg.OnCancel();
    EXPECT_EQ(dlg.result(), QDialog::Rejected);
    EXPECT_EQ(PortIni(folders), text);
}
