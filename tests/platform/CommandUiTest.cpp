/*
 * Checks that menus, toolbars, accelerators and idle updates reach commands through the one
 * CommandRouter. The fixture installs a route holding its own target, so a test registers handlers
 * there, builds a bar or window from a resource id, then triggers actions or presses keys and
 * looks at what ran or how the actions are marked. Enabled and checked states are refreshed at set
 * moments (a menu about to show, an explicit update, the loop going idle), so a test brings one
 * about before reading them. Tests outside the fixture read static tables, strings and pictures
 * and need no route.
 */
#include <gtest/gtest.h>

#include <QAbstractEventDispatcher>
#include <QAction>
#include <QActionGroup>
#include <QEventLoop>
#include <QKeySequence>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPixmap>
#include <QPointer>
#include <QTest>
#include <QToolBar>

#include <algorithm>
#include <set>
#include <vector>

#include "platform/CommandRouter.h"
#include "platform/CommandUi.h"
#include "resources/CommandIds.h"
#include "resources/CommandTable.h"
#include "resources/Menus.h"
#include "resources/Toolbars.h"

namespace {

// The Chinese menu is not listed, so the prompt test meets its extra command only if a toolbar or
// key has it too.
const int kMenus[] = { IDR_MAINFRAME, IDR_QUORVINXTYPE };
const int kToolbars[] = { IDR_TOOLBAR_STANDARD, IDR_TOOLBAR_VIEW, IDR_TOOLS_MAIN, IDR_TOOLS_NODE,
    IDR_TOOLS_OUTAREA, IDR_PANEL_TOOLBAR, IDR_PANEL_FONT, IDR_PANEL_GRAPHLIB };

// Makes the registration calls public, so a test can add handlers from outside instead of in a
// derived class's constructor.
class Target : public CCmdTarget {
public:
    using CCmdTarget::OnCommand;
    using CCmdTarget::OnCommandRange;
    using CCmdTarget::OnUpdateCommand;
};

// A route of one target that records every command it runs.
class CommandUiTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The provider builds its list anew on each call and captures the fixture, so it must not
        // stay installed once the fixture is gone.
        m_previous = CommandRouter::Instance().SetRouteProvider(
            [this] { return std::vector<CCmdTarget*> { &m_target }; });
    }
    // The router outlives the test. Without putting the old provider back, its next lookup would
    // use a pointer to a destroyed fixture.
    void TearDown() override { CommandRouter::Instance().SetRouteProvider(std::move(m_previous)); }

    void Record(int id)
    {
        // Stores the id handed to the handler, not the one registered, so a command routed under a
        // wrong id shows up.
        m_target.OnCommand(id, [this](int ran) { m_ran.push_back(ran); });
    }

    Target m_target;
    std::vector<int> m_ran;
    CommandRouter::RouteProvider m_previous;
};

// Keeps the resource's order and any repeats, which lets two menus be compared place by place.
std::vector<int> MenuCommands(int menuId)
{
    std::vector<int> ids;
    for (const MenuEntry& entry : MenuResource(menuId)) {
        if (entry.kind == MenuEntryKind::Command)
            ids.push_back(entry.id);
    }
    return ids;
}

// Counts from zero. Gives null both past the last item and for an item without a popup, so callers
// assert before using it; index must not be negative.
QMenu* TopMenu(QMenuBar& bar, int index)
{
    const QList<QAction*> actions = bar.actions();
    return index < actions.size() ? actions[index]->menu() : nullptr;
}

