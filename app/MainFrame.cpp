/*
 * Runs the application's main window: it builds the bars and menus, shows status values, owns the
 * text editor and property windows, and keeps the layout between runs. Commands reach it through
 * CommandRouter, whose route is rebuilt for each request from the current document window
 * outwards, while commands with data come through a sink that tries OnCommand first. The
 * constructor registers handlers and takes over the router, but the bars exist only after OnCreate
 * succeeds. The current window is held in one file-level pointer, and each frame remembers the one
 * it replaced so that its destructor can hand the commands back.
 */
#include "app/MainFrame.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDialogButtonBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLabel>
#include <QLocale>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QScreen>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>
#include <QWhatsThis>
#include <cmath>
#include <cstdio>
#include <functional>

#include "app/DocumentFile.h"
#include "app/GuideLineBar.h"
#include "app/PaletteBar.h"
#include "app/PanelToolBar.h"
#include "app/QUORVINXApp.h"
#include "app/QUORVINXDoc.h"
#include "app/QUORVINXFrame.h"
#include "app/QUORVINXView.h"
#include "app/RulerManager.h"
#include "app/TextEditorPaneSlot.h"
#include "app/ToolsBar.h"
#include "platform/CommandUi.h"
#include "platform/Commands.h"
#include "platform/DialogRunner.h"
#include "platform/Profile.h"
#include "resources/CommandIds.h"
#include "resources/Menus.h"
#include "resources/Resource.h"
// Font creation
#include "text/FontCreateDlg.h"
#include "text/LayoutBars.h"
#include "text/TextEditorDlg.h"
#include "text/TextEditorPane.h"

namespace {

// The window that holds the command route at present. A newly constructed frame puts itself here
// and keeps the former value in m_pPrevious, so the frames form a chain that the destructor
// unwinds by one step.
CMDIMainFrame* g_mainFrame = nullptr;

// OnCommand reads the data pointer differently for each of these ids: as an array of floats for
// mouse, size and measure, as UTF-8 text for type and text, and as a plain number for the string
// id. A sender must pass the matching kind, because nothing in the pointer tells them apart.
constexpr int kStatusMouse = 32838;
constexpr int kStatusSize = 32839;
constexpr int kStatusType = 32840;
constexpr int kStatusMeasure = 32842;
constexpr int kStatusText = 32850;
constexpr int kStatusStringId = 32851;
// Posted to a view, not handled by this window, when the property window opens or another view
// becomes active.
constexpr int kRefreshProperty = 32819;

// Both stored values are Qt's binary state written as base64, so that they fit a text entry in the
// profile.
constexpr const char* kBarStateSection = "BarStates";
constexpr const char* kBarStateKey = "State";
constexpr const char* kPlacementSection = "Settings";
constexpr const char* kPlacementKey = "WindowPlacement";

// snprintf cuts an overlong result at the buffer's size and still ends it with a zero. The format
// has to consume exactly as many doubles as are passed, since nothing checks it against the
// arguments.
QString Format(const char* format, double a)
{
    char text[64];
    std::snprintf(text, sizeof text, format, a);
    return QString::fromUtf8(text);
}

QString Format(const char* format, double a, double b)
{
    char text[96];
    std::snprintf(text, sizeof text, format, a, b);
    return QString::fromUtf8(text);
}

QString Format(const char* format, double a, double b, double c)
{
    char text[128];
    std::snprintf(text, sizeof text, format, a, b, c);
    return QString::fromUtf8(text);
}

} // namespace

// The floating property window: pages of the blocks' and guides' properties are made inside it
// from their template ids. The guide line's page (227) and the layout bars (260, 1159, 268) are
// built; others are empty pages. The page's controls are read and written through the window.
class CPropertyWnd : public QWidget, public CPropertyHost, public CPageControls {
public:
    explicit CPropertyWnd(QWidget* owner)
        : QWidget(
            owner, Qt::Tool | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint)
    {
        setObjectName("Property");
        setWindowTitle("Property");
    }

