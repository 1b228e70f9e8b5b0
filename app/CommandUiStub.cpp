// Throwaway command-table side so the frame links and its tests run before the command table
// lands: a few toolbar buttons with their identifiers and the status-bar strings.
#include "platform/CommandUi.h"

#include <QAction>
#include <QMenuBar>
#include <QToolBar>
#include <map>
#include <vector>

#include "platform/CommandRouter.h"

namespace {

// Maps a toolbar id to its command ids in display order. An id without a case yields an empty
// list, so LoadToolBar leaves that bar with no buttons.
std::vector<int> Buttons(int toolbarId)
{
    switch (toolbarId) {
    case 132: return { 57600, 57601, 57603 };
    case 136: return { 59392, 59393, 32772, 40067, 32807 };
    case 128: return { 40070, 40118, 40071, 40075, 40046, 60000, 40024, 32820, 40080 };
    case 192: return { 40118, 40119, 40120, 40141 };
    case 200: return { 40070, 40024, 32792 };
    case 158:
    case 151: return { 40051 };
    case 221: return { 40079 };
    default: return {};
    }
}

} // namespace

void BuildMenuBar(QMenuBar* bar, int)
{
    bar->clear();
    bar->addMenu(QStringLiteral("&File"));
}

QToolBar* CreateToolBar(int toolbarId, QWidget* parent)
{
    auto* bar = new QToolBar(parent);
    bar->setObjectName(QString::number(toolbarId));
    LoadToolBar(bar, toolbarId);
    return bar;
}

// Clears the bar first, so a bar can be refilled under another id without keeping old buttons. The
// object name set by CreateToolBar is not touched here.
void LoadToolBar(QToolBar* bar, int toolbarId)
{
    bar->clear();
    for (int id : Buttons(toolbarId)) {
        QAction* action = bar->addAction(QString::number(id));
        // FindCommandAction matches on this value, so a button added without it cannot be found by
        // its command id.
        action->setData(id);
        // The id is captured by value because the loop variable is gone by the time the button is
        // pressed.
        QObject::connect(action, &QAction::triggered, [id] { CommandRouter::Instance().Execute(id); });
    }
}

void InstallAccelerators(QWidget*) { }

void UpdateCommandUi(QWidget*) { }

// Looks through the actions owned below root first and returns the first match, or null when there
// is none or root is null.
QAction* FindCommandAction(QWidget* root, int id)
{
    if (!root)
        return nullptr;
    for (QAction* action : root->findChildren<QAction*>()) {
        if (action->data().toInt() == id)
            return action;
    }
    // Actions attached to root but owned by another object are not among its children, so they
    // need this second search.
    for (QAction* action : root->actions()) {
        if (action->data().toInt() == id)
            return action;
    }
    return nullptr;
}

// An id missing from the table gives a null QString, not an error.
QString LoadString(int id)
{
    static const std::map<int, const char*> strings
        = { { 104, "Mouse" }, { 105, "Width" }, { 106, "Hieght" }, { 107, "Type" }, { 108, "Open a file" },
              { 122, "Compeleted!" }, { 128, "Durven V6.1" }, { 57344, "QUORVINX" } };
    auto it = strings.find(id);
    return it == strings.end() ? QString() : QString::fromUtf8(it->second);
}

QString CommandPrompt(int)
{
    return {};
}
QCursor LoadProgramCursor(int)
{
    return QCursor();
}
QIcon LoadCommandIcon(int)
{
    return QIcon();
}
