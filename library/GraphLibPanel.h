#pragma once
// The graph-library panel (dialog 220) of the panel toolbar: the source, the kind and the symbol
// chosen, as three drop-down lists; the symbol list draws each symbol beside its number. It
// shows the symbol of a Graphlib block being edited, and tells the library commands which
// library kind is chosen.

#include <QWidget>

#include "library/GraphLib.h"

class QComboBox;

class CGraphLibPanel : public QWidget {
    Q_OBJECT
public:
    explicit CGraphLibPanel(QWidget* parent = nullptr);
    ~CGraphLibPanel() override;

    // Shows the source, kind and symbol of the active design view's edited Graphlib block;
    // false, and nothing changed, when no Graphlib block is edited.
    Q_INVOKABLE bool ShowSelectedSymbol();
    // The chosen source and kind, and the number the symbol list holds (typed or chosen).
    int GetSelection(int& source, int& kind, int& symbol) const;

    void OnSelchangeType();
    void OnSelchangeKind();
    // Lists the sources again from the catalogue, keeping the chosen one where it still is.
    void FillSources();
    // Paints item `row` of the symbol list into a pixel box (its delegate calls it).
    void PaintSymbolItem(class QPainter& painter, const QRect& rect, int row, bool selected);

private:
    QComboBox* m_types = nullptr;
    QComboBox* m_kinds = nullptr;
    QComboBox* m_symbols = nullptr;
    CGraphLib m_library;
};