    bool HasWindow() const override { return true; }
    int PageId() const override { return m_pageId; }
    // Both pointers are cleared together because m_pControls points into the page being deleted.
    // Without that, a later GetItemText would read a freed object. Calling it with no page is
    // harmless, as deleting null does nothing.
    void DestroyPage() override
    {
        delete m_pPage;
        m_pPage = nullptr;
        m_pControls = nullptr;
        m_pageId = 0;
    }
    // Replaces the page, trying the guide line's page first, then the layout bars, then an empty
    // widget. The old page goes first, so m_pControls stays null unless the new page has controls;
    // the item calls then read as empty text or unchecked, and writes are dropped. The new page
    // stays hidden until ShowWindow when the window is already visible, because Qt does not show
    // children added later by itself.
    bool CreatePage(int templateId) override
    {
        DestroyPage();
        // Layout bars and the guide-line page carry their controls; others are empty.
        if (templateId == CGuideLineBar::kPageId) {
            auto* guide = new CGuideLineBar(this);
            guide->adjustSize();
            m_pControls = guide;
            m_pPage = guide;
        } else if (QWidget* bar = CreateLayoutBar(templateId, this)) {
            if (auto* layoutBar = dynamic_cast<CLayoutBar*>(bar)) {
                // The handler captures this window. The bar is a child of the window, so it does
                // not outlive what the handler points to.
                layoutBar->SetApplyHandler([this] { return ApplyToSelection(); });
                m_pControls = layoutBar;
            }
            bar->adjustSize();
            bar->move(5, 0);
            m_pPage = bar;
        } else {
            m_pPage = new QWidget(this);
        }
        m_pPage->setObjectName(QString::number(templateId));
        m_pageId = templateId;
        return true;
    }
    void HidePage() override
    {
        if (m_pPage)
            m_pPage->hide();
    }
    DeviceRect WindowRect() const override
    {
        const QRect r = frameGeometry();
        // QRect's right() and bottom() name the last pixel inside, while this rectangle's edges
        // lie one past it. A window at left 10 that is 200 wide has right() 209 and gives 210, so
        // right minus left is the width again.
        return { r.left(), r.top(), r.right() + 1, r.bottom() + 1 };
    }
    DevicePoint PageClientSize() const override
    {
        return m_pPage ? DevicePoint { m_pPage->width(), m_pPage->height() } : DevicePoint {};
    }
    void MoveWindow(int x, int y, int width, int height) override { setGeometry(x, y, width, height); }
    void ShowWindow() override
    {
        show();
        if (m_pPage)
            m_pPage->show();
    }
    void SetTitle(const std::string& title) override { setWindowTitle(QString::fromStdString(title)); }

    std::string GetItemText(int id) const override { return m_pControls ? m_pControls->GetItemText(id) : ""; }
    void SetItemText(int id, const std::string& text) override
    {
        if (m_pControls)
            m_pControls->SetItemText(id, text);
    }
    bool IsButtonChecked(int id) const override { return m_pControls && m_pControls->IsButtonChecked(id); }
    void CheckRadioButton(int first, int last, int id) override
    {
        if (m_pControls)
            m_pControls->CheckRadioButton(first, last, id);
    }

private:
    // Enter in a layout bar: the page goes to the active view's first selected block, in one
    // undo step, and is filled again from the block. A block whose page is another than the
    // one shown does not take it: it would read controls the page does not have.
    bool ApplyToSelection()
    {
        CQUORVINXView* view = GetActiveDesignView();
        if (!view || view->m_segTracker.m_selectedCount == 0)
            return false;
        CSeg* seg = view->m_segTracker.GetFirstSelected(255);
        if (!seg || seg->GetPropertyPageId() != m_pageId)
            return false;
        // The step is opened before the block changes and closed whether or not the block takes
        // the page, so the undo stack is not left with an open step. The page is then filled again
        // in both cases, which puts the block's own values back over entries it refused.
        view->GetUndoStack().BeginUndoStep();
        const bool taken = seg->ApplyPropertyPage(this);
        view->GetUndoStack().EndUndoStep();
        view->Invalidate();
        seg->ShowProperties(this);
        return taken;
    }

    // The page is owned as a child widget and replaced by CreatePage. m_pControls is the same
    // object seen through its control interface, or null for a page without controls.
    QWidget* m_pPage = nullptr;
    CPageControls* m_pControls = nullptr;
    int m_pageId = 0;
};

