#pragma once
// The panel toolbar: it hosts the font panel or the graph-library panel over its first button,
// following the current tool and the selection. Where the bar stands upright (docked left or
// right) the font panel is hidden and its first button stays the font-setting button.

#include <QToolBar>

// Graph-library panel: the symbol libraries install the maker of their panel at start; without
// one the bar shows a stand-in.
using GraphLibPanelFactory = QWidget* (*)(QWidget* parent);
void SetGraphLibPanelFactory(GraphLibPanelFactory factory);

class CPanelToolBar : public QToolBar {
    Q_OBJECT
public:
    explicit CPanelToolBar(QWidget* parent = nullptr);
    ~CPanelToolBar() override;

    // 40075 chooses the graph-library panel, any other command the font panel; nothing when
    // that panel is chosen already.
    void SetMode(int command);
    int Mode() const { return m_nMode; }
    // Chooses and refreshes the panel that fits the active design view's edited or selected
    // block; true when a panel was refreshed.
    bool UpdateFromSelection();

    QWidget* FontPanel() const { return m_pFontPanel; }
    QWidget* GraphLibPanel() const { return m_pGraphLibPanel; }
    // Places the font panel for the bar's orientation (hidden when upright).
    void PlaceFontPanel();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* FirstButton() const;
    // The first button makes room for the panel, which lies over it wherever the button goes.
    void CoverFirstButton(QWidget* panel);

    int m_nMode = 0;
    QWidget* m_pFontPanel = nullptr;
    QWidget* m_pGraphLibPanel = nullptr;
    // The panel lying over the first button, if any.
    QWidget* m_pCovering = nullptr;
};
