/*
 * Builds the dialog, fills it from the "SystemParam" settings and, on OK, turns the texts into
 * numbers for the active view's ExpandSelection. The constructor creates every control before
 * OnInitDialog fills them, and the arrows change the edits through OnDeltaposSpin. OnOK checks the
 * values with RefuseOutOfRange first, then stores them, loads the library and expands. The edits
 * hold the values as text; they become numbers only when a step or OK needs them.
 */
#include "app/ExpandDlg.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>

#include "app/QUORVINXView.h"
#include "model/KestrelDll.h"
#include "model/Seg.h"
#include "platform/DialogControls.h"
#include "platform/DialogRunner.h"
#include "platform/IniDocument.h"
#include "platform/MessageBox.h"
#include "platform/Profile.h"
#include "resources/DialogIds.h"

using namespace dlg;

namespace {

constexpr const char* kSection = "SystemParam";
constexpr const char* kThicknessKey = "EXPANDTHICK";
constexpr const char* kThresholdKey = "EXPANDTHORHOLD";
constexpr const char* kAngleLimitKey = "EXPANDANGLELIMITED";
constexpr const char* kAccuracyKey = "EXPANDACCURATE";
constexpr const char* kOutlineKey = "EXPANDOUTLINE";
constexpr const char* kModeKey = "EXPANDMODE";
constexpr int kLeastAccuracy = -15;
constexpr int kMostAccuracy = -5;
constexpr double kLeastAngle = 0;
constexpr double kMostAngle = 180;

// One path shared by every dialog in the program. It starts empty, which OnOK turns into a null
// path for Load.
std::string& LibraryFile()
{
    static std::string file;
    return file;
}

// The edit's number as the C library reads it in the C locale, whatever the user's locale:
// "3,5" is 3.
double Number(const QLineEdit* edit)
{
    return ParseSettingNumber(edit->text().toStdString());
}

} // namespace

void CExpandDlg::SetLibraryFile(const std::string& file)
{
    LibraryFile() = file;
}

CExpandDlg::CExpandDlg(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QString::number(IDD_EXPAND));
    setWindowTitle(QStringLiteral("Expand"));

    m_pThickness = Edit(this, IDC_EXPAND_THICKNESS);
    m_pThreshold = Edit(this, IDC_EXPAND_THRESHOLD);
    m_pAngleLimit = Edit(this, IDC_EXPAND_ANGLE_LIMIT);
    m_pAccuracy = Edit(this, IDC_EXPAND_ACCURACY);
    // Changed only through its arrows.
    m_pAccuracy->setReadOnly(true);
    m_pAccuracy->setEnabled(false);
    auto row = [this](QLineEdit* edit, int spinId) {
        // The arrow handler runs long after the constructor has returned, so it captures the
        // dialog pointer and the spin id by value; a reference to the lambda's parameter would
        // dangle.
        return FieldWithArrows(
            edit, new UpDown(this, spinId, [this, spinId](int delta) { OnDeltaposSpin(spinId, delta); }), 1);
    };
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Size(mm):"), row(m_pThickness, IDC_EXPAND_THICKNESS_SPIN));
    form->addRow(QStringLiteral("AngleThresHold\n(0-180):"), row(m_pThreshold, IDC_EXPAND_THRESHOLD_SPIN));
    form->addRow(
        QStringLiteral("InsertAngle\nThreshold:(0-180)"), row(m_pAngleLimit, IDC_EXPAND_ANGLE_LIMIT_SPIN));
    form->addRow(QStringLiteral("Accurate:"), row(m_pAccuracy, IDC_EXPAND_ACCURACY_SPIN));

    auto* corner = new QGroupBox(QStringLiteral("Corner"), this);
    m_pKeep = new QRadioButton(QStringLiteral("Keep"), corner);
    m_pKeep->setObjectName(QString::number(IDC_EXPAND_KEEP));
    m_pAngle = new QRadioButton(QStringLiteral("Angle"), corner);
    m_pAngle->setObjectName(QString::number(IDC_EXPAND_ANGLE));
    m_pSmooth = new QRadioButton(QStringLiteral("smooth"), corner);
    m_pSmooth->setObjectName(QString::number(IDC_EXPAND_SMOOTH));
    auto* corners = new QHBoxLayout(corner);
    corners->addWidget(m_pKeep);
    corners->addWidget(m_pAngle);
    corners->addWidget(m_pSmooth);
    m_pWord = new QCheckBox(QStringLiteral("Word"), this);
    m_pWord->setObjectName(QString::number(IDC_EXPAND_WORD));

    QPushButton* ok = nullptr;
    QHBoxLayout* buttons = OkCancel(this, &ok);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(corner);
    layout->addWidget(m_pWord);
    layout->addLayout(buttons);

    connect(ok, &QPushButton::clicked, this, &CExpandDlg::OnOK);
    // Must stay last: it writes into the edits, the check box and the radio buttons created above.
    OnInitDialog();
}