// The help topics: every command of the window's menus with its keys and what it does, read
// from the same table the menus are built from, so the help never tells of another program.
class CHelpTopicsDlg : public QDialog {
public:
    // Reads the menu bar once, while the dialog is being built, so the topics are those of the
    // menu shown at that moment: the one for no document or the one for document windows.
    explicit CHelpTopicsDlg(QMenuBar* menus, QWidget* parent)
        : QDialog(parent)
    {
        setObjectName("HelpTopics");
        setWindowTitle("QUORVINX Help");
        auto* layout = new QVBoxLayout(this);
        auto* how = new QLabel("Each menu lists its commands with their keys and what they do. For help on "
                               "a button or a menu item, press the ? button (or Shift+F1) and click it.",
            this);
        how->setWordWrap(true);
        layout->addWidget(how);
        m_pTopics = new QTreeWidget(this);
        m_pTopics->setObjectName("Topics");
        m_pTopics->setColumnCount(3);
        m_pTopics->setHeaderLabels({ "Command", "Keys", "What it does" });
        layout->addWidget(m_pTopics, 1);
        for (QAction* action : menus->actions()) {
            if (QMenu* menu = action->menu())
                AddMenu(menu, action->text(), nullptr);
        }
        m_pTopics->expandToDepth(0);
        m_pTopics->resizeColumnToContents(0);
        auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
        connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
        layout->addWidget(buttons);
        resize(720, 480);
    }
    QTreeWidget* Topics() const { return m_pTopics; }

private:
    // Adds one heading for the menu and a row for each command, calling itself for submenus so
    // that the tree nests as the menus do. A null parent makes a top-level heading.
    void AddMenu(QMenu* menu, const QString& title, QTreeWidgetItem* parent)
    {
        auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(m_pTopics);
        item->setText(0, QString(title).remove('&'));
        for (QAction* action : menu->actions()) {
            if (action->isSeparator())
                continue;
            if (QMenu* sub = action->menu()) {
                AddMenu(sub, action->text(), item);
                continue;
            }
            // An action's text holds the name and the keys with a tab between them: "&Open", a tab
            // and "Ctrl+O" become "Open" and "Ctrl+O". value(1) gives an empty string where there
            // is no tab, so a command without keys needs no case of its own.
            const QStringList parts = action->text().remove('&').split('\t');
            auto* row = new QTreeWidgetItem(item);
            row->setText(0, parts.value(0));
            row->setText(1, parts.value(1));
            row->setText(2, action->statusTip());
        }
    }
    QTreeWidget* m_pTopics = nullptr;
};

CMDIMainFrame* GetMainFrame()
{
    return g_mainFrame;
}

CMDIMainFrame::CMDIMainFrame(QWidget* parent)
    : QMainWindow(parent)
    , m_pPrevious(g_mainFrame)
{
    // m_pPrevious has already taken the old pointer in the initialiser list; assigning here any
    // earlier would make the frame its own predecessor.
    g_mainFrame = this;
    setObjectName("128");
    setWindowTitle("Durven V6.1");
    setWindowIcon(LoadCommandIcon(IDR_MAINFRAME));
    resize(640, 475);
    m_pMdiArea = new QMdiArea(this);
    setCentralWidget(m_pMdiArea);

    CCmdTarget::OnCommand(ID_SHOW_TEXT_EDITOR, [this](int) { OnShowTextEditor(); });
    CCmdTarget::OnCommand(ID_PROPERTY_BAR, [this](int) { OnPropertyBar(); });
    CCmdTarget::OnCommand(ID_VIEW_ACTIVE, [this](int) { OnViewActive(); });
    // Font creation
    CCmdTarget::OnCommand(ID_FONT_CREATE, [this](int) { RunFontCreateDialog(this); });
    // The standard toolbar and the status bar show and hide from the View menu.
    CCmdTarget::OnCommand(
        ID_VIEW_TOOLBAR,
        [this](int) {
            // isHidden() tells whether the bar itself was hidden, even while the main window is
            // not on screen. isVisible() would be false for each bar then, and the toggle would go
            // the wrong way.
            if (m_pStandardBar)
                m_pStandardBar->setVisible(m_pStandardBar->isHidden());
        },
        [this](CCmdUI& ui) { ui.SetCheck(m_pStandardBar && !m_pStandardBar->isHidden() ? 1 : 0); });
    CCmdTarget::OnCommand(
        ID_VIEW_STATUS_BAR, [this](int) { statusBar()->setVisible(statusBar()->isHidden()); },
        [this](CCmdUI& ui) { ui.SetCheck(!statusBar()->isHidden() ? 1 : 0); });
    // The Window menu arranges the document windows and activates the one chosen from its list.
    CCmdTarget::OnCommand(ID_WINDOW_CASCADE, [this](int) { m_pMdiArea->cascadeSubWindows(); });
    // QMdiArea has a single way of tiling, so both ids of the range lead to the same call.
    CCmdTarget::OnCommandRange(
        ID_WINDOW_TILE_HORZ, ID_WINDOW_TILE_VERT, [this](int) { m_pMdiArea->tileSubWindows(); });
    CCmdTarget::OnCommand(ID_WINDOW_ARRANGE, [this](int) { OnArrangeIcons(); });
    CCmdTarget::OnCommandRange(
        ID_FIRST_MDICHILD, ID_LAST_MDICHILD,
        [this](int id) {
            const QList<QMdiSubWindow*> windows = m_pMdiArea->subWindowList();
            // The id's distance from the first one is the position in subWindowList(), the same
            // order FillWindowList numbers by, so the first id plus 2 activates windows[2]. The
            // bound check covers an id whose window has closed since the list was made.
            const qsizetype index = id - ID_FIRST_MDICHILD;
            if (index < windows.size())
                m_pMdiArea->setActiveSubWindow(windows[index]);
        },
        [this](CCmdUI& ui) {
            const QList<QMdiSubWindow*> windows = m_pMdiArea->subWindowList();
            const qsizetype index = ui.m_nID - ID_FIRST_MDICHILD;
            ui.Enable(index < windows.size());
            ui.SetCheck(index < windows.size() && windows[index] == m_pMdiArea->currentSubWindow() ? 1 : 0);
        });
    // Help: the topics window, or the prompt of the item clicked next.
    CCmdTarget::OnCommand(ID_HELP_INDEX, [this](int id) { OnHelp(id); });
    CCmdTarget::OnCommand(ID_HELP_USING, [this](int id) { OnHelp(id); });
    CCmdTarget::OnCommand(ID_CONTEXT_HELP, [this](int id) { OnHelp(id); });
    CCmdTarget::OnCommand(ID_HELP, [this](int id) { OnHelp(id); });

    InstallRoute();

    // The active document window's view becomes the active view.
    connect(m_pMdiArea, &QMdiArea::subWindowActivated, this, [this](QMdiSubWindow* window) {
        // Qt also sends this signal with a null window when none is active any more. The cast then
        // gives null and the menu, the text editor's document and the active view stay as they
        // were.
        auto* frame = dynamic_cast<CQUORVINXFrame*>(window);
        if (!frame || !frame->GetView())
            return;
        // Chinese users get the Chinese copy of the document menu, the one with the half-width
        // punctuation switch.
        SetMenu(QLocale().language() == QLocale::Chinese ? IDR_QUORVINXTYPE_CHINESE : IDR_QUORVINXTYPE);
        SetTextEditorDocument(frame->GetDocument());
        frame->GetView()->OnActivateView(true);
    });
}

