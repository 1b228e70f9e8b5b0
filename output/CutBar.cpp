/*
 * Runs the cutter from a row of controls in the cut window. Changes in the controls go straight
 * into the shared g_CutterDevice and g_CutInfo, which the side panels and the jobs use as well;
 * they are written to the settings when a cut starts or the window is left. A cut takes the part
 * of the drawing on the paper, converts it to device steps and plots it glyph by glyph between the
 * driver's Start and End. It goes to the chosen port, or into a temporary file that is handed to
 * the cutting manager. Create has to run before the controls can be used.
 */
#include "output/CutBar.h"

#include <fcntl.h>
#include <unistd.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <memory>

#include "app/QUORVINXFrame.h"
#include "app/QUORVINXView.h"
#include "model/GlyphSeg.h"
#include "model/GroupSeg.h"
#include "model/Helpers.h"
#include "output/CutFrame.h"
#include "output/CutInfo.h"
#include "output/CutPages.h"
#include "output/CutTabBar.h"
#include "output/CutView.h"
#include "output/CutterDevice.h"
#include "output/CuttingDlg.h"
#include "output/OdsInfo.h"
#include "platform/DialogControls.h"
#include "platform/IniFile.h"
#include "platform/MessageBox.h"

using namespace dlg;

namespace {

constexpr const char* InfoSection = "CutInfo";
// Ports the list probes, as many of each kind as the list ever offered.
constexpr int kPortsOfEachKind = 4;

// The caption is read as Latin-1, so text outside that set would come out garbled.
QPushButton* Button(QWidget* parent, int id, const char* text)
{
    auto* button = Control<QPushButton>(parent, id);
    button->setText(QString::fromLatin1(text));
    return button;
}

// The entry whose text begins with the text (letter case ignored), else the first.
void SelectStartingWith(QComboBox* list, const QString& text)
{
    int found = -1;
    // Every string begins with an empty one, so an empty text skips the search and takes the first
    // entry directly.
    if (!text.isEmpty()) {
        for (int i = 0; i < list->count() && found < 0; ++i)
            if (list->itemText(i).startsWith(text, Qt::CaseInsensitive))
                found = i;
    }
    list->setCurrentIndex(found >= 0 ? found : (list->count() > 0 ? 0 : -1));
}

// A port is there when its device opens now, or is refused only because it is in use or
// because this user may not open it (opening it then says what to do).
bool PortIsThere(const CPort& port, const std::string& name)
{
    const std::string device = port.MapPortName(name);
    if (device.empty())
        return false;
    // Opened for writing only, as a job sends commands. O_NONBLOCK keeps the probe from hanging on
    // a line where nothing answers.
    const int fd = ::open(device.c_str(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return errno == EBUSY || errno == EACCES || errno == EPERM;
    ::close(fd);
    return true;
}

// The title of the window showing the active design view (the job's document).
std::string ActiveDocumentTitle()
{
    // Climbs from the view through its parents until a design frame is met; without an active view
    // or such a frame the title is empty.
    CQUORVINXView* view = GetActiveDesignView();
    for (QWidget* w = view ? view->parentWidget() : nullptr; w; w = w->parentWidget())
        if (auto* frame = qobject_cast<CQUORVINXFrame*>(w))
            return frame->Title().toStdString();
    return std::string();
}

CMatrix Translation(float dx, float dy)
{
    return CMatrix(1, 0, 0, 1, dx, dy);
}

CMatrix Scaling(float sx, float sy)
{
    return CMatrix(sx, 0, 0, sy, 0, 0);
}

} // namespace

// Makes no controls yet; Create does that.
CCutBar::CCutBar(CCutFrame* frame)
    : QWidget(frame)
    , m_frame(frame)
{
    setObjectName(QString::number(kBarId));
}

CCutBar::~CCutBar() = default;

// Builds the controls, connects them and fills them last. The frame's cut view should exist by
// now, because the paper size callback is installed only here.
bool CCutBar::Create()
{
    m_pDevices = Control<QComboBox>(this, kDeviceList);
    m_pPorts = Control<QComboBox>(this, kPortList);
    m_pSpeedCheck = Control<QCheckBox>(this, kSpeedCheck);
    m_pSpeedCheck->setText(QStringLiteral("Speed"));
    m_pSpeeds = Control<QComboBox>(this, kSpeedList);
    m_pForceCheck = Control<QCheckBox>(this, kForceCheck);
    m_pForceCheck->setText(QStringLiteral("Force"));
    m_pForce = Control<QSpinBox>(this, kForceEdit);
    m_pWidth = Control<QLineEdit>(this, kWidthEdit);
    m_pHeight = Control<QLineEdit>(this, kHeightEdit);
    m_pTest = Button(this, kTestButton, "Test");
    m_pReset = Button(this, kResetButton, "Reset");
    m_pCut = Button(this, kCutButton, "Cut");
    m_pCut->setDefault(true);
    m_pExit = Button(this, kExitButton, "Exit");

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(4, 2, 4, 2);
    row->addWidget(new QLabel(QStringLiteral("DEV:"), this));
    row->addWidget(m_pDevices, 2);
    row->addWidget(new QLabel(QStringLiteral("Port:"), this));
    row->addWidget(m_pPorts);
    row->addWidget(m_pSpeedCheck);
    row->addWidget(m_pSpeeds);
    row->addWidget(m_pForceCheck);
    row->addWidget(m_pForce);
    row->addWidget(new QLabel(QStringLiteral("Width:"), this));
    row->addWidget(m_pWidth);
    row->addWidget(new QLabel(QStringLiteral("Height:"), this));
    row->addWidget(m_pHeight);
    row->addWidget(m_pTest);
    row->addWidget(m_pReset);
    row->addWidget(m_pCut);
    row->addWidget(m_pExit);
    row->addStretch();

    // Filling a list from code raises the same signal as a choice by the user; m_filling tells the
    // two apart here and in the handlers below.
    connect(m_pDevices, &QComboBox::currentIndexChanged, this, [this] {
        if (!m_filling)
            OnDeviceChanged();
    });
    connect(m_pPorts, &QComboBox::currentIndexChanged, this, [this] {
        if (!m_filling)
            OnPortChanged();
    });
    // clicked comes only from the user and not from setChecked, so the check boxes need no
    // m_filling test.
    connect(m_pSpeedCheck, &QCheckBox::clicked, this, &CCutBar::OnSpeedCheck);
    connect(m_pSpeeds, &QComboBox::currentIndexChanged, this, [this] {
        if (!m_filling)
            OnSpeedChanged();
    });
    connect(m_pForceCheck, &QCheckBox::clicked, this, &CCutBar::OnForceCheck);
    connect(m_pForce, &QSpinBox::valueChanged, this, [this] {
        if (!m_filling)
            OnForceChanged();
    });
    // editingFinished comes with Enter or when the field loses the focus, so a half typed number
    // does not resize the paper.
    connect(m_pWidth, &QLineEdit::editingFinished, this, &CCutBar::OnWidthChanged);
    connect(m_pHeight, &QLineEdit::editingFinished, this, &CCutBar::OnHeightChanged);
    connect(m_pTest, &QPushButton::clicked, this, &CCutBar::OnTest);
    connect(m_pReset, &QPushButton::clicked, this, &CCutBar::OnReset);
    connect(m_pCut, &QPushButton::clicked, this, &CCutBar::OnGoCut);
    connect(m_pExit, &QPushButton::clicked, this, &CCutBar::OnExitCut);

    // A paper edge dragged in the cut view shows the new size here as it goes.
    if (CCUTView* view = m_frame ? m_frame->GetCutView() : nullptr) {
        // The view keeps this callback and may outlive the two fields; a QPointer turns null when
        // its field is destroyed, and the text is then dropped.
        view->m_showPaperSize
            = [width = QPointer<QLineEdit>(m_pWidth), height = QPointer<QLineEdit>(m_pHeight)](
                  bool isWidth, const QString& text) {
                  if (QLineEdit* field = isWidth ? width.data() : height.data())
                      field->setText(text);
              };
    }
    InitControls();
    return true;
}

// COM ports come first, then LPT ports, and "File" is added untested at the end, so the result is
// never empty.
std::vector<std::string> CCutBar::AvailablePorts(const CPort& port)
{
    std::vector<std::string> names;
    for (const char* prefix : { "COM", "LPT" }) {
        for (int n = 1; n <= kPortsOfEachKind; ++n) {
            const std::string name = prefix + std::to_string(n);
            if (PortIsThere(port, name))
                names.push_back(name);
        }
    }
    names.emplace_back("File");
    return names;
}

// Signals are muted while the lists are filled, so OnDeviceChanged is called by hand at the end to
// load the selected profile and set up the speed and force controls.
void CCutBar::InitControls()
{
    m_filling = true;
    m_pDevices->clear();
    for (const std::string& name : CCutterDevice::GetDeviceNames())
        m_pDevices->addItem(QString::fromStdString(name));
    SelectStartingWith(m_pDevices, QString::fromStdString(g_CuttersIni.ReadString(InfoSection, "Device")));

    m_pPorts->clear();
    for (const std::string& name : AvailablePorts(g_CutterDevice.Port()))
        m_pPorts->addItem(QString::fromStdString(name));
    SelectStartingWith(m_pPorts, QString::fromStdString(g_CutInfo.Port));
    // The stored port may be missing from the list; the setting then follows the entry really
    // selected. Four characters are enough for each entry: COM1, LPT4, File.
    g_CutInfo.Port = m_pPorts->currentText().left(4).toStdString();

    // Only the fields are truncated to whole numbers; PaperRect keeps its fraction until a new
    // size is entered.
    m_pWidth->setText(QString::number(TruncateToInt(g_CutInfo.PaperRect.Width())));
    m_pHeight->setText(QString::number(TruncateToInt(g_CutInfo.PaperRect.Height())));
    m_filling = false;
    OnDeviceChanged();
}

// Loads the selected profile into the shared driver. After a refusal the name is still stored and
// the controls are still refreshed.
void CCutBar::OnDeviceChanged()
{
    const std::string name = m_pDevices->currentText().left(79).toStdString();
    // A profile with a value out of range is refused now, before any job goes out with it.
    if (!g_CutterDevice.Load(name.c_str()))
        ShowMessageBox("Cutter", g_CutterDevice.ProfileError(), MB_ICON_STOP);
    g_CuttersIni.WriteString(InfoSection, "Device", name);
    UpdateFromDevice();
}

void CCutBar::UpdateFromDevice()
{
    CCutterDevice& d = g_CutterDevice;
    // Without this guard clear() would make OnSpeedChanged write 0 from the empty text, and the
    // first addItem would write the maximum, both before m_DefaultSpeed is read for the selection.
    m_filling = true;

    const bool hasSpeed = !d.m_commands.SpeedCmd.empty();
    m_pSpeeds->clear();
    if (hasSpeed) {
        const int maximum = d.m_speedMaximum;
        // About ten steps from the maximum down: 100 gives 100, 90 and so on to 0, while 25 gives
        // 25, 23 and so on to 1. The lower bound of 1 matters for a maximum below 10, where a step
        // of 0 would never end the loop.
        const int step = std::max(1, maximum / 10);
        for (int value = maximum; value >= 0; value -= step)
            m_pSpeeds->addItem(QString::number(value));
        SelectStartingWith(m_pSpeeds, QString::number(d.m_DefaultSpeed));
    }
    m_pSpeedCheck->setEnabled(hasSpeed);
    m_pSpeedCheck->setChecked(d.m_SetSpeed != 0);
    m_pSpeeds->setEnabled(hasSpeed && d.m_SetSpeed);

    const bool hasForce = !d.m_commands.ForceCmd.empty();
    if (hasForce) {
        // The range has to be set before the value, because the spin box clamps a value to its
        // current range.
        m_pForce->setRange(0, d.m_forceMaximum);
        m_pForce->setSingleStep(d.m_forceMaximum < 10 ? 1 : 5);
        m_pForce->setValue(d.m_DefaultForce);
    }
    m_pForceCheck->setEnabled(hasForce);
    m_pForceCheck->setChecked(d.m_SetForce != 0);
    m_pForce->setEnabled(hasForce && d.m_SetForce);
    m_filling = false;

    // The panels show the same driver, so they are refreshed with it. The plotdesk option also
    // depends on the port, being enabled only for one with a number.
    if (CCutTabBar* tabs = m_frame ? m_frame->GetTabBar() : nullptr) {
        if (CPlotControlPage* page = tabs->GetPlotControlPage())
            page->ShowDevice(d);
        if (CCutOptionPage* page = tabs->GetOptionPage())
            page->EnablePlotdesk(CPort::GetPortNumber(g_CutInfo.Port) > 0);
    }
}

// Goes through the full refresh because the option page depends on the port. No typed speed or
// force is lost, as their handlers have already stored them in the driver.
void CCutBar::OnPortChanged()
{
    g_CutInfo.Port = m_pPorts->currentText().left(4).toStdString();
    UpdateFromDevice();
}

// Changes the driver in memory only; OnGoCut and OnExitCut save it.
void CCutBar::OnSpeedCheck()
{
    g_CutterDevice.m_SetSpeed = m_pSpeedCheck->isChecked() ? 1 : 0;
    m_pSpeeds->setEnabled(g_CutterDevice.m_SetSpeed != 0);
}

// Keeps the driver's speed and the job's PenSpeed equal, as OnForceChanged does for the force.
void CCutBar::OnSpeedChanged()
{
    g_CutterDevice.m_DefaultSpeed = static_cast<uint16_t>(m_pSpeeds->currentText().toInt());
    g_CutInfo.PenSpeed = g_CutterDevice.m_DefaultSpeed;
}

void CCutBar::OnForceCheck()
{
    g_CutterDevice.m_SetForce = m_pForceCheck->isChecked() ? 1 : 0;
    m_pForce->setEnabled(g_CutterDevice.m_SetForce != 0);
}

void CCutBar::OnForceChanged()
{
    g_CutterDevice.m_DefaultForce = static_cast<uint16_t>(m_pForce->value());
    g_CutInfo.PenForce = g_CutterDevice.m_DefaultForce;
}

// Moves the right edge and leaves the left one in place. Text that is no whole number, such as
// 12.5, reads as 0 and is ignored like a negative size; the field keeps showing it.
void CCutBar::OnWidthChanged()
{
    const int width = m_pWidth->text().toInt();
    if (width <= 0)
        return;
    g_CutInfo.PaperRect.right = g_CutInfo.PaperRect.left + static_cast<float>(width);
    if (m_frame)
        m_frame->OnZoomAll();
}

void CCutBar::OnHeightChanged()
{
    const int height = m_pHeight->text().toInt();
    if (height <= 0)
        return;
    g_CutInfo.PaperRect.bottom = g_CutInfo.PaperRect.top + static_cast<float>(height);
    if (m_frame)
        m_frame->OnZoomAll();
}

// Collects what the side panels hold before a job or a save. The pages are read first, because the
// force, speed and knife offset copied below may have just been changed in the driver by
// ReadPanel.
void CCutBar::ReadPanels()
{
    if (CCutTabBar* tabs = m_frame ? m_frame->GetTabBar() : nullptr) {
        if (CPlotControlPage* page = tabs->GetPlotControlPage())
            page->ReadPanel(&g_CutterDevice, &g_CutInfo);
        if (CCutOptionPage* page = tabs->GetOptionPage())
            page->StoreChecks(g_CutInfo);
    }
    g_CutInfo.PenForce = g_CutterDevice.m_DefaultForce;
    g_CutInfo.PenSpeed = g_CutterDevice.m_DefaultSpeed;
    g_CutInfo.KnifeOffset = g_CutterDevice.m_Offset;
}

// The status is shown as the dialog's title and kept in m_lastStatus, where it stays after the
// dialog is gone.
void CCutBar::SetStatus(CCuttingDlg& dialog, const QString& text)
{
    m_lastStatus = text;
    dialog.setWindowTitle(text);
}

// Tells of a job that did not start or whose port failed. The warning about a partial command is
// added only when the port says that one may have been left in the cutter.
void CCutBar::ReportPortFailure(const QString& action)
{
    // The port's error, or the refused profile's.
    const std::string& error = g_CutterDevice.ErrorText();
    // The user who cancelled the file choice knows why nothing was sent.
    if (error.empty())
        return;
    m_lastStatus = action + QStringLiteral(": ") + QString::fromStdString(error);
    std::string text = "Nothing more was sent to the cutter.\n" + error;
    if (g_CutterDevice.Port().MayHoldPartialCommand())
        text += "\nThe cutter may hold a partial command and its tool may still be down: clear the cutter "
                "(switch it off and on) before the next job.";
    ShowMessageBox(action.toStdString(), text, MB_ICON_STOP);
}

void CCutBar::FocusExit()
{
    if (m_pExit)
        m_pExit->setFocus();
}

void CCutBar::FocusCut()
{
    if (m_pCut)
        m_pCut->setFocus();
}

void CCutBar::keyPressEvent(QKeyEvent* event)
{
    if (event->key() != Qt::Key_Return && event->key() != Qt::Key_Enter) {
        QWidget::keyPressEvent(event);
        return;
    }
    // Enter in a number field ends the typing; it does not start a cut.
    QWidget* focus = focusWidget();
    // Returning without ignoring the event keeps it from travelling on to the parent widget.
    if (qobject_cast<QLineEdit*>(focus) || qobject_cast<QAbstractSpinBox*>(focus))
        return;
    auto* focused = qobject_cast<QPushButton*>(focus);
    // Enter presses the button that has the focus if it belongs to this bar, otherwise Cut. A
    // disabled button is not pressed.
    QPushButton* button = focused && focused->parentWidget() == this ? focused : m_pCut;
    if (button && button->isEnabled())
        button->click();
}

// Counts only glyphs that are direct children, so subgroups must be dissolved first. SendJob adds
// up the same counts, which brings the progress bar exactly to its end.
int CCutBar::CountPoints(CGroupSeg* group)
{
    if (!group)
        return 0;
    int count = 0;
    for (CSeg* seg : group->m_children)
        if (auto* glyph = dynamic_cast<CGlyphSeg*>(seg))
            count += glyph->Count();
    return count;
}

// Prepares the job, hands it to SendJob and cleans up. The panels are read before the two saves so
// that their latest values are stored and used. The modal state of the frame begins only once
// there is something to cut, and each way out after that has to end it.
void CCutBar::OnGoCut()
{
    ReadPanels();
    auto dialog = std::make_unique<CCuttingDlg>(&g_CutterDevice);
    CCutterDevice& driver = g_CutterDevice;
    g_CutInfo.Save();
    driver.Save();
    driver.Port().SelectPort(g_CutInfo.Port);

    dialog->show();
    SetStatus(*dialog, QStringLiteral("Cut Out"));
    SetStatus(*dialog, QStringLiteral("Clip Out Data"));

    CCUTView* view = m_frame ? m_frame->GetCutView() : nullptr;
    // The job is a group owned here, so the scaling, dissolving and sorting below work on it.
    // Nothing on the paper ends the cut without an error message.
    std::unique_ptr<CGroupSeg> job = view ? view->CutJobToRect(g_CutInfo.PaperRect) : nullptr;
    if (!job || job->GetChildCount() == 0) {
        SetStatus(*dialog, QStringLiteral(" Out Data Processed!"));
        dialog.reset();
        return;
    }

    SetStatus(*dialog, QStringLiteral("Scale Out Data"));
    const CFloatRect& paper = g_CutInfo.PaperRect;
    const float steps = 1.0f / driver.m_RS;
    // Example with a left edge of 10 and m_RS of 0.25, so 4 steps per unit: x = 10 becomes 0.5,
    // then 2, then 6 after the shift by one more unit; x = 30 becomes 20.5, 82 and 86. The ratios
    // are applied last and therefore scale this margin too. m_RS must not be 0.
    CMatrix toDevice = Translation(0.5f - paper.left, 0.5f - paper.top);
    toDevice *= Scaling(steps, steps);
    toDevice *= Translation(steps, steps);
    toDevice *= Scaling(driver.m_RatioX, driver.m_RatioY);
    job->ApplyMatrix(toDevice);

    SetStatus(*dialog, QStringLiteral("Begin cut !"));
    // SendJob plots only direct glyph children and skips everything else, so a glyph left inside a
    // subgroup would not be cut. It also lets the sort below order all glyphs together.
    job->DissolveSubgroups();
    if (m_frame)
        m_frame->BeginModalState();
    // The flag may still be set from the last job, since closing the port sets it; the loop in
    // SendJob would then stop before its first glyph.
    driver.m_cancel = 0;
    if (g_CutInfo.Sort)
        job->SortChildrenByTop();

    std::string commandFile;
    if (g_CutInfo.RemoteCut) {
        if (MakeTempFileName("OSD", commandFile) == 0) {
            ShowMessageBox(
                "Cut Out", "No temporary file for the cutting manager could be made.", MB_ICON_STOP);
            if (m_frame)
                m_frame->EndModalState();
            return;
        }
        // The commands go into the file instead of the port. g_CutInfo.Port keeps the real choice,
        // which is passed to the cutting manager later.
        driver.Port().SelectPort(commandFile);
    }
    dialog->Progress()->setRange(0, CountPoints(job.get()));
    dialog->Progress()->setValue(0);

    const bool sent = SendJob(dialog.get(), job.get(), &driver, &g_CutInfo);
    // SendJob returns true for a stopped job as well, so failure and cancelling are worked out
    // separately: failure leads to a message, cancelling alone does not.
    const bool failed = !sent || driver.Port().Failed();
    const bool cancelled = m_jobCancelled || driver.Port().WasCancelled();
    if (!commandFile.empty()) {
        // Only a whole job goes to the cutting manager: it would cut what it gets.
        if (!failed && !cancelled) {
            COdsInfo info;
            // The file is not deleted on this path, as the manager is given its name and not its
            // contents.
            info.CommandFile = commandFile;
            info.Title = ActiveDocumentTitle();
            info.OutMethod = driver.m_OutMethod;
            info.Port = g_CutInfo.Port;
            info.Version = 6.0f;
            info.Send();
        } else {
            // A file left by a failed or stopped job holds only part of the cut, so it is removed.
            std::remove(commandFile.c_str());
        }
    }

    job.reset();
    if (m_frame)
        m_frame->EndModalState();
    // The progress dialog is gone and the frame is usable again before a message box can appear.
    dialog.reset();
    if (failed)
        ReportPortFailure(QStringLiteral("Cut Out"));
    FocusExit();
}

// Expects a flat group already in device steps. False means only that the driver did not start; a
// stop by the user returns true and is recorded in m_jobCancelled. The dialog may be null as far
// as the progress display goes.
bool CCutBar::SendJob(CCuttingDlg* dialog, CGroupSeg* group, CCutterDevice* driver, CCutInfo* options)
{
    m_jobCancelled = false;
    if (!driver->Start(dialog, *options))
        return false;
    MessageBeep(0);

    int done = 0;
    bool any = false;
    float bottom = 0; // the job's bottom edge in device steps
    for (int i = 0; i < group->GetChildCount() && !driver->m_cancel; ++i) {
        auto* glyph = dynamic_cast<CGlyphSeg*>(group->GetChild(i));
        if (!glyph)
            continue;
        // Comes before the plot and the box test, since both are used here as device steps.
        glyph->CommitMatrix();
        glyph->PlotOutline(*driver);
        if (glyph->HasBox()) {
            // Keeps the largest bottom edge: 300, 900 and 500 give 900. The first box is taken as
            // it is, so the starting 0 does not count as an edge.
            bottom = any ? std::max(bottom, glyph->m_box.bottom) : glyph->m_box.bottom;
            any = true;
        }
        done += glyph->Count();
        if (dialog)
            dialog->Progress()->setValue(done);
    }

    const CFloatRect& paper = options->PaperRect;
    const float paperHeight = paper.Height() / driver->m_RS;
    float extent;
    if (options->PageRect) {
        // The frame is cut as with a pen: no knife compensation.
        const int32_t penMode = driver->m_PenMode;
        // Restored after EndPath, because the driver is shared: later jobs and Save would
        // otherwise see pen mode.
        driver->m_PenMode = 1;
        const float w = static_cast<float>(TruncateToInt(paper.Width() / driver->m_RS));
        const float h = static_cast<float>(TruncateToInt(paperHeight));
        // A path is one MoveTo, one FirstLineTo, then OffsetLineTo for the remaining sides and
        // EndPath. The last side returns to the start and closes the frame.
        driver->MoveTo(0, 0);
        driver->FirstLineTo(w, 0);
        driver->OffsetLineTo(w, h);
        driver->OffsetLineTo(0, h);
        driver->OffsetLineTo(0, 0);
        driver->EndPath();
        extent = paperHeight;
        driver->m_PenMode = penMode;
    } else {
        // The job ends at its lowest glyph but not beyond the paper: on a paper height of 1000
        // steps a bottom of 900 gives 900, and one of 1060 gives 1000. Without any box the whole
        // height counts, as it does with the frame.
        extent = any ? std::min(paperHeight, bottom) : paperHeight;
    }
    // Closing the port sets the flag: whether the user stopped the job is known only here.
    m_jobCancelled = driver->m_cancel != 0 && !driver->Port().Failed();
    driver->EndJob(*options, TruncateToInt(extent));
    driver->End();
    return true;
}

// Runs a job without a drawing: Start, an optional square, EndJob with an extent of 0, and End. A
// reset is the same without the square. The panels are not read and nothing is saved, so it works
// with the values the driver and g_CutInfo hold now.
void CCutBar::RunDeviceCheck(bool testSquare)
{
    auto dialog = std::make_unique<CCuttingDlg>(&g_CutterDevice);
    CCutterDevice& driver = g_CutterDevice;
    driver.Port().SelectPort(g_CutInfo.Port);
    // Only a plotter on a port is checked; a file has nothing to answer.
    if (CPort::GetPortNumber(g_CutInfo.Port) <= 0)
        return;

    const QString action = testSquare ? QStringLiteral("Cutter State Test") : QStringLiteral("CutterReset");
    dialog->show();
    SetStatus(*dialog, action);
    if (m_frame)
        m_frame->BeginModalState();

    // Starts as true so that a refused Start is reported; otherwise the port's state after End
    // decides, which includes a failure during the end commands.
    bool failed = true;
    if (driver.Start(dialog.get(), g_CutInfo)) {
        if (testSquare && driver.m_RS > 0 && g_CutInfo.TestWidth > 3) {
            // The side in whole steps: a TestWidth of 20 at m_RS 0.25 gives 80. A width of 3 or
            // less draws no square, but the start and end commands still go out.
            const float s
                = static_cast<float>(TruncateToInt(static_cast<float>(g_CutInfo.TestWidth) / driver.m_RS));
            driver.MoveTo(0, 0);
            driver.FirstLineTo(s, 0);
            driver.OffsetLineTo(s, s);
            driver.OffsetLineTo(0, s);
            driver.OffsetLineTo(0, 0);
            driver.EndPath();
        }
        driver.EndJob(g_CutInfo, 0);
        driver.End();
        failed = driver.Port().Failed();
    }

    if (m_frame)
        m_frame->EndModalState();
    dialog.reset();
    if (failed)
        ReportPortFailure(action);
}

void CCutBar::OnTest()
{
    RunDeviceCheck(true);
}

void CCutBar::OnReset()
{
    RunDeviceCheck(false);
}

// The panels are read before saving, so that changes made there without a cut are kept as well.
void CCutBar::OnExitCut()
{
    ReadPanels();
    g_CutInfo.Save();
    g_CutterDevice.Save();
    if (m_frame)
        m_frame->close();
}