TEST(CommandTable, EveryCommandOfTheMenusToolbarsAndKeysHasAPrompt)
{
    std::set<int> ids;
    for (int menu : kMenus) {
        // An empty resource would let the loops below pass without checking anything.
        ASSERT_FALSE(MenuResource(menu).empty()) << menu;
        for (int id : MenuCommands(menu))
            ids.insert(id);
    }
    for (int toolbar : kToolbars) {
        ASSERT_FALSE(ToolbarButtons(toolbar).empty()) << toolbar;
        for (int id : ToolbarButtons(toolbar)) {
            if (id != ID_SEPARATOR)
                ids.insert(id);
        }
    }
    for (const CommandAccelerator& key : DocumentAccelerators()) {
        if (key.id != ID_ACCEL_CTRL_END)
            ids.insert(key.id);
    }
    for (int id : ids) {
        const CommandEntry* entry = FindCommand(id);
        ASSERT_NE(entry, nullptr) << id;
        EXPECT_FALSE(CommandPrompt(id).isEmpty()) << id;
    }
    // The comparison is strict: 5, 5 fails as a duplicate and 7, 5 fails as out of order, both
    // with the same message.
    const auto table = CommandTable();
    for (size_t i = 1; i < table.size(); ++i)
        EXPECT_LT(table[i - 1].id, table[i].id) << "twice in the table: " << table[i].id;
}

TEST(CommandTable, PromptsSplitIntoStatusTextAndTooltip)
{
    // The prompt is the part before the newline, while LoadString gives the whole text with the
    // tooltip still attached.
    EXPECT_EQ(CommandPrompt(ID_GROUP), QStringLiteral("Group Selections"));
    EXPECT_EQ(LoadString(ID_GROUP), QStringLiteral("Group Selections\nGroup"));
    // Here the text holds a slash and an n, not a newline, so nothing is split off and the whole
    // string is the prompt.
    EXPECT_EQ(CommandPrompt(ID_EDIT_SELECT_ALL), QStringLiteral("Select All /nSelectAll"));
    EXPECT_EQ(LoadString(IDS_PANE_MOUSE), QStringLiteral("Mouse"));
    EXPECT_EQ(LoadString(IDS_PANE_HEIGHT), QStringLiteral("Hieght"));
    EXPECT_EQ(LoadString(IDR_MAINFRAME), QStringLiteral("Durven V6.1"));
    EXPECT_EQ(LoadString(IDS_APP_TITLE), QStringLiteral("QUORVINX"));
    EXPECT_TRUE(LoadString(IDR_QUORVINXTYPE).contains(QStringLiteral("\nDurven files (*.qvx)\n.qvx\n")));
    // An id without a string gives an empty text, not an error.
    EXPECT_TRUE(LoadString(1).isEmpty());
}

// The Chinese copy: the document menu's commands in the same places with Chinese words and
// the same mnemonics and keys, and one command more in the settings popup.
TEST_F(CommandUiTest, TheChineseDocumentMenuCopiesTheDocumentMenu)
{
    std::vector<int> chinese = MenuCommands(IDR_QUORVINXTYPE_CHINESE);
    const std::vector<int> document = MenuCommands(IDR_QUORVINXTYPE);
    EXPECT_EQ(std::count(document.begin(), document.end(), ID_TOGGLE_SIZE_FLAG), 0);
    // Must be an ASSERT: with no match, the erase below would be given end(), which is undefined.
    ASSERT_EQ(std::count(chinese.begin(), chinese.end(), ID_TOGGLE_SIZE_FLAG), 1);
    chinese.erase(std::find(chinese.begin(), chinese.end(), ID_TOGGLE_SIZE_FLAG));
    EXPECT_EQ(chinese, document);

    QMenuBar french;
    BuildMenuBar(&french, IDR_QUORVINXTYPE);
    QMenuBar bar;
    BuildMenuBar(&bar, IDR_QUORVINXTYPE_CHINESE);
    // The search is recursive and follows child order, so the two lists pair up only because both
    // bars are built in the same order.
    const QList<QAction*> frenchActions = french.findChildren<QAction*>();
    const QList<QAction*> actions = bar.findChildren<QAction*>();
    ASSERT_EQ(actions.size(), frenchActions.size() + 1);
    // j steps over the extra command and stays one ahead from there. If it sat at 12, french item
    // 12 would be compared with item 13 of the Chinese bar, 13 with 14, and so on.
    for (qsizetype i = 0, j = 0; i < frenchActions.size(); ++i, ++j) {
        if (actions[j]->data().toInt() == ID_TOGGLE_SIZE_FLAG)
            ++j;
        const QString text = actions[j]->text();
        const QString model = frenchActions[i]->text();
        SCOPED_TRACE(model.toStdString());
        EXPECT_EQ(actions[j]->data(), frenchActions[i]->data());
        EXPECT_EQ(QKeySequence::mnemonic(text), QKeySequence::mnemonic(model));
        // What follows the tab is the key text, which must not be translated.
        EXPECT_EQ(text.section('\t', 1), model.section('\t', 1));
        // Empty texts and the two encoding names are exempt. For the rest one character from
        // U+4E00 up, where the CJK ideographs begin, is enough.
        if (!model.isEmpty() && !model.startsWith("GB2312") && !model.startsWith("BIG5"))
            EXPECT_TRUE(std::any_of(text.begin(), text.end(), [](QChar c) { return c.unicode() >= 0x4E00; }));
    }
    QMenu* settings = TopMenu(bar, 7);
    ASSERT_NE(settings, nullptr);
    EXPECT_EQ(settings->objectName(), QString::fromUtf8(kSettingsPopupName));
    const QList<QAction*> items = settings->actions();
    EXPECT_TRUE(std::any_of(items.begin(), items.end(),
        [](QAction* action) { return action->data().toInt() == ID_TOGGLE_SIZE_FLAG; }));
    EXPECT_EQ(TopMenu(bar, 4)->actions().at(4)->data().toInt(), ID_TRANSFORM);
}