int CExpandDlg::DoModal()
{
    return RunModalDialog(*this);
}

void CExpandDlg::OnInitDialog()
{
    // The second argument pair of each read names the setting and its default, so a first run
    // shows 5.0, 120.0, 50.0 and -10, with "Word" checked and "Angle" chosen.
    m_pThickness->setText(QString::number(g_Profile.GetFloat(kSection, kThicknessKey, 5.0f), 'f', 1));
    m_pThreshold->setText(QString::number(g_Profile.GetFloat(kSection, kThresholdKey, 120.0f), 'f', 1));
    m_pAngleLimit->setText(QString::number(g_Profile.GetFloat(kSection, kAngleLimitKey, 50.0f), 'f', 1));
    m_pAccuracy->setText(QString::number(g_Profile.GetInt(kSection, kAccuracyKey, -10)));
    m_pWord->setChecked(g_Profile.GetInt(kSection, kOutlineKey, 1) != 0);
    // 0 is Keep and 1 is Angle; whatever else is stored selects smooth. OnOK writes the same
    // numbering, so the two must change together.
    const int mode = g_Profile.GetInt(kSection, kModeKey, 1);
    (mode == 0 ? m_pKeep : mode == 1 ? m_pAngle : m_pSmooth)->setChecked(true);
}

void CExpandDlg::OnDeltaposSpin(int spinId, int delta)
{
    // The sign is turned round: a delta of -1 becomes a step of +1, so a thickness of 5.0 goes to
    // 6.0. A delta of 0 counts as up.
    const double step = delta <= 0 ? 1.0 : -1.0;
    switch (spinId) {
    case IDC_EXPAND_THICKNESS_SPIN:
        // No limit applies here, so stepping down can pass zero; RefuseOutOfRange checks the size
        // by its absolute value.
        m_pThickness->setText(QString::number(Number(m_pThickness) + step, 'f', 1));
        break;
    case IDC_EXPAND_THRESHOLD_SPIN:
    case IDC_EXPAND_ANGLE_LIMIT_SPIN: {
        QLineEdit* edit = spinId == IDC_EXPAND_THRESHOLD_SPIN ? m_pThreshold : m_pAngleLimit;
        // The step is applied before the clamp: 179.5 plus 1 is 180.5, which is held at 180 and
        // shown as 180.00.
        const double value = std::clamp(Number(edit) + step, kLeastAngle, kMostAngle);
        edit->setText(QString::number(value, 'f', 2));
        break;
    }
    case IDC_EXPAND_ACCURACY_SPIN: {
        const int value = ParseProfileInt(m_pAccuracy->text().toStdString()) + static_cast<int>(step);
        // The edit holds a power of ten kept from -15 to -5. Stepping up from -10 gives -9, a
        // coarser accuracy; stepping up from -5 gives -4, which is held at -5.
        m_pAccuracy->setText(QString::number(std::clamp(value, kLeastAccuracy, kMostAccuracy)));
        break;
    }
    default: break;
    }
}

