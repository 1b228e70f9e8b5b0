/*
 * Builds menus, toolbars and shortcuts from the resource tables and ties them to the command
 * router. An action carries its command identifier as integer data; a click runs that command, and
 * refreshing asks the router for the state to show. Menus refresh as they open, and other actions
 * when the event loop is about to sleep after being woken. Strings, cursors and icons are looked
 * up here too, with fallbacks for missing ones.
 */
#include "platform/CommandUi.h"

#include <QAbstractEventDispatcher>
#include <QAction>
#include <QActionGroup>
#include <QFile>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QPixmap>
#include <QPointer>
#include <QShortcut>
#include <QToolBar>

#include <memory>
#include <vector>

#include "platform/CommandRouter.h"
#include "resources/CommandIds.h"
#include "resources/CommandTable.h"
#include "resources/Menus.h"
#include "resources/Toolbars.h"

// The pictures are compiled into this static library; their registration must be reached from
// code that is linked in, or the linker drops it.
static void RegisterPictures()
{
    // Q_INIT_RESOURCE must not be used inside a namespace, so this function stands outside the
    // unnamed one below.
    Q_INIT_RESOURCE(pictures);
}

namespace {

// Marks the shortcuts made by InstallAccelerators, so that a later call replaces those and leaves
// others alone.
constexpr const char* kCommandProperty = "qvxCommand";
constexpr const char* kRadioGroupName = "qvxRadioGroup";

void EnsurePictures()
{
    // Initialising a function-local static runs the registration once, however often pictures are
    // asked for.
    static const bool registered = (RegisterPictures(), true);
    (void)registered;
}

int CommandOf(const QAction* action)
{
    const QVariant data = action->data();
    // Actions without integer data are not commands. They give 0, as separators do, and the
    // refresh leaves them alone.
    if (data.typeId() != QMetaType::Int)
        return 0;
    const int id = data.toInt();
    return id == ID_SEPARATOR ? 0 : id;
}

// A prompt holds the status text, a line break and the tooltip: "Opens a file\nOpen" gives "Open"
// for the tooltip and "Opens a file" otherwise. Without a line break the tooltip is empty, so
// callers can choose a fallback.
QString PromptPart(int id, bool tooltip)
{
    const CommandEntry* entry = FindCommand(id);
    if (!entry || !entry->prompt)
        return {};
    const QString prompt = QString::fromUtf8(entry->prompt);
    const qsizetype newline = prompt.indexOf(QLatin1Char('\n'));
    if (tooltip)
        return newline < 0 ? QString() : prompt.mid(newline + 1);
    return newline < 0 ? prompt : prompt.left(newline);
}

// A radio mark in a menu needs an exclusive group; the update handler decides which item of
// it is marked, so the group allows none.
void JoinRadioGroup(QAction* action)
{
    if (action->actionGroup())
        return;
    // Only actions whose parent is a menu are grouped; a toolbar button keeps the plain check
    // state.
    auto* menu = qobject_cast<QMenu*>(action->parent());
    if (!menu)
        return;
    // The group is found again by name among the menu's direct children, so a submenu's group is
    // not taken by mistake.
    auto* group = menu->findChild<QActionGroup*>(QLatin1String(kRadioGroupName), Qt::FindDirectChildrenOnly);
    if (!group) {
        group = new QActionGroup(menu);
        group->setObjectName(QLatin1String(kRadioGroupName));
        group->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
    }
    group->addAction(action);
}

void ApplyState(QAction* action, const CCmdUI& ui)
{
    action->setEnabled(ui.m_bEnabled);
    if (ui.m_bRadio)
        JoinRadioGroup(action);
    // An action becomes checkable the first time its handler sets a check or radio mark. From then
    // on it is updated on each refresh, so a state of 0 clears the old mark.
    if (ui.m_nCheck != 0 || ui.m_bRadio || action->isCheckable()) {
        action->setCheckable(true);
        action->setChecked(ui.m_nCheck != 0);
    }
    if (ui.m_bTextChanged)
        action->setText(QString::fromStdString(ui.m_text));
}

void RefreshAction(QAction* action)
{
    const int id = CommandOf(action);
    if (id > 0)
        ApplyState(action, CommandRouter::Instance().Update(id));
}

void RefreshMenu(QMenu* menu)
{
    for (QAction* action : menu->actions())
        RefreshAction(action);
}

void RunCommand(QAction* action)
{
    // The command may rebuild the menu or toolbar and destroy this action, so it is touched
    // afterwards only if the guard still holds it.
    const QPointer<QAction> guard(action);
    const int id = CommandOf(action);
    if (id <= 0)
        return;
    CommandRouter::Instance().Execute(id);
    // A checkable item toggled itself on the click; the route says what it shows.
    if (guard)
        RefreshAction(guard);
}

QAction* MakeCommandAction(int id, const QString& text, QObject* parent)
{
    auto* action = new QAction(text, parent);
    // This integer is what CommandOf reads, and LoadToolBar uses it to recognise its own buttons.
    action->setData(id);
    action->setStatusTip(CommandPrompt(id));
    // Context help (the "?" button) shows the prompt of the item clicked next.
    action->setWhatsThis(CommandPrompt(id));
    const QString tip = PromptPart(id, true);
    if (!tip.isEmpty())
        action->setToolTip(tip);
    // With the action as context object too, the connection ends with it and the captured pointer
    // cannot outlive it.
    QObject::connect(action, &QAction::triggered, action, [action] { RunCommand(action); });
    return action;
}

std::vector<QAction*> ActionsUnder(QWidget* root)
{
    std::vector<QAction*> actions;
    if (!root)
        return actions;
    for (QAction* action : root->actions())
        actions.push_back(action);
    // Child actions may also be listed on the root itself; the test keeps them from being
    // refreshed twice.
    for (QAction* action : root->findChildren<QAction*>()) {
        if (!root->actions().contains(action))
            actions.push_back(action);
    }
    return actions;
}

// The hot spot is counted in pixels from the picture's top left corner.
struct CursorPicture {
    int id;
    int hotX;
    int hotY;
};

// Hot spots of the program's cursors (32 by 32 pictures).
const CursorPicture kCursors[] = {
    { 146, 1, 1 },
    { 158, 8, 8 },
    { 153, 8, 8 },
    { 156, 8, 8 },
    { 154, 8, 8 },
    { 163, 8, 8 },
    { 162, 12, 12 },
    { 184, 8, 8 },
    { 129, 1, 1 },
    { 148, 8, 8 },
    { 202, 8, 8 },
    { 149, 1, 1 },
    { 187, 2, 22 },
    { 189, 9, 9 },
    { 188, 9, 9 },
    { 198, 1, 1 },
    { 199, 1, 1 },
    { 195, 1, 1 },
    { 196, 1, 1 },
    { 272, 1, 1 },
    { 197, 1, 1 },
    { 262, 12, 12 },
    { 164, 8, 8 },
    { 217, 8, 8 },
    { 1178, 14, 10 },
    { 1179, 10, 14 },
    { 1146, 12, 12 },
    { 263, 8, 8 },
    { 266, 8, 8 },
};

struct SystemCursor {
    int id;
    Qt::CursorShape shape;
};

const SystemCursor kSystemCursors[] = {
    { ID_CURSOR_SYSTEM_ARROW, Qt::ArrowCursor },
    { ID_CURSOR_SYSTEM_IBEAM, Qt::IBeamCursor },
    { ID_CURSOR_SYSTEM_WAIT, Qt::WaitCursor },
    { ID_CURSOR_SYSTEM_CROSS, Qt::CrossCursor },
    { ID_CURSOR_SYSTEM_SIZENWSE, Qt::SizeFDiagCursor },
    { ID_CURSOR_SYSTEM_SIZENESW, Qt::SizeBDiagCursor },
    { ID_CURSOR_SYSTEM_SIZEWE, Qt::SizeHorCursor },
    { ID_CURSOR_SYSTEM_SIZENS, Qt::SizeVerCursor },
    { ID_CURSOR_SYSTEM_SIZEALL, Qt::SizeAllCursor },
    { ID_CURSOR_SYSTEM_NO, Qt::ForbiddenCursor },
};

struct ThemeIcon {
    int id;
    const char* name;
};

// Commands whose icon comes from the desktop's theme when it has one. The names are those of the
// freedesktop icon naming scheme.
const ThemeIcon kThemeIcons[] = {
    { ID_FILE_NEW, "document-new" },
    { ID_FILE_OPEN, "document-open" },
    { ID_FILE_SAVE, "document-save" },
    { ID_EDIT_CUT, "edit-cut" },
    { ID_EDIT_COPY, "edit-copy" },
    { ID_EDIT_PASTE, "edit-paste" },
    { ID_EDIT_CLEAR, "edit-delete" },
    { ID_FILE_PRINT, "document-print" },
    { ID_APP_ABOUT, "help-about" },
};

} // namespace