TEST_F(CommandUiTest, TheDocumentMenuKeepsItsShape)
{
    QMenuBar bar;
    BuildMenuBar(&bar, IDR_QUORVINXTYPE);
    // The transform command sits at item 4 of the fifth popup; the eighth is the settings popup
    // holding the Reserve popup.
    QMenu* transform = TopMenu(bar, 4);
    ASSERT_NE(transform, nullptr);
    EXPECT_EQ(transform->objectName(), QString::fromUtf8(kTransformPopupName));
    EXPECT_EQ(transform->actions().at(4)->data().toInt(), ID_TRANSFORM);
    QMenu* settings = TopMenu(bar, 7);
    ASSERT_NE(settings, nullptr);
    EXPECT_EQ(settings->objectName(), QString::fromUtf8(kSettingsPopupName));
    EXPECT_NE(settings->findChild<QMenu*>(QString::fromUtf8(kReservePopupName)), nullptr);

    // Every action carries its command and its prompt as status tip.
    for (int id : MenuCommands(IDR_QUORVINXTYPE)) {
        QAction* action = FindCommandAction(&bar, id);
        ASSERT_NE(action, nullptr) << id;
        EXPECT_EQ(action->statusTip(), CommandPrompt(id)) << id;
    }

    // Rebuilding with the main window's menu leaves none of the document menu's commands.
    BuildMenuBar(&bar, IDR_MAINFRAME);
    // Had the rebuild added to the bar instead of replacing its popups, there would be 11 + 3 =
    // 14.
    EXPECT_EQ(bar.actions().size(), 3);
    EXPECT_EQ(FindCommandAction(&bar, ID_TOOL_SELECT), nullptr);
    EXPECT_NE(FindCommandAction(&bar, ID_FILE_OPEN), nullptr);
}

// File New from the main window's menu opens a document window, which brings the document menu
// while the New item is still running.
TEST_F(CommandUiTest, AMenuItemMayReplaceTheMenuBar)
{
    QMenuBar bar;
    m_target.OnCommand(ID_FILE_NEW, [&bar](int) { BuildMenuBar(&bar, IDR_QUORVINXTYPE); });
    BuildMenuBar(&bar, IDR_MAINFRAME);
    // A QPointer turns null when its action is destroyed, so the test can ask about the old item
    // without touching freed memory.
    QPointer<QAction> fileNew = FindCommandAction(&bar, ID_FILE_NEW);
    ASSERT_TRUE(fileNew);
    fileNew->trigger();
    // No event loop runs here, so deletions put off until after the click have to be carried out
    // by hand.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    EXPECT_FALSE(fileNew);
    EXPECT_EQ(bar.actions().size(), 11);
    // Counts the popups the bar still owns; an old one taken off the bar but never deleted would
    // not show in actions().
    EXPECT_EQ(bar.findChildren<QMenu*>(Qt::FindDirectChildrenOnly).size(), 11);
}

