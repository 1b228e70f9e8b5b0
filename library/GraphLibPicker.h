#pragma once
// The symbol picker (dialog 124): a source (the symbol fonts, the Western fonts or a mounted
// graph library), a kind of it (a font, or a kind of the library) and eight cells of
// consecutive symbols under a scroll bar. OK places the symbol of the number field as a
// Graphlib block on the active design view, stretched to the graph-library tool's last drag
// or, after a click, at its default size (longer side 100 pixels at the view's zoom).
// The pieces both the picker and the panel use sit here too.

#include <QDialog>

#include <array>
#include <memory>

#include "library/GraphLib.h"
#include "model/Geometry.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QScrollBar;
class COutlinePath;
class DeviceContext;
class CGraphLibCell;

namespace graphlib {

// Symbol numbers run to 254 for every source: fonts have no single-byte code above it and
// libraries no slot.
constexpr int kLastNumber = 254;
constexpr int kFirstFontCode = 32;

// The kind names of a source: the fonts of its character set, or the kinds of catalogue
// library source - 2, which is opened in the library given.
QStringList KindNames(int source, CGraphLib& library);
// The symbol's outline as its source delivers it, or null; numbers past kLastNumber have none.
std::unique_ptr<COutlinePath> SymbolOutline(int source, int kind, int number, CGraphLib& library);
// The matrix that fits a box of that size into the pixel box (left, top, width, height), both
// directions scaled alike. An extent of zero (a straight line) leaves the other to decide the
// scale; with none, the scale is 1.
CMatrix FitMatrix(const CFloatRect& box, int left, int top, int width, int height);
// Strokes the outline fitted into the pixel box with the context's pen.
void StrokeFitted(DeviceContext& dc, COutlinePath& outline, int left, int top, int width, int height);

} // namespace graphlib

class CGraphLibDlg : public QDialog {
    Q_OBJECT
public:
    static constexpr int kCells = 8;

    explicit CGraphLibDlg(QWidget* parent = nullptr);
    ~CGraphLibDlg() override;

    void accept() override;
    void reject() override;

    int Source() const;
    int Kind() const;
    int ScrollPosition() const;
    int SelectedCell() const { return m_cell; }
    // The symbol number cell c shows.
    int CellNumber(int c) const;
    bool DefaultSizeMode() const;
    const CFloatRect& Target() const { return m_target; }

    // Painting of one cell into its pixel size (the cells' widgets call it).
    void PaintCell(int c, DeviceContext& dc, int width, int height);
    void PressCell(int c);
    void DragMove(const QPoint& globalPoint);
    void EndDrag();

private:
    void OnSelchangeType();
    void OnSelchangeKind();
    void OnScrollAction(int action);
    void DrawCells();
    // The number field follows the scroll position and cell unless it holds text.
    void UpdateNumberField();
    bool TextMode() const;

    QComboBox* m_types = nullptr;
    QComboBox* m_kinds = nullptr;
    QScrollBar* m_scroll = nullptr;
    QLineEdit* m_number = nullptr;
    QCheckBox* m_defaultSize = nullptr;
    QLineEdit* m_width = nullptr;
    QLineEdit* m_height = nullptr;
    std::array<CGraphLibCell*, kCells> m_cellWidgets {};
    CGraphLib m_library;
    CFloatRect m_target;
    int m_cell = 0;
    int m_dragMoves = 0;
};

// What the program needs of the symbol libraries from the start: the symbols of Graphlib
// blocks, the panel of the panel toolbar, and the picker at the end of a graph-library drag.
void RegisterGraphLibrary();