void CMDIMainFrame::InstallRoute()
{
    // The palette bar's colour goes to the active design view as command 49003.
    SetPaletteColorSink([](uint32_t color) {
        // The lambda captures nothing and looks the view up at each call, so it does not depend on
        // this frame's lifetime. With no design view the colour is dropped.
        if (CQUORVINXView* view = GetActiveDesignView())
            view->OnCommandWithParam(ID_PALETTE_COLOR, static_cast<intptr_t>(color));
    });
    // OnCommand gets the data first; an id it declines is executed through the route by number
    // alone, without the data. The sink captures this frame, so the destructor has to replace or
    // clear it.
    SetMainWindowCommandSink([this](int id, const void* param) {
        if (!OnCommand(id, param))
            CommandRouter::Instance().Execute(id);
    });
    CommandRouter::Instance().SetRouteProvider([this] {
        // Built anew at each request, so it follows the current document window. The order is the
        // priority: a view's handler is asked before its document's, and the application comes
        // last. With no document window only this frame and the application remain.
        std::vector<CCmdTarget*> route;
        CQUORVINXFrame* frame = GetActiveFrame();
        if (frame) {
            route.push_back(frame->GetView());
            route.push_back(frame->DocumentTarget());
            route.push_back(frame);
        }
        route.push_back(this);
        route.push_back(AfxGetApp());
        return route;
    });
    // A zero timer runs the posted commands once control is back in the event loop, after the
    // handler that posted them has returned.
    CommandRouter::Instance().SetPostNotifier(
        [] { QTimer::singleShot(0, [] { CommandRouter::Instance().RunPosted(); }); });
    // A guide picked on a view shows in this window's property window, once there is one.
    CRulerManager::SetPropertyWindowProvider([]() -> CPropertyHost* {
        CMDIMainFrame* frame = GetMainFrame();
        return frame ? frame->PropertyWindow() : nullptr;
    });
}

CMDIMainFrame::~CMDIMainFrame()
{
    // The pane's window works on the texts this frame owns: it goes before they do, not later
    // with the frame's other child windows.
    delete m_pTextEditorWnd;
    m_pTextEditorWnd = nullptr;
    // The shared pane pointer is cleared only if it still names this frame's texts, so another
    // frame's pane stays registered. The texts themselves go afterwards, when the members are
    // destroyed.
    if (m_pTextEditor && GetTextEditorPane() == m_pTextEditor.get())
        SetTextEditorPane(nullptr);
    // A frame that a newer one has replaced no longer holds the route, so it leaves the router and
    // the sinks alone.
    if (g_mainFrame != this)
        return;
    g_mainFrame = m_pPrevious;
    if (m_pPrevious) {
        // The window that was there before takes the commands again.
        m_pPrevious->InstallRoute();
        return;
    }
    // No window is left to take commands. The route provider and the sink hold a pointer to this
    // frame and would call into a destroyed object if they stayed.
    CommandRouter::Instance().SetPostNotifier({});
    CommandRouter::Instance().SetRouteProvider({});
    CRulerManager::SetPropertyWindowProvider(nullptr);
    SetMainWindowCommandSink({});
}