TEST_F(CommandUiTest, AnUnhandledCommandIsGreyedWhenItsMenuOpensAndDoesNotRun)
{
    Record(ID_EDIT_COPY);
    QMenuBar bar;
    BuildMenuBar(&bar, IDR_QUORVINXTYPE);
    QAction* copy = FindCommandAction(&bar, ID_EDIT_COPY);
    QAction* cut = FindCommandAction(&bar, ID_EDIT_CUT);
    ASSERT_TRUE(copy && cut);
    // The action's parent is the popup holding it. Emitting that popup's aboutToShow stands in for
    // opening it on screen.
    auto* edit = qobject_cast<QMenu*>(cut->parent());
    ASSERT_NE(edit, nullptr);

    emit edit->aboutToShow();
    EXPECT_TRUE(copy->isEnabled());
    EXPECT_FALSE(cut->isEnabled());

    cut->trigger();
    copy->trigger();
    EXPECT_EQ(m_ran, std::vector<int>({ ID_EDIT_COPY }));
}

TEST_F(CommandUiTest, CheckAndRadioMarksFollowTheUpdateHandlers)
{
    int tool = ID_TOOL_SELECT;
    bool paletteShown = true;
    // One pair of lambdas serves all three ids: running a command stores its id in tool, and each
    // item is marked when tool equals its own id.
    for (int id : { ID_TOOL_SELECT, ID_TOOL_TEXT, ID_TOOL_LINE }) {
        m_target.OnCommand(
            id, [&tool](int ran) { tool = ran; }, [&tool](CCmdUI& ui) { ui.SetRadio(tool == ui.m_nID); });
    }
    // The handler keeps the bar shown: the item must not stay toggled by the click.
    m_target.OnCommand(
        ID_SHOW_PALETTE_BAR, [](int) {}, [&paletteShown](CCmdUI& ui) { ui.SetCheck(paletteShown); });

    QMenuBar bar;
    BuildMenuBar(&bar, IDR_QUORVINXTYPE);
    QAction* select = FindCommandAction(&bar, ID_TOOL_SELECT);
    QAction* text = FindCommandAction(&bar, ID_TOOL_TEXT);
    QAction* palette = FindCommandAction(&bar, ID_SHOW_PALETTE_BAR);
    ASSERT_TRUE(select && text && palette);
    emit qobject_cast<QMenu*>(select->parent())->aboutToShow();
    emit qobject_cast<QMenu*>(palette->parent())->aboutToShow();
    EXPECT_TRUE(select->isChecked());
    EXPECT_FALSE(text->isChecked());
    ASSERT_NE(select->actionGroup(), nullptr);
    EXPECT_TRUE(select->actionGroup()->isExclusive()); // drawn as a radio mark
    EXPECT_TRUE(palette->isChecked());
    // An item set with SetCheck stays out of any group, which is what tells its check mark from a
    // radio mark.
    EXPECT_EQ(palette->actionGroup(), nullptr);

    text->trigger();
    EXPECT_EQ(tool, ID_TOOL_TEXT);
    emit qobject_cast<QMenu*>(select->parent())->aboutToShow();
    EXPECT_FALSE(select->isChecked());
    EXPECT_TRUE(text->isChecked());

    // Qt flips a checkable action when it is triggered, here to unchecked. No menu opens before
    // the next check, so the mark must be right again once trigger() returns.
    palette->trigger();
    EXPECT_TRUE(palette->isChecked());
    paletteShown = false;
    UpdateCommandUi(&bar);
    EXPECT_FALSE(palette->isChecked());

    // Toolbar buttons take the same states on idle.
    QToolBar toolbar;
    LoadToolBar(&toolbar, IDR_TOOLS_MAIN);
    UpdateCommandUi(&toolbar);
    EXPECT_TRUE(FindCommandAction(&toolbar, ID_TOOL_TEXT)->isChecked());
    EXPECT_FALSE(FindCommandAction(&toolbar, ID_TOOL_SELECT)->isChecked());
    // ID_ROTATE has no handler in this test, so the update greys its button.
    EXPECT_FALSE(FindCommandAction(&toolbar, ID_ROTATE)->isEnabled());
}

