#pragma once
// The progress dialog of a running cut, test or reset: modeless, its caption the status line of
// the action, a progress bar and Cancel. Cancel (or Esc, or the close box) sets the driver's
// cancel flag and leaves the dialog open: the port's write loop and the job loop see the flag
// and stop, and the action closes the dialog.

#include <QDialog>

class CCutterDevice;
class QProgressBar;
class QPushButton;

class CCuttingDlg : public QDialog {
    Q_OBJECT
public:
    static constexpr int kDialogId = 214;
    static constexpr int kProgress = 1311;

    // Clears the driver's cancel flag (g_CutterDevice when none is given).
    explicit CCuttingDlg(CCutterDevice* driver = nullptr, QWidget* parent = nullptr);

    void OnCancel();
    QProgressBar* Progress() const { return m_pProgress; }
    QPushButton* CancelButton() const { return m_pCancel; }

protected:
    void reject() override;
    void closeEvent(QCloseEvent* event) override;

private:
    CCutterDevice* m_driver;
    QProgressBar* m_pProgress = nullptr;
    QPushButton* m_pCancel = nullptr;
};
