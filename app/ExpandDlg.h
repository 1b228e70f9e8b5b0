#pragma once
// The Expand dialog: offsets the outlines of the selected blocks of the active design view by a
// thickness through the transform library and adds the offset outline as a new block; the
// selected blocks stay as they are. The values are kept in the settings as typed.

#include <QDialog>
#include <string>

class QCheckBox;
class QLineEdit;
class QRadioButton;

// Dialog and control identifiers (the object names tests find them by).
constexpr int IDD_EXPAND = 219;
constexpr int IDC_EXPAND_THICKNESS = 1380;
constexpr int IDC_EXPAND_THICKNESS_SPIN = 1381;
constexpr int IDC_EXPAND_THRESHOLD = 1378;
constexpr int IDC_EXPAND_THRESHOLD_SPIN = 1383;
constexpr int IDC_EXPAND_ANGLE_LIMIT = 1386;
constexpr int IDC_EXPAND_ANGLE_LIMIT_SPIN = 1391;
constexpr int IDC_EXPAND_ACCURACY = 1382;
constexpr int IDC_EXPAND_ACCURACY_SPIN = 1384;
constexpr int IDC_EXPAND_KEEP = 1387;
constexpr int IDC_EXPAND_ANGLE = 1388;
constexpr int IDC_EXPAND_SMOOTH = 1389;
constexpr int IDC_EXPAND_WORD = 1396;

class CExpandDlg : public QDialog {
    Q_OBJECT
public:
    explicit CExpandDlg(QWidget* parent = nullptr);
    int DoModal();

    // The settings into the controls.
    void OnInitDialog();
    // An up-down control's proposed change (the upper arrow proposes -1): 0 or less raises the
    // value of its edit, more lowers it.
    void OnDeltaposSpin(int spinId, int delta);
    // Writes the settings, loads the library, expands the selection and closes; stays open when
    // the library cannot be loaded.
    void OnOK();
    // The angles outside 0 to 180 degrees, or a thickness that carries the outline beyond the
    // page's coordinate range: the message shown (empty when the values are taken).
    static std::string RefuseOutOfRange(double thickness, double threshold, double angleLimit);

    // The library file the dialog loads; empty for the program's own ("Kestrel.dll").
    static void SetLibraryFile(const std::string& file);

private:
    QLineEdit* m_pThickness;
    QLineEdit* m_pThreshold;
    QLineEdit* m_pAngleLimit;
    QLineEdit* m_pAccuracy;
    QRadioButton* m_pKeep;
    QRadioButton* m_pAngle;
    QRadioButton* m_pSmooth;
    QCheckBox* m_pWord;
};