// The buttons follow the update handlers without a menu opening: when the event loop has
// handled something and goes idle.
TEST_F(CommandUiTest, ToolbarButtonsFollowTheUpdateHandlersWhenTheLoopGoesIdle)
{
    int tool = ID_TOOL_SELECT;
    for (int id : { ID_TOOL_SELECT, ID_TOOL_RECTANGLE }) {
        m_target.OnCommand(
            id, [&tool](int ran) { tool = ran; }, [&tool](CCmdUI& ui) { ui.SetRadio(tool == ui.m_nID); });
    }
    QMainWindow window;
    QToolBar* bar = CreateToolBar(IDR_TOOLS_MAIN, &window);
    window.addToolBar(bar);
    // Has to come before the first untilIdle call: Qt runs the slots of a signal in the order they
    // were connected, and the quit must come second.
    InstallIdleUpdate(&window);
    QAction* select = FindCommandAction(bar, ID_TOOL_SELECT);
    QAction* rectangle = FindCommandAction(bar, ID_TOOL_RECTANGLE);
    ASSERT_TRUE(select && rectangle);
    // Runs the loop until it would wait (the refresh is connected first, so it has run then).
    const auto untilIdle = [] {
        QEventLoop loop;
        // With loop as receiver the connection ends when loop is destroyed, so later calls do not
        // quit a dead loop.
        QObject::connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock, &loop,
            &QEventLoop::quit);
        // The empty queued call gives the loop something to handle before it goes idle, even when
        // nothing else is pending.
        QMetaObject::invokeMethod(
            &loop, [] {}, Qt::QueuedConnection);
        loop.exec();
    };
    untilIdle();
    EXPECT_TRUE(select->isChecked());
    EXPECT_FALSE(rectangle->isChecked());
    // A command run some other way (a key, another window) shows on the bar all the same.
    CommandRouter::Instance().Execute(ID_TOOL_RECTANGLE);
    untilIdle();
    EXPECT_FALSE(select->isChecked());
    EXPECT_TRUE(rectangle->isChecked());
    EXPECT_FALSE(FindCommandAction(bar, ID_ROTATE)->isEnabled());
}

// A tool button whose command loads another button set (the node tool switching the tools
// bar) is deleted while its own click is still being handled.
TEST_F(CommandUiTest, AButtonMayReplaceItsOwnToolbar)
{
    QToolBar* bar = CreateToolBar(IDR_TOOLS_MAIN, nullptr);
    EXPECT_EQ(bar->objectName(), QStringLiteral("ToolBar128"));
    // The new set is loaded from inside the click of a button belonging to the old one, so that
    // button's action must outlive the handler.
    m_target.OnCommand(ID_TOOL_NODE, [this, bar](int id) {
        m_ran.push_back(id);
        LoadToolBar(bar, IDR_TOOLS_NODE);
    });
    // A panel put on the bar survives a new button set and can go back on it.
    QPointer<QWidget> panel = new QWidget;
    // Qt wraps the widget in an action that owns it. The panel lives only as long as that action,
    // so both are watched.
    QPointer<QAction> panelAction = bar->addWidget(panel);
    QAction* node = FindCommandAction(bar, ID_TOOL_NODE);
    ASSERT_NE(node, nullptr);
    node->trigger();
    // Flushed before the check, or a panel merely waiting for deletion would look like a survivor.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_TRUE(panel && panelAction);
    EXPECT_FALSE(bar->actions().contains(panelAction.data()));
    // value(0) gives null for an empty list, and insertAction then appends.
    bar->insertAction(bar->actions().value(0), panelAction);
    EXPECT_EQ(panel->parentWidget(), bar);

    EXPECT_EQ(m_ran, std::vector<int>({ ID_TOOL_NODE }));
    EXPECT_NE(FindCommandAction(bar, ID_NODE_INSERT), nullptr);
    EXPECT_EQ(FindCommandAction(bar, ID_TOOL_TEXT), nullptr);
    int separators = 0;
    // Counts only separators carrying ID_SEPARATOR, not ones added to the bar without an id.
    for (QAction* action : bar->actions())
        separators += action->isSeparator() && action->data().toInt() == ID_SEPARATOR;
    EXPECT_EQ(separators, 2);
    // The bar was created without a parent, so the test frees it, and the panel put back on it
    // goes too.
    delete bar;
}