void BuildMenuBar(QMenuBar* bar, int menuId)
{
    if (!bar)
        return;
    // The old menus may be the ones whose item is running right now: they go when it is done.
    for (QMenu* old : bar->findChildren<QMenu*>(Qt::FindDirectChildrenOnly)) {
        bar->removeAction(old->menuAction());
        old->hide();
        // Without a parent, the old menu is no longer found as a child of the bar while it waits
        // for deletion.
        old->setParent(nullptr);
        old->deleteLater();
    }
    bar->clear();
    // The popups not yet closed, innermost last. Popup, Command, Popup, EndPopup, EndPopup gives a
    // menu with one command and one submenu, and leaves the stack empty.
    std::vector<QMenu*> open;
    for (const MenuEntry& entry : MenuResource(menuId)) {
        switch (entry.kind) {
        case MenuEntryKind::Popup: {
            const QString title = QString::fromUtf8(entry.text);
            QMenu* menu = open.empty() ? bar->addMenu(title) : open.back()->addMenu(title);
            if (entry.name)
                menu->setObjectName(QString::fromUtf8(entry.name));
            QObject::connect(menu, &QMenu::aboutToShow, menu, [menu] { RefreshMenu(menu); });
            open.push_back(menu);
            break;
        }
        // A surplus end is ignored, as are separators and commands outside a popup, so back() is
        // never called on an empty stack.
        case MenuEntryKind::EndPopup:
            if (!open.empty())
                open.pop_back();
            break;
        case MenuEntryKind::Separator:
            if (!open.empty())
                open.back()->addSeparator();
            break;
        case MenuEntryKind::Command:
            if (!open.empty())
                open.back()->addAction(
                    MakeCommandAction(entry.id, QString::fromUtf8(entry.text), open.back()));
            break;
        }
    }
}

