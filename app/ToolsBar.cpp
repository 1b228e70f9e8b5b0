#include "app/ToolsBar.h"

#include <QAction>
#include <QGridLayout>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QToolButton>
#include <algorithm>

#include "app/MainFrame.h"
#include "platform/CommandUi.h"
#include "platform/Commands.h"

namespace {

constexpr int kModeMain = 40070;
constexpr int kModeNode = 40118;
constexpr int kModeOutArea = 40024;
// A button of this command is a blank in the resource.
constexpr int kBlankButton = 65535;

bool IsNodeCommand(int command)
{
    switch (command) {
    case 40118:
    case 40119:
    case 40120:
    case 40141:
    case 40142: return true;
    default: return command >= 32855 && command <= 32862;
    }
}

struct RightButton {
    int button;
    int command;
};

// The second command of each button's right click.
constexpr RightButton kRightButtons[] = {
    { 40070, 32784 }, // select: select all
    { 40071, 40051 }, // text: font setting
    { 40075, 40079 }, { 40080, 32872 }, // align blocks ...: align to the page the same way
    { 40081, 32873 }, { 40082, 32874 }, { 40083, 32875 }, { 40084, 32876 }, { 40085, 32877 },
    { 32820, 40115 }, // coordinates: centre on the page
    { 40024, 40031 }, // output-area tools: redraw
    { 40046, 40049 }, // rotate: unrotate
    { 60000, 60100 }, // transform: untransform
};

} // namespace

CToolsBar::CToolsBar(QWidget* parent)
    : QToolBar(parent)
{
    setFloatable(false);
    // The buttons as the command table makes them go to a hidden source bar; this bar shows
    // them in a grid.
    m_pGrid = new QWidget(this);
    m_pLayout = new QGridLayout(m_pGrid);
    m_pLayout->setContentsMargins(0, 0, 0, 0);
    m_pLayout->setSpacing(0);
    addWidget(m_pGrid);
}

void CToolsBar::LoadResource(int toolbarId)
{
    // A fresh source each time, so no button of the previous set is left among its children.
    delete m_pSource;
    m_pSource = new QToolBar(this);
    m_pSource->hide();
    LoadToolBar(m_pSource, toolbarId);
}

void CToolsBar::SetMode(int command)
{
    if (IsNodeCommand(command)) {
        LoadResource(192);
        m_nMode = kModeNode;
        SetColumns(2);
    } else if (command == 32792 || command == 32794) {
        if (m_nMode != kModeOutArea) {
            LoadResource(200);
            m_nMode = kModeOutArea;
            SetColumns(1);
        }
    } else if (m_nMode != kModeMain) {
        LoadResource(128);
        m_nMode = kModeMain;
        SetColumns(2);
    }
}

void CToolsBar::SetColumns(int n)
{
    m_nColumns = std::max(1, n);
    while (QLayoutItem* item = m_pLayout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const QList<QAction*> actions = m_pSource->actions();
    for (int i = 0; i < actions.size(); ++i) {
        QAction* action = actions[i];
        const int row = i / m_nColumns;
        const int column = i % m_nColumns;
        const bool blank = action->isSeparator() || action->data().toInt() == kBlankButton;
        if (blank && m_nColumns != 1) {
            // A blank keeps its cell empty.
            auto* gap = new QWidget(m_pGrid);
            m_pLayout->addWidget(gap, row, column);
            continue;
        }
        auto* button = new QToolButton(m_pGrid);
        button->setDefaultAction(action);
        button->setAutoRaise(true);
        button->setIconSize(iconSize());
        m_pLayout->addWidget(button, row, column);
    }
    // The bar and the frame lay themselves out again around the new grid.
    m_pGrid->updateGeometry();
    m_pGrid->adjustSize();
    m_pGrid->show();
    if (layout())
        layout()->invalidate();
    updateGeometry();
    if (QWidget* frame = parentWidget(); frame && frame->layout())
        frame->layout()->invalidate();
}

bool CToolsBar::ButtonCell(int command, int* row, int* column) const
{
    QAction* action = FindCommandAction(m_pSource, command);
    if (!action)
        return false;
    for (int i = 0; i < m_pLayout->count(); ++i) {
        auto* button = qobject_cast<QToolButton*>(m_pLayout->itemAt(i)->widget());
        if (button && button->defaultAction() == action) {
            int rowSpan = 0, columnSpan = 0;
            m_pLayout->getItemPosition(i, row, column, &rowSpan, &columnSpan);
            return true;
        }
    }
    return false;
}

QToolButton* CToolsBar::ButtonOf(int command) const
{
    QAction* action = FindCommandAction(m_pSource, command);
    if (!action)
        return nullptr;
    for (int i = 0; i < m_pLayout->count(); ++i) {
        auto* button = qobject_cast<QToolButton*>(m_pLayout->itemAt(i)->widget());
        if (button && button->defaultAction() == action)
            return button;
    }
    return nullptr;
}

int CToolsBar::RightButtonCommand(int command, bool shift)
{
    if (command == 40118)
        return shift ? 32787 : 40022;
    for (const RightButton& entry : kRightButtons) {
        if (entry.button == command)
            return entry.command;
    }
    return 0;
}

bool CToolsBar::OnRButtonDown(const QPoint& point, bool shift)
{
    auto* button = qobject_cast<QToolButton*>(childAt(point));
    if (!button || !button->defaultAction())
        return false;
    QAction* action = button->defaultAction();
    // The button's command: the one of the table whose action it shows.
    int command = 0;
    for (const RightButton& entry : kRightButtons) {
        if (FindCommandAction(m_pSource, entry.button) == action)
            command = entry.button;
    }
    if (FindCommandAction(m_pSource, 40118) == action)
        command = 40118;
    const int second = RightButtonCommand(command, shift);
    if (!second)
        return false;
    SendCommandToMainWindow(second, nullptr);
    return true;
}

void CToolsBar::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::RightButton)
        OnRButtonDown(event->position().toPoint(), (event->modifiers() & Qt::ShiftModifier) != 0);
    QToolBar::mousePressEvent(event);
}