TEST_F(CommandUiTest, EveryAcceleratorRunsItsCommand)
{
    // One handler takes the whole range, so every key finds its command enabled.
    m_target.OnCommandRange(1, 65534, [this](int id) { m_ran.push_back(id); });
    QMainWindow window;
    auto* focus = new QWidget(&window);
    focus->setFocusPolicy(Qt::StrongFocus);
    window.setCentralWidget(focus);
    InstallAccelerators(&window);
    InstallAccelerators(&window); // a second install replaces the first
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    focus->setFocus();

    for (const CommandAccelerator& key : DocumentAccelerators()) {
        m_ran.clear();
        QTest::keyClick(focus, key.key, key.modifiers);
        // Comparing with a list of one also fails if the key runs its command twice.
        EXPECT_EQ(m_ran, std::vector<int>({ key.id }))
            << QKeySequence(QKeyCombination(key.modifiers, key.key)).toString().toStdString();
    }
    // Keypad 5 without NumLock comes as Clear with the keypad flag.
    m_ran.clear();
    QTest::keyClick(focus, Qt::Key_Clear, Qt::ControlModifier | Qt::KeypadModifier);
    EXPECT_EQ(m_ran, std::vector<int>({ ID_ALIGN_CENTER }));
}

TEST_F(CommandUiTest, AnAcceleratorOfADisabledCommandDoesNothing)
{
    m_target.OnCommand(
        ID_GROUP, [this](int id) { m_ran.push_back(id); }, [](CCmdUI& ui) { ui.Enable(false); });
    QWidget window;
    InstallAccelerators(&window);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    QTest::keyClick(&window, Qt::Key_G, Qt::ControlModifier);
    QTest::keyClick(&window, Qt::Key_End, Qt::ControlModifier); // no target takes it
    // Only the first key tests the update handler. The second has no handler that could record it,
    // so the press just has to pass without effect.
    EXPECT_TRUE(m_ran.empty());
}

TEST(CommandPictures, CursorsAndToolbarIconsLoad)
{
    const int cursors[] = { 146, 158, 153, 156, 154, 163, 162, 184, 129, 148, 202, 149, 187, 189, 188, 198,
        199, 195, 196, 272, 197, 262, 164, 217, 1178, 1179, 1146, 263, 266 };
    for (int id : cursors) {
        const QCursor cursor = LoadProgramCursor(id);
        // An unknown id falls back to the arrow, as checked below, so the shape tells a loaded
        // picture from a missing one.
        ASSERT_EQ(cursor.shape(), Qt::BitmapCursor) << id;
        const QPixmap picture = cursor.pixmap();
        EXPECT_EQ(picture.size(), QSize(32, 32)) << id;
        EXPECT_TRUE(QRect(QPoint(0, 0), picture.size()).contains(cursor.hotSpot())) << id;
    }
    EXPECT_EQ(LoadProgramCursor(ID_CURSOR_SYSTEM_IBEAM).shape(), Qt::IBeamCursor);
    EXPECT_EQ(LoadProgramCursor(ID_CURSOR_SYSTEM_SIZENESW).shape(), Qt::SizeBDiagCursor);
    EXPECT_EQ(LoadProgramCursor(1).shape(), Qt::ArrowCursor);

    for (int toolbar : kToolbars) {
        for (int id : ToolbarButtons(toolbar)) {
            if (id != ID_SEPARATOR)
                EXPECT_FALSE(LoadCommandIcon(id).pixmap(24, 24).isNull()) << id;
        }
    }
    EXPECT_FALSE(LoadCommandIcon(IDR_MAINFRAME).pixmap(64, 64).isNull());
    // A command without a picture gives a null icon, not a substitute.
    EXPECT_TRUE(LoadCommandIcon(ID_EDIT_UNDO).isNull());
}

} // namespace
