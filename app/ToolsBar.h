#pragma once
// The tools bar at the left of the main window: the buttons of the main tools (resource 128),
// the node tools (192) or the output-area tools (200), laid out in columns; its mode follows
// the current tool. A right click on some buttons sends a second command (unrotate on the
// rotate button, select all on the select button, ...).

#include <QToolBar>
#include <vector>

class CToolsBar : public QToolBar {
    Q_OBJECT
public:
    explicit CToolsBar(QWidget* parent = nullptr);

    // Loads the buttons that go with the tool command (see the .cpp for the sets).
    void SetMode(int command);
    int Mode() const { return m_nMode; }
    int ColumnCount() const { return m_nColumns; }
    // Lays the buttons out n to a row (n columns); a separator button is kept only in one column.
    void SetColumns(int n);
    // The shown button of a command; null when the bar lacks it.
    class QToolButton* ButtonOf(int command) const;
    // Row and column of the button of a command in the grid; false when the bar lacks it.
    bool ButtonCell(int command, int* row, int* column) const;

    // The second command of a button's right click (0 when it has none); Shift matters for
    // the node tools button.
    static int RightButtonCommand(int command, bool shift);
    // The right button at a point of the bar: sends the button's second command to the main
    // window; true when one was sent.
    bool OnRButtonDown(const QPoint& point, bool shift);

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    void LoadResource(int toolbarId);

    int m_nColumns = 2;
    // 0 until the first SetMode, so the first switch always loads its buttons.
    int m_nMode = 0;
    class QWidget* m_pGrid = nullptr;
    class QGridLayout* m_pLayout = nullptr;
    class QToolBar* m_pSource = nullptr;
};