// Creates the bars, then the menu, accelerators and idle update, and restores the saved layout
// last. The toolbars' object names matter: Qt's saveState and restoreState match bars by them, so
// a changed name loses the stored position of that bar.
bool CMDIMainFrame::OnCreate()
{
    // Standard toolbar: any side.
    m_pStandardBar = CreateToolBar(132, this);
    if (!m_pStandardBar)
        return false;
    m_pStandardBar->setObjectName("132");
    m_pStandardBar->setWindowTitle("Standard");
    addToolBar(Qt::TopToolBarArea, m_pStandardBar);

    // Status bar: the message pane, then mouse, width, height and block type.
    QStatusBar* status = statusBar();
    for (int i = 0; i < 5; ++i) {
        m_panes[i] = new QLabel(this);
        m_panes[i]->setObjectName(QString("pane%1").arg(i));
    }
    m_panes[0]->setText("Ready");
    m_panes[1]->setText(LoadString(104));
    m_panes[2]->setText(LoadString(105));
    m_panes[3]->setText(LoadString(106));
    m_panes[4]->setText(LoadString(107));
    m_panes[1]->setMinimumWidth(90);
    m_panes[4]->setMinimumWidth(80);
    // The message pane takes the spare width, and Qt covers it while a temporary message such as a
    // menu item's status tip is shown. The other panes are permanent widgets at the right and stay
    // visible.
    status->addWidget(m_panes[0], 1);
    for (int i = 1; i < 5; ++i)
        status->addPermanentWidget(m_panes[i]);

    // Tools bar: at the left only.
    m_pToolsBar = new CToolsBar(this);
    m_pToolsBar->setObjectName("ToolsBar128");
    m_pToolsBar->setWindowTitle("Tools");
    m_pToolsBar->setAllowedAreas(Qt::LeftToolBarArea);
    m_pToolsBar->setMovable(true);
    m_pToolsBar->SetMode(ID_TOOL_SELECT);

    // View toolbar: any side.
    m_pViewBar = CreateToolBar(136, this);
    if (!m_pViewBar)
        return false;
    m_pViewBar->setObjectName("136");
    m_pViewBar->setWindowTitle("View");

    // Palette bar: at the right only.
    m_pPaletteBar = new CPaletteBar(this);
    m_pPaletteBar->setAllowedAreas(Qt::RightDockWidgetArea);
    addDockWidget(Qt::RightDockWidgetArea, m_pPaletteBar);

    // Panel toolbar: any side.
    m_pPanelBar = new CPanelToolBar(this);
    m_pPanelBar->setObjectName("158");
    m_pPanelBar->setWindowTitle("Panel");

    addToolBar(Qt::LeftToolBarArea, m_pToolsBar);
    addToolBar(Qt::RightToolBarArea, m_pViewBar);
    addToolBar(Qt::TopToolBarArea, m_pPanelBar);
    m_pPanelBar->SetMode(ID_TOOL_TEXT);

    SetMenu(128);
    InstallAccelerators(this);
    InstallIdleUpdate(this);

    // Has to come after each bar is added, since restoreState can only place bars the window
    // already has. Its result is not needed: with nothing stored, the arrangement made above
    // stands.
    LoadBarState();
    return true;
}

void CMDIMainFrame::SetMenu(int menuId)
{
    // Each activation of a document window asks for its menu, so this return avoids rebuilding the
    // same one. m_menuId starts at 0, which lets the first call through.
    if (m_menuId == menuId)
        return;
    m_menuId = menuId;
    BuildMenuBar(menuBar(), menuId);
    for (QAction* action : menuBar()->actions()) {
        if (QMenu* menu = action->menu())
            connect(menu, &QMenu::aboutToShow, this, [this] { OnInitMenu(); });
    }
    // Only the popup with this name gets the window list, and it is refilled each time it opens,
    // so windows opened, closed or renamed in between are right.
    if (auto* windows = menuBar()->findChild<QMenu*>(QLatin1String(kWindowPopupName)))
        connect(windows, &QMenu::aboutToShow, this, [this, windows] { FillWindowList(windows); });
    OnInitMenu();
}

void CMDIMainFrame::SetPane(int pane, const QString& text)
{
    if (pane >= 0 && pane < 5 && m_panes[pane])
        m_panes[pane]->setText(text);
}

QString CMDIMainFrame::PaneText(int pane) const
{
    return pane >= 0 && pane < 5 && m_panes[pane] ? m_panes[pane]->text() : QString();
}