QAction* CreateCommandAction(int id, const QString& text, QObject* parent)
{
    return MakeCommandAction(id, text, parent);
}

QToolBar* CreateToolBar(int toolbarId, QWidget* parent)
{
    auto* bar = new QToolBar(parent);
    // Identifier 128 gives "ToolBar128". QMainWindow tells toolbars apart by object name when it
    // saves and restores their layout.
    bar->setObjectName(QStringLiteral("ToolBar%1").arg(toolbarId));
    LoadToolBar(bar, toolbarId);
    return bar;
}

void LoadToolBar(QToolBar* bar, int toolbarId)
{
    if (!bar)
        return;
    // A button may be loading the new set from its own command: its action goes afterwards.
    // Actions that others put on the bar (a panel's widget action) are only taken off it.
    for (QAction* old : bar->actions()) {
        bar->removeAction(old);
        // Both tests are needed: an action of another owner must not be deleted, and one parented
        // to the bar without a command number was not made here.
        if (old->parent() == bar && old->data().typeId() == QMetaType::Int) {
            old->setParent(nullptr);
            old->deleteLater();
        }
    }
    for (int id : ToolbarButtons(toolbarId)) {
        if (id == ID_SEPARATOR) {
            // The separator is given a number as well, so the next load recognises it as its own
            // and deletes it.
            bar->addSeparator()->setData(ID_SEPARATOR);
            continue;
        }
        // The short tooltip part serves as the button's text; a prompt without one supplies its
        // status text instead.
        QString text = PromptPart(id, true);
        if (text.isEmpty())
            text = CommandPrompt(id);
        QAction* action = MakeCommandAction(id, text, bar);
        action->setIcon(LoadCommandIcon(id));
        bar->addAction(action);
    }
}

