#pragma once
// The sample sheet (dialog 239): the symbols of one kind of a mounted graph library laid out on
// the active page as a grid, each symbol in its cell with its number written under it. The
// dialog remembers the next number, so successive sheets continue the numbering. Its settings
// live in [LibTypeSet] of "QUORVINX.INI"; lengths are page millimetres.

#include <QDialog>

#include <cstdint>
#include <string>

#include "library/GraphLib.h"
#include "model/Geometry.h"

class QComboBox;
class QLineEdit;
class CQUORVINXView;

namespace libsample {

// The area to fill and the cells, as the dialog's fields give them.
struct SheetParams {
    double startX = 10, startY = 10, endX = 10, endY = 10;
    double sizeX = 40, sizeY = 40, spaceX = 10, spaceY = 10;
    double engSize = 10, engSpace = 2;
};

// Where a symbol of that outline box goes in the cell whose top-left corner is (x, y): one
// scale for both directions, as large as the cell allows, and the symbol centred in the cell.
// A symbol without width or without height takes its scale from the extent it has; a single
// point keeps scale 1.
struct Placement {
    CFloatRect box;
    CMatrix matrix;
};
Placement FitSymbol(const CFloatRect& symbol, double x, double y, double sizeX, double sizeY);

// Why no sheet can be made of these cells (a cell of no size, a step that does not move on),
// or empty.
std::string CheckSheet(const SheetParams& params);

// Lays out symbols start, start + 1, ... of kind `kind` of catalogue library `library` on the
// view's document until the area is full or a symbol is missing; returns the number of the
// next symbol to place. The cells must pass CheckSheet.
uint16_t PlaceSheet(CQUORVINXView& view, const SheetParams& params, int library, int kind, uint16_t start);

} // namespace libsample

class CLibSampleDlg : public QDialog {
    Q_OBJECT
public:
    explicit CLibSampleDlg(QWidget* parent = nullptr);
    ~CLibSampleDlg() override;

    // Stores the fields and makes the sheet; an area whose cells cannot be walked is refused
    // with a message and the dialog stays open.
    void accept() override;

    void OnSelchangeLibrary();
    // The kind list from the library's kind index.
    void FillKindList();

private:
    QLineEdit* Edit(int id) const;

    QComboBox* m_fonts = nullptr;
    QComboBox* m_libraries = nullptr;
    QComboBox* m_kinds = nullptr;
    CGraphLib m_library;
};

// The sample sheet (40171) and the library conversion (32869) commands of the design view.
void RegisterLibrarySheetCommands();
