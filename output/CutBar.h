#pragma once
// The cut bar along the top of the cut window: the cutter and the port, the speed and force, the
// paper size, and the four actions Test, Reset, Cut and Exit. Cut takes the part of the cut
// view's job that lies on the paper, converts it to device steps and sends it outline by
// outline through the cutter driver, to the port or (for the cutting manager) to a temporary
// file. The bar has no data of its own: it works on g_CutInfo, g_CutterDevice and the cut
// window's pages and view. Its controls are named by their numbers.

#include <QString>
#include <QWidget>
#include <string>
#include <vector>

class CCutFrame;
class CCutInfo;
class CCutterDevice;
class CCuttingDlg;
class CGroupSeg;
class CPort;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QSpinBox;

class CCutBar : public QWidget {
    Q_OBJECT
public:
    static constexpr int kBarId = 189;
    static constexpr int kDeviceList = 1280;
    static constexpr int kPortList = 1289;
    static constexpr int kSpeedCheck = 1295;
    static constexpr int kSpeedList = 1062;
    static constexpr int kForceCheck = 1272;
    static constexpr int kForceEdit = 1063; // an edit with its spin box
    static constexpr int kWidthEdit = 1065;
    static constexpr int kHeightEdit = 1066;
    static constexpr int kTestButton = 1134;
    static constexpr int kResetButton = 1098;
    static constexpr int kCutButton = 1106;
    static constexpr int kExitButton = 1107;

    explicit CCutBar(CCutFrame* frame);
    ~CCutBar() override;

    // Builds the controls, then InitControls.
    bool Create();
    // Fills the device and port lists and the paper fields, then loads the selected device.
    void InitControls();
    // Shows the selected device's speed and force (and its knife values in the pages).
    void UpdateFromDevice();
    // Takes both pages' values into the driver and the options.
    void ReadPanels();

    // The four buttons.
    void OnGoCut();
    void OnTest();
    void OnReset();
    void OnExitCut();

    // Sends one job: false when the port could not be opened (nothing was sent).
    bool SendJob(CCuttingDlg* dialog, CGroupSeg* group, CCutterDevice* driver, CCutInfo* options);
    // The points of the group's Glyph blocks.
    static int CountPoints(CGroupSeg* group);

    // Control handlers.
    void OnDeviceChanged();
    void OnPortChanged();
    void OnSpeedCheck();
    void OnSpeedChanged();
    void OnForceCheck();
    void OnForceChanged();
    void OnWidthChanged();
    void OnHeightChanged();

    // The ports the list offers: COM1..COM4 and LPT1..LPT4 whose devices are there, then "File".
    static std::vector<std::string> AvailablePorts(const CPort& port);
    // The status line the last action showed (the progress dialog's caption).
    const QString& LastStatus() const { return m_lastStatus; }
    // Puts the keyboard focus on Cut, the bar's default button.
    void FocusCut();

protected:
    // Enter presses the button that has the focus, else the default button Cut, as in a dialog
    // (not while a number field has the focus).
    void keyPressEvent(QKeyEvent* event) override;

private:
    // Shows the progress dialog's caption and keeps it as the status.
    void SetStatus(CCuttingDlg& dialog, const QString& text);
    // The begin and end sequences, with the test square when asked: Test and Reset.
    void RunDeviceCheck(bool testSquare);
    // Tells the user that the port failed; nothing when the user cancelled the file choice.
    void ReportPortFailure(const QString& action);
    void FocusExit();

    CCutFrame* m_frame = nullptr;
    QComboBox* m_pDevices = nullptr;
    QComboBox* m_pPorts = nullptr;
    QCheckBox* m_pSpeedCheck = nullptr;
    QComboBox* m_pSpeeds = nullptr;
    QCheckBox* m_pForceCheck = nullptr;
    QSpinBox* m_pForce = nullptr;
    QLineEdit* m_pWidth = nullptr;
    QLineEdit* m_pHeight = nullptr;
    QPushButton* m_pTest = nullptr;
    QPushButton* m_pReset = nullptr;
    QPushButton* m_pCut = nullptr;
    QPushButton* m_pExit = nullptr;
    QString m_lastStatus;
    // The last job was stopped by the user before its end.
    bool m_jobCancelled = false;
    // Set while the lists are filled, so that their change handlers wait for the whole.
    bool m_filling = false;
};