void CExpandDlg::OnOK()
{
    // The texts are kept whole, as typed, and read as numbers.
    const std::string thicknessText = m_pThickness->text().toStdString();
    const std::string thresholdText = m_pThreshold->text().toStdString();
    const std::string angleLimitText = m_pAngleLimit->text().toStdString();
    const double thickness = ParseSettingNumber(thicknessText);
    const double threshold = ParseSettingNumber(thresholdText);
    const double angleLimit = ParseSettingNumber(angleLimitText);
    // Nothing has been stored yet, so refused values leave the settings untouched and the dialog
    // open with its message already shown.
    if (!RefuseOutOfRange(thickness, threshold, angleLimit).empty())
        return;
    g_Profile.WriteString(kSection, kThicknessKey, thicknessText);
    g_Profile.WriteString(kSection, kThresholdKey, thresholdText);
    g_Profile.WriteString(kSection, kAngleLimitKey, angleLimitText);
    const int exponent = ParseProfileInt(m_pAccuracy->text().toStdString());
    g_Profile.WriteInt(kSection, kAccuracyKey, exponent);
    // The exponent is joined to "1e" and read as a number: -10 gives the text "1e-10" and so
    // 0.0000000001.
    const double accuracy = ParseSettingNumber("1e" + std::to_string(exponent));
    const bool outline = m_pWord->isChecked();
    g_Profile.WriteInt(kSection, kOutlineKey, outline ? 1 : 0);
    const int mode = m_pKeep->isChecked() ? 0 : m_pAngle->isChecked() ? 1 : 2;
    g_Profile.WriteInt(kSection, kModeKey, mode);

    CExpandDll dll;
    // The settings are already written here, so a failed load keeps the new values although
    // nothing is expanded.
    if (!dll.Load(LibraryFile().empty() ? nullptr : LibraryFile().c_str())) {
        ShowMessageBox("QUORVINX", "Kestrel.Dll Load failed");
        return;
    }
    // Without an active design view the expansion is skipped, yet the dialog still closes as
    // accepted.
    if (CQUORVINXView* view = GetActiveDesignView())
        view->ExpandSelection(dll, outline, thickness, threshold, angleLimit, accuracy, mode);
    accept();
}

std::string CExpandDlg::RefuseOutOfRange(double thickness, double threshold, double angleLimit)
{
    std::string message;
    char text[200];
    // Written as "not inside the range" rather than "outside it" so that a NaN is refused too:
    // each comparison with NaN is false, and the negation makes that a refusal.
    if (!(threshold >= kLeastAngle && threshold <= kMostAngle) || !(angleLimit >= kLeastAngle && angleLimit <= kMostAngle)) {
        std::snprintf(text, sizeof text, "The angles must lie from %.0f to %.0f degrees.", kLeastAngle, kMostAngle);
        message = text;
    } else if (CQUORVINXView* view = GetActiveDesignView()) {
        // The new outline lies around the selection at the thickness: it must stay on the page's
        // coordinate range.
        CFloatRect box;
        // A negative size would shrink the box and hide an overrun, so the box grows by the size's
        // magnitude: one from 10 to 50 is tested as 5 to 55 for both 5 and -5.
        const double t = std::fabs(thickness);
        // With nothing selected, or no box to be had, there is nothing to measure and the size is
        // accepted.
        if (view->m_segTracker.m_selectedCount > 0 && view->m_segTracker.GetSelectionBox(&box)
            && !IsWithinPageRange(box.left - t, box.top - t, box.right + t, box.bottom + t)) {
            std::snprintf(text, sizeof text,
                "This size would reach beyond the page's coordinate range (%.0f mm each way). Please type "
                "a smaller size.",
                kPageCoordinateLimit);
            message = text;
        }
    }
    // At most one message is shown, the angles taking precedence over the size. The caller only
    // has to test the result for empty.
    if (!message.empty())
        ShowMessageBox("Expand", message, MB_ICON_WARNING);
    return message;
}