// Returns true for an id it owns even when the data is null; number panes then keep their text,
// while text panes are emptied. False sends the command on to the router.
bool CMDIMainFrame::OnCommand(int id, const void* param)
{
    switch (id) {
    case kStatusMouse: {
        const float* p = static_cast<const float*>(param);
        if (p)
            SetPane(1, Format("M:%.1f,%.1f", p[0], p[1]));
        return true;
    }
    case kStatusSize: {
        const float* p = static_cast<const float*>(param);
        if (p) {
            SetPane(2, Format("W:%.1f", p[0]));
            SetPane(3, Format("H:%.1f", p[1]));
        }
        return true;
    }
    case kStatusType:
        SetPane(4, param ? QString::fromUtf8(static_cast<const char*>(param)) : QString());
        return true;
    case kStatusMeasure: {
        const float* p = static_cast<const float*>(param);
        if (p) {
            // The four floats are two points, x and y of each. The pane shows the first point and
            // the distance between both: (10, 20) and (13, 24) give differences of 3 and 4, and
            // the text "Measure: (X = 10.0 , Y = 20.0) - Length:5.0".
            const float dx = p[2] - p[0];
            const float dy = p[3] - p[1];
            SetPane(0,
                Format("Measure: (X = %.1f , Y = %.1f) - Length:%.1f", p[0], p[1],
                    std::sqrt(dx * dx + dy * dy)));
        }
        return true;
    }
    case kStatusText:
        SetPane(0, param ? QString::fromUtf8(static_cast<const char*>(param)) : QString());
        return true;
    case kStatusStringId:
        // The pointer's value is the string's number itself, not an address, so it is converted
        // and not read through.
        SetPane(0, LoadString(static_cast<int>(reinterpret_cast<intptr_t>(param))));
        return true;
    case ID_DOCUMENT_CLOSED:
        // Sent to the main window it only means a document went; the view's colour command
        // of the same number never comes this way.
        OnDocumentClosed();
        return true;
    default: return false;
    }
}

void CMDIMainFrame::ShowControlBars(unsigned show, unsigned which)
{
    // A bar whose bit is missing from which is left as it is. With show 4 and which 12 the tools
    // bar appears, the palette bar hides, and the standard and view bars do not change. The panel
    // toolbar has no bit here.
    auto set = [&](QWidget* bar, unsigned bit) {
        if (bar && (which & bit))
            bar->setVisible((show & bit) != 0);
    };
    set(m_pStandardBar, 1);
    set(m_pToolsBar, 4);
    set(m_pPaletteBar, 8);
    set(m_pViewBar, 16);
}

bool CMDIMainFrame::HasBars() const
{
    return m_pToolsBar && m_pPanelBar && m_pPaletteBar;
}

CToolsBar& CMDIMainFrame::ToolsBar()
{
    // The three bar accessors dereference their pointers without a check, so a caller that may run
    // before OnCreate has to ask HasBars first.
    return *m_pToolsBar;
}

CPanelToolBar& CMDIMainFrame::PanelToolBar()
{
    return *m_pPanelBar;
}

CPaletteBar& CMDIMainFrame::PaletteBar()
{
    return *m_pPaletteBar;
}

CQUORVINXFrame* CMDIMainFrame::GetActiveFrame() const
{
    // The current window counts even while the main window is not the active one.
    return dynamic_cast<CQUORVINXFrame*>(m_pMdiArea->currentSubWindow());
}

CQUORVINXView* CMDIMainFrame::GetActiveView() const
{
    // The active document window may hold another kind of view (print preview); only a design
    // view counts.
    QMdiSubWindow* window = m_pMdiArea ? m_pMdiArea->currentSubWindow() : nullptr;
    return window ? dynamic_cast<CQUORVINXView*>(window->widget()) : nullptr;
}

void CMDIMainFrame::PostCommand(int id)
{
    CommandRouter::Instance().Post(nullptr, id);
}

CPropertyHost* CMDIMainFrame::PropertyWindow() const
{
    // The header only forward-declares CPropertyWnd, so the conversion to its base classes has to
    // be done here, where the class is complete. PropertyWidget returns the same object through
    // its other base.
    return m_pPropertyWnd.get();
}

QWidget* CMDIMainFrame::PropertyWidget() const
{
    return m_pPropertyWnd.get();
}

void CMDIMainFrame::SetTextEditorDocument(const void* document)
{
    // Before the pane is first opened there is nothing to update; OnShowTextEditor takes the
    // active document itself when it makes the texts.
    if (!m_pTextEditor)
        return;
    m_pTextEditor->SetCurrentDocument(document);
    // The pane's window shows the document it is given, not only what the texts hold.
    if (auto* window = dynamic_cast<CTextEditorPane*>(m_pTextEditorWnd))
        window->SetCurrentDocument(document);
}

