#include "output/CutFrame.h"

#include <QAction>
#include <QCloseEvent>
#include <QDockWidget>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>

#include "output/CutBar.h"
#include "output/CutInfo.h"
#include "output/CutTabBar.h"
#include "output/CutView.h"
#include "output/CutterDevice.h"
#include "platform/IniFile.h"

namespace {

// The device name the driver keeps: as many characters as its field held.
constexpr size_t kDeviceNameLength = 79;

// A paper edge dragged in the view shows the paper's new size in the bar's fields as it goes.
void ShowPaperSizeInBar(CCutBar* bar, CCUTView* view)
{
    if (!bar || !view)
        return;
    QPointer<QLineEdit> width = bar->findChild<QLineEdit*>(QString::number(CCutBar::kWidthEdit));
    QPointer<QLineEdit> height = bar->findChild<QLineEdit*>(QString::number(CCutBar::kHeightEdit));
    view->m_showPaperSize = [width, height](bool isWidth, const QString& text) {
        if (QLineEdit* field = isWidth ? width.data() : height.data())
            field->setText(text);
    };
}

} // namespace

CCutFrame::CCutFrame(QWidget* parent)
    : QMainWindow(parent)
{
    setWindowTitle(QStringLiteral("CutOut"));
    BuildCommandMap();
}

CCutFrame::~CCutFrame()
{
    // The view, a child, is destroyed after this frame's own part.
    if (m_view)
        m_view->DetachFrame();
    // Gone without being closed (its design view went first): the main window comes back
    // once the destruction is over, not in the middle of it.
    if (m_mainWindow && m_mainWindow->isHidden())
        QMetaObject::invokeMethod(m_mainWindow.data(), "show", Qt::QueuedConnection);
}

void CCutFrame::BuildCommandMap()
{
    OnCommand(kZoomAll, [this](int) { OnZoomAll(); });
    OnCommand(kGetRedraw, [this](int) { OnGetRedraw(); });
    // The bar's buttons do the work; these keep the same numbers enabled in the frame.
    OnCommand(
        kCutterTest, [](int) {}, [](CCmdUI& ui) { ui.Enable(true); });
    OnCommand(kCutterReset, [](int) {});
    OnCommand(kGoCut, [](int) {});
    OnCommand(kExitCut, [](int) {});
}

bool CCutFrame::OnCreate()
{
    g_CutInfo.Load();
    std::string device = g_CuttersIni.ReadString("CutInfo", "Device");
    if (device.size() > kDeviceNameLength)
        device.resize(kDeviceNameLength);
    g_CutterDevice.Load(device.c_str());
    setDockOptions(QMainWindow::AnimatedDocks);
    BuildMenu();

    // The bar asks the frame for its pages while it is made; they come after it, as the pages
    // read what the bar has chosen.
    m_cutBar = new CCutBar(this);
    if (!m_cutBar->Create())
        return false;
    Dock(m_cutBar, Qt::TopDockWidgetArea);
    m_tabBar = new CCutTabBar(this);
    if (!m_tabBar->Create())
        return false;
    Dock(m_tabBar, Qt::LeftDockWidgetArea);
    return true;
}

QDockWidget* CCutFrame::Dock(QWidget* bar, Qt::DockWidgetArea area)
{
    auto* dock = new QDockWidget(this);
    dock->setObjectName(bar->objectName() + QStringLiteral("Dock"));
    dock->setFeatures(QDockWidget::NoDockWidgetFeatures);
    dock->setAllowedAreas(Qt::AllDockWidgetAreas);
    // A bar, not a tool window: no title strip.
    dock->setTitleBarWidget(new QWidget(dock));
    dock->setWidget(bar);
    addDockWidget(area, dock);
    return dock;
}

void CCutFrame::BuildMenu()
{
    QMenuBar* bar = menuBar();
    bar->setObjectName(QString::number(kMenu));
    auto add = [this](QMenu* menu, int id, const char* text) {
        QAction* action = menu->addAction(QString::fromLatin1(text));
        action->setObjectName(QString::number(id));
        CCmdUI ui(id);
        const bool handled = OnUpdateCmdUI(ui);
        action->setEnabled(handled && ui.m_bEnabled);
        connect(action, &QAction::triggered, this, [this, id] { OnCmdMsg(id); });
    };
    // The paper edges are dragged in the view; these only name its tools.
    QMenu* commands = bar->addMenu(QStringLiteral("Commands"));
    add(commands, kToolPaperLeft, "Paper Left Edge");
    add(commands, kToolPaperRight, "Paper Right Edge");
    add(commands, kToolPaperTop, "Paper Top Edge");
    add(commands, kToolPaperBottom, "Paper Bottom Edge");
    QMenu* cutter = bar->addMenu(QStringLiteral("Cutter"));
    add(cutter, kCutterTest, "Cutter Test");
    add(cutter, kCutterReset, "Cutter Reset");
    add(cutter, kGoCut, "Go Cut");
    add(cutter, kExitClose, "Exit Close");
    cutter->addSeparator();
    add(cutter, kExitCut, "Exit Cut");
}

void CCutFrame::Open(QWidget* mainWindow)
{
    m_mainWindow = mainWindow;
    // The window system maximises it later; laid out at the screen's size now, the view can
    // fit the job to its real size at once.
    if (QScreen* screen = this->screen())
        setGeometry(screen->availableGeometry());
    showMaximized();
    if (m_mainWindow)
        m_mainWindow->hide();
}

void CCutFrame::closeEvent(QCloseEvent* event)
{
    // A job is running: it ends first.
    if (m_modal) {
        event->ignore();
        return;
    }
    if (m_mainWindow)
        m_mainWindow->show();
    QMainWindow::closeEvent(event);
}

void CCutFrame::BeginModalState()
{
    m_modal = true;
    for (QWidget* w : { menuWidget(), static_cast<QWidget*>(m_cutBar), static_cast<QWidget*>(m_tabBar),
             static_cast<QWidget*>(m_view) })
        if (w)
            w->setEnabled(false);
}

void CCutFrame::EndModalState()
{
    m_modal = false;
    for (QWidget* w : { menuWidget(), static_cast<QWidget*>(m_cutBar), static_cast<QWidget*>(m_tabBar),
             static_cast<QWidget*>(m_view) })
        if (w)
            w->setEnabled(true);
}

void CCutFrame::PostCommand(int id)
{
    CommandRouter::Instance().Post(this, id);
}

CCUTView* CCutFrame::CreateClient()
{
    // The view finds this frame through its parent when it is made.
    auto* view = new CCUTView(this);
    setCentralWidget(view);
    // The bar was made before the view, so it could not hook itself up.
    ShowPaperSizeInBar(m_cutBar, view);
    return view;
}

void CCutFrame::OnZoomAll()
{
    if (m_view)
        m_view->ZoomAll();
}

void CCutFrame::OnGetRedraw()
{
    if (!m_view)
        return;
    m_view->m_tracker.DeselectAll(nullptr, true);
    m_view->RebuildFromAreas();
    m_view->Invalidate(true);
}