void InstallAccelerators(QWidget* window)
{
    if (!window)
        return;
    for (QShortcut* old : window->findChildren<QShortcut*>(Qt::FindDirectChildrenOnly)) {
        if (old->property(kCommandProperty).isValid())
            delete old;
    }
    for (const CommandAccelerator& accelerator : DocumentAccelerators()) {
        auto* shortcut
            = new QShortcut(QKeySequence(QKeyCombination(accelerator.modifiers, accelerator.key)), window);
        shortcut->setContext(Qt::WindowShortcut);
        shortcut->setProperty(kCommandProperty, accelerator.id);
        const int id = accelerator.id;
        // The shortcut itself stays enabled. Execute asks for the command's state at the key press
        // and refuses a disabled one.
        const auto run = [id] { CommandRouter::Instance().Execute(id); };
        QObject::connect(shortcut, &QShortcut::activated, shortcut, run);
        // The accelerator table comes first, as it does before any window sees a key.
        QObject::connect(shortcut, &QShortcut::activatedAmbiguously, shortcut, run);
    }
}

void UpdateCommandUi(QWidget* root)
{
    for (QAction* action : ActionsUnder(root))
        RefreshAction(action);
}

void InstallIdleUpdate(QWidget* root)
{
    QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance(root->thread());
    if (!dispatcher)
        return;
    // Only a loop that woke up for something refreshes: the refresh's own repaints wake it once
    // more, find nothing changed and let it sleep.
    auto woken = std::make_shared<bool>(true);
    // The root is the context of both connections, so they end with it. The flag is shared by the
    // two lambdas and starts as true, so the first sleep refreshes even if no wake-up was seen.
    QObject::connect(dispatcher, &QAbstractEventDispatcher::awake, root, [woken] { *woken = true; });
    QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, root, [root, woken] {
        // The flag is cleared before the refresh, so a wake-up that arrives during it still counts
        // for the next sleep.
        if (!*woken)
            return;
        *woken = false;
        UpdateCommandUi(root);
    });
}

QAction* FindCommandAction(QWidget* root, int id)
{
    for (QAction* action : ActionsUnder(root)) {
        // CommandOf gives 0 for separators and foreign actions, so looking for 0 would find one of
        // those; pass a real command identifier.
        if (CommandOf(action) == id)
            return action;
    }
    return nullptr;
}

QString LoadString(int id)
{
    for (const StringEntry& entry : StringTable()) {
        if (entry.id == id)
            return QString::fromUtf8(entry.text);
    }
    // The fallback is the whole prompt, with its line break and tooltip part; CommandPrompt gives
    // the status text alone.
    const CommandEntry* command = FindCommand(id);
    return command && command->prompt ? QString::fromUtf8(command->prompt) : QString();
}

QString CommandPrompt(int id)
{
    return PromptPart(id, false);
}

QCursor LoadProgramCursor(int id)
{
    for (const SystemCursor& system : kSystemCursors) {
        if (system.id == id)
            return QCursor(system.shape);
    }
    EnsurePictures();
    for (const CursorPicture& cursor : kCursors) {
        if (cursor.id != id)
            continue;
        // Cursor 146, for instance, loads 146.png with its hot spot at 1, 1. An unknown identifier
        // or a missing picture ends in the arrow, so callers get a usable cursor.
        const QPixmap picture(QStringLiteral(":/qvx/cursors/%1.png").arg(id));
        if (picture.isNull())
            break;
        return QCursor(picture, cursor.hotX, cursor.hotY);
    }
    return QCursor(Qt::ArrowCursor);
}

QIcon LoadCommandIcon(int id)
{
    EnsurePictures();
    if (id == IDR_MAINFRAME) {
        QIcon icon;
        for (int size : { 32, 64, 128 })
            icon.addFile(QStringLiteral(":/qvx/icons/quorvinx-%1.png").arg(size));
        return icon;
    }
    const QString file = QStringLiteral(":/qvx/icons/%1.png").arg(id);
    // QIcon accepts a file name without checking that the file exists, so the test keeps a missing
    // picture a null icon.
    const QIcon own = QFile::exists(file) ? QIcon(file) : QIcon();
    for (const ThemeIcon& theme : kThemeIcons) {
        // The program's own picture is the fallback when the theme lacks the name.
        if (theme.id == id)
            return QIcon::fromTheme(QString::fromLatin1(theme.name), own);
    }
    return own;
}