void CMDIMainFrame::OnShowTextEditor()
{
    // The first call makes the texts, gives them the current document and registers them before
    // the window over them is made. Later calls only toggle that window, so the texts last as long
    // as this frame.
    if (!m_pTextEditorWnd) {
        m_pTextEditor = std::make_unique<CTextEditorDlg>();
        if (CQUORVINXFrame* frame = GetActiveFrame())
            m_pTextEditor->SetCurrentDocument(frame->GetDocument());
        SetTextEditorPane(m_pTextEditor.get());
        m_pTextEditor->SetHasWindow(true);
        m_pTextEditorWnd = CreateTextEditorPaneWindow(m_pTextEditor.get(), this);
        const QRect frame = geometry();
        const int height = m_pTextEditorWnd->sizeHint().height();
        // Places the pane near the frame's lower edge. For a frame with left 100, bottom 799 and
        // width 1000 and a pane 150 high, it goes to x 120, y 629 with width 950.
        m_pTextEditorWnd->setGeometry(
            frame.left() + 20, frame.bottom() - 20 - height, frame.width() - 50, height);
        m_pTextEditor->PrepareToShow();
        // Set before show() so that the pane appears without taking the keyboard focus from the
        // window the user works in.
        m_pTextEditorWnd->setAttribute(Qt::WA_ShowWithoutActivating);
        m_pTextEditorWnd->show();
        return;
    }
    m_pTextEditorWnd->setVisible(m_pTextEditorWnd->isHidden());
}

void CMDIMainFrame::OnPropertyBar()
{
    if (!m_pPropertyWnd) {
        m_pPropertyWnd = std::make_unique<CPropertyWnd>(this);
        const QRect frame = geometry();
        const QRect screen = this->screen() ? this->screen()->geometry() : QRect();
        const int bottom = frame.bottom() - 30;
        // Starts as a strip 200 by 25 at the screen's left edge: a frame bottom of 799 gives y
        // 744. With no screen the empty rectangle's left is 0.
        m_pPropertyWnd->setGeometry(screen.left(), bottom - 25, 200, 25);
        m_pPropertyWnd->show();
    } else {
        m_pPropertyWnd->setVisible(m_pPropertyWnd->isHidden());
    }
    // Only an open property window asks the view to refresh it; hiding it posts nothing.
    if (!m_pPropertyWnd->isHidden()) {
        if (CQUORVINXView* view = GetActiveDesignView())
            CommandRouter::Instance().Post(view, kRefreshProperty);
    }
}

void CMDIMainFrame::OnViewActive()
{
    CQUORVINXView* view = GetActiveDesignView();
    if (!view)
        return;
    // Both bars take the tool of the view that became active, as each view keeps its own. The
    // pointers are used directly, so OnCreate must have succeeded.
    m_pToolsBar->SetMode(view->m_currentTool);
    m_pPanelBar->SetMode(view->m_currentTool);
    CommandRouter::Instance().Post(view, kRefreshProperty);
}

void CMDIMainFrame::OnDocumentClosed()
{
    CQUORVINXApp* app = AfxGetApp();
    // Relies on the closed document having left the application's count already. Without an
    // application it counts as none open. The mask has all the bits ShowControlBars knows, so its
    // four bars hide and the menu for no document returns.
    if (!app || app->DocumentCount() == 0) {
        ShowControlBars(0, 0xFFFF);
        SetMenu(128);
    }
}

void CMDIMainFrame::OnInitMenu()
{
    // The "Reserve" popup is for the makers of the program.
    std::function<void(QMenu*)> walk = [&](QMenu* menu) {
        for (QAction* action : menu->actions()) {
            if (QMenu* sub = action->menu()) {
                // The ampersand marking the shortcut letter is removed from a copy of the text, so
                // "&Reserve" matches too.
                if (action->text().remove('&') == QLatin1String("Reserve"))
                    action->setEnabled(g_MakerMode != 0);
                walk(sub);
            }
        }
    };
    for (QAction* action : menuBar()->actions()) {
        if (QMenu* menu = action->menu()) {
            if (action->text().remove('&') == QLatin1String("Reserve"))
                action->setEnabled(g_MakerMode != 0);
            walk(menu);
        }
    }
}

void CMDIMainFrame::OnArrangeIcons()
{
    // The minimised document windows line up along the bottom of the document area.
    int x = 0;
    const int bottom = m_pMdiArea->viewport()->height();
    for (QMdiSubWindow* window : m_pMdiArea->subWindowList()) {
        if (!window->isMinimized())
            continue;
        const QSize size = window->size();
        if (x > 0 && x + size.width() > m_pMdiArea->viewport()->width())
            x = 0;
        window->move(x, bottom - size.height());
        x += size.width();
    }
}

