#include "app/PanelToolBar.h"

#include <QAction>
#include <QEvent>
#include <QLabel>
#include <QToolButton>

#include "app/MainFrame.h"
#include "app/QUORVINXView.h"
#include "model/Seg.h"
#include "platform/CommandUi.h"
// Font panel
#include "text/FontPanel.h"

namespace {

constexpr int kFontMode = 40071;
constexpr int kGraphLibMode = 40075;

// Stand-in for the graph-library panel (dialog 220) until it is built: the bar only places and
// shows it.
QWidget* MakePanel(const char* id, const char* text, QWidget* parent)
{
    auto* panel = new QLabel(QString::fromUtf8(text), parent);
    panel->setObjectName(id);
    panel->setFixedSize(320, 24);
    panel->hide();
    return panel;
}

// Graph-library panel
GraphLibPanelFactory g_graphLibPanelFactory = nullptr;

QWidget* MakeGraphLibPanel(QWidget* parent)
{
    if (!g_graphLibPanelFactory)
        return MakePanel("220", "Graph library", parent);
    QWidget* panel = g_graphLibPanelFactory(parent);
    panel->setObjectName(QStringLiteral("220"));
    panel->hide();
    return panel;
}

} // namespace

// Graph-library panel
void SetGraphLibPanelFactory(GraphLibPanelFactory factory)
{
    g_graphLibPanelFactory = factory;
}

CPanelToolBar::CPanelToolBar(QWidget* parent)
    : QToolBar(parent)
{
    connect(this, &QToolBar::orientationChanged, this, [this] {
        if (m_nMode == kFontMode)
            PlaceFontPanel();
    });
}

CPanelToolBar::~CPanelToolBar() = default;

void CPanelToolBar::SetMode(int command)
{
    const int mode = command == kGraphLibMode ? kGraphLibMode : kFontMode;
    if (mode == m_nMode)
        return;
    m_nMode = mode;
    m_pCovering = nullptr;
    if (mode == kGraphLibMode) {
        if (m_pFontPanel)
            m_pFontPanel->hide();
        if (!m_pGraphLibPanel)
            m_pGraphLibPanel = MakeGraphLibPanel(this);
        LoadToolBar(this, 221);
        CoverFirstButton(m_pGraphLibPanel);
    } else {
        if (m_pGraphLibPanel)
            m_pGraphLibPanel->hide();
        // Font panel: made once, the first time the bar shows it.
        if (!m_pFontPanel) {
            m_pFontPanel = new CFontPanel(this);
            m_pFontPanel->hide();
        }
        LoadToolBar(this, 151);
        PlaceFontPanel();
    }
}

QWidget* CPanelToolBar::FirstButton() const
{
    const QList<QAction*> list = actions();
    return list.isEmpty() ? nullptr : widgetForAction(list.first());
}

void CPanelToolBar::CoverFirstButton(QWidget* panel)
{
    m_pCovering = panel;
    if (QWidget* button = FirstButton()) {
        button->setFixedWidth(panel->width());
        button->setEnabled(false);
        // The bar lays its buttons out later: the panel follows the button when it moves.
        button->installEventFilter(this);
        panel->move(button->pos());
    }
    panel->raise();
    panel->show();
}

void CPanelToolBar::PlaceFontPanel()
{
    if (!m_pFontPanel)
        return;
    if (orientation() == Qt::Vertical) {
        // Upright the first button stays the font-setting button.
        m_pCovering = nullptr;
        m_pFontPanel->hide();
        if (QWidget* button = FirstButton()) {
            button->setMinimumWidth(0);
            button->setMaximumWidth(QWIDGETSIZE_MAX);
            button->setEnabled(true);
        }
        return;
    }
    CoverFirstButton(m_pFontPanel);
}

bool CPanelToolBar::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (m_pCovering && (type == QEvent::Move || type == QEvent::Resize || type == QEvent::Show)) {
        QWidget* button = FirstButton();
        if (watched == button)
            m_pCovering->move(button->pos());
    }
    return QToolBar::eventFilter(watched, event);
}

bool CPanelToolBar::UpdateFromSelection()
{
    CQUORVINXView* view = GetActiveDesignView();
    if (!view)
        return false;
    // Graph-library panel: an edited Graphlib block shows its symbol.
    if (view->m_editSeg && view->m_editSeg->m_kind == SEG_GRAPHLIB) {
        SetMode(kGraphLibMode);
        bool shown = false;
        QMetaObject::invokeMethod(
            m_pGraphLibPanel, "ShowSelectedSymbol", Qt::DirectConnection, Q_RETURN_ARG(bool, shown));
        return shown;
    }
    // Font panel: for the edited Text block, or without one the selected Text block, the panel
    // shows the text's font and size.
    CSeg* text = view->m_editSeg;
    if (!text) {
        CSeg* first = view->m_segTracker.GetFirstSelected(255);
        text = first && first->m_kind == SEG_TEXT ? first : nullptr;
    }
    if (!text || text->m_kind != SEG_TEXT)
        return false;
    SetMode(kFontMode);
    if (auto* panel = dynamic_cast<CFontPanel*>(m_pFontPanel))
        panel->UpdateFromSelection(view);
    return true;
}
