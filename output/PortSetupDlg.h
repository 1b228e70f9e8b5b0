#pragma once
// The Port Setup dialog: the serial line settings of [PortInfo] in "Port.INI", edited through
// a port object of its own, and the serial devices this machine has for COM1 to COM8.

#include <QDialog>

#include "output/Port.h"

class QCheckBox;
class QComboBox;
class QListWidget;
class QPushButton;

class CPortSetupDlg : public QDialog {
    Q_OBJECT
public:
    // Builds the controls and fills them from "Port.INI" (OnInitDialog).
    explicit CPortSetupDlg(QWidget* parent = nullptr);

    void OnInitDialog();
    // Shows the default settings; nothing is written until OK.
    void OnReset();
    // Takes the controls' values, writes "Port.INI" and closes; a file that cannot be written
    // is reported and the dialog stays open.
    void OnOK();
    // Closes without writing.
    void OnCancel();

    CPort& Port() { return m_Port; }
    QComboBox* SpeedList() const { return m_pSpeed; }
    QComboBox* ParityList() const { return m_pParity; }
    QComboBox* DataBitsList() const { return m_pDataBits; }
    QComboBox* StopBitsList() const { return m_pStopBits; }
    QCheckBox* RtsCtsBox() const { return m_pRtsCts; }
    QCheckBox* XonXoffBox() const { return m_pXonXoff; }
    QCheckBox* DtrDsrBox() const { return m_pDtrDsr; }
    QListWidget* DeviceList() const { return m_pDevices; }

private:
    void ShowSettings();
    void FillDeviceList();

    CPort m_Port;
    QComboBox* m_pSpeed = nullptr;
    QComboBox* m_pParity = nullptr;
    QComboBox* m_pDataBits = nullptr;
    QComboBox* m_pStopBits = nullptr;
    QCheckBox* m_pRtsCts = nullptr;
    QCheckBox* m_pXonXoff = nullptr;
    QCheckBox* m_pDtrDsr = nullptr;
    QListWidget* m_pDevices = nullptr;
};