void CMDIMainFrame::FillWindowList(QMenu* menu)
{
    // actions() returns a copy of the list, so removing entries inside the loop does not disturb
    // it. Entries of an earlier filling are known by their id range, and the separator, which has
    // no such id, by its property.
    for (QAction* action : menu->actions()) {
        const int id = action->data().toInt();
        if (action->property("qvxWindowList").toBool() || (id >= ID_FIRST_MDICHILD && id <= ID_LAST_MDICHILD)) {
            menu->removeAction(action);
            action->deleteLater();
        }
    }
    const QList<QMdiSubWindow*> windows = m_pMdiArea->subWindowList();
    if (windows.isEmpty())
        return;
    menu->addSeparator()->setProperty("qvxWindowList", true);
    // Stops at the last id reserved for windows, so further windows get no entry instead of
    // running into other commands' ids.
    for (qsizetype i = 0; i < windows.size() && ID_FIRST_MDICHILD + i <= ID_LAST_MDICHILD; ++i) {
        const auto* frame = dynamic_cast<const CQUORVINXFrame*>(windows[i]);
        const QString title = frame ? frame->Title() : windows[i]->windowTitle();
        // The third window, titled "Logo", becomes "&3 Logo". The title is put in last, so a
        // percent sign and digit in a file name are not taken for a placeholder.
        QAction* action = CreateCommandAction(
            static_cast<int>(ID_FIRST_MDICHILD + i), QString("&%1 %2").arg(i + 1).arg(title), menu);
        action->setCheckable(true);
        action->setChecked(windows[i] == m_pMdiArea->currentSubWindow());
        menu->addAction(action);
    }
}

void CMDIMainFrame::OnHelp(int id)
{
    if (id == ID_CONTEXT_HELP) {
        QWhatsThis::enterWhatsThisMode();
        return;
    }
    // Each help id except the context one ends here. The dialog lives on the stack, so it is gone
    // once the modal run returns.
    CHelpTopicsDlg dialog(menuBar(), this);
    RunModalDialog(dialog);
}

void CMDIMainFrame::ShowAtStart()
{
    const std::string text = g_Profile.GetString(kPlacementSection, kPlacementKey);
    // Empty text, or data that Qt refuses, falls through to the first-start placement instead of
    // leaving the window unshown.
    if (!text.empty() && restoreGeometry(QByteArray::fromBase64(QByteArray::fromStdString(text)))) {
        show();
        return;
    }
    // A first start: nearly all of the screen, and maximised where a window manager does it.
    if (QScreen* screen = this->screen()) {
        const QRect area = screen->availableGeometry();
        // Leaves one fortieth of the area free on each side: 1920 by 1080 loses 48 and 27 pixels
        // per side and gives 1824 by 1026. This is the size the window returns to when it is no
        // longer maximised.
        setGeometry(area.adjusted(area.width() / 40, area.height() / 40, -area.width() / 40, -area.height() / 40));
    }
    showMaximized();
}

void CMDIMainFrame::SavePlacement()
{
    g_Profile.WriteString(kPlacementSection, kPlacementKey, saveGeometry().toBase64().toStdString());
}

void CMDIMainFrame::SaveBarState()
{
    g_Profile.WriteString(kBarStateSection, kBarStateKey, saveState().toBase64().toStdString());
}

bool CMDIMainFrame::LoadBarState()
{
    const std::string text = g_Profile.GetString(kBarStateSection, kBarStateKey);
    if (text.empty())
        return false;
    return restoreState(QByteArray::fromBase64(QByteArray::fromStdString(text)));
}

void CMDIMainFrame::closeEvent(QCloseEvent* event)
{
    CQUORVINXApp* app = AfxGetApp();
    // Nothing has been stored or closed yet, so a refusal here leaves the window and its documents
    // as they were.
    if (app && !app->SaveAllModified()) {
        event->ignore();
        return;
    }
    // Stored before the documents are closed: when the last one goes, OnDocumentClosed hides bars,
    // and a later save would keep them hidden for the next start.
    SaveBarState();
    SavePlacement();
    if (app) {
        // Closes from the end and reads the list again each time, relying on CloseDocument to take
        // the frame out of it. SaveAllModified has already dealt with unsaved changes, so the
        // modified flag is cleared first.
        while (!app->Documents().empty()) {
            CQUORVINXFrame* frame = app->Documents().back();
            frame->GetDocument()->SetModifiedFlag(false);
            app->CloseDocument(frame);
        }
    }
    if (m_pTextEditorWnd)
        m_pTextEditorWnd->hide();
    if (m_pPropertyWnd)
        m_pPropertyWnd->hide();
    event->accept();
    emit Closed();
}

void CMDIMainFrame::OnDropFiles(const std::vector<std::string>& paths)
{
    if (CQUORVINXApp* app = AfxGetApp()) {
        for (const std::string& path : paths)
            app->OpenDocumentFile(path);
    }
}

void CMDIMainFrame::dragEnterEvent(QDragEnterEvent* event)
{
    // Qt delivers a drop only where the drag was accepted on entering. Any address is accepted
    // here; dropEvent sorts out the ones that are not local files.
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

void CMDIMainFrame::dropEvent(QDropEvent* event)
{
    std::vector<std::string> paths;
    for (const QUrl& url : event->mimeData()->urls()) {
        // Addresses that are not local files are skipped, so a drop of only web links gives an
        // empty list and opens nothing.
        if (url.isLocalFile())
            paths.push_back(url.toLocalFile().toStdString());
    }
    event->acceptProposedAction();
    OnDropFiles(paths);
}
