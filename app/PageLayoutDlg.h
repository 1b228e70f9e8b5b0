#pragma once
// The Page Layout Setting dialog: the page size (typed, or taken from a page type of section
// "PAGE" of "QUORVINX.INI"), the palette, the page's back and grid colours and the grid size
// of a document. OK stores them as the defaults in section "SystemParam" of the settings, gives
// them to the document and shows its new page in the active design view.

#include <QDialog>
#include <cstdint>

#include "app/PageInfo.h"
#include "app/PaletteManager.h"

class CQUORVINXDoc;
class QComboBox;
class QLineEdit;
class QListWidget;

class CPageLayoutDlg : public QDialog {
    Q_OBJECT
public:
    // Works on the document of the active design view (none: the stored defaults are shown and
    // OK stores them only).
    explicit CPageLayoutDlg(QWidget* parent = nullptr);
    // Works on the given document.
    CPageLayoutDlg(CQUORVINXDoc* document, QWidget* parent);

    // Fills the controls from the document's page information.
    void OnInitDialog();
    // A page type was chosen: its size goes into the width and height fields.
    void OnSelchangePageTypes();
    // A palette was chosen: the colour lists show its colours.
    void OnSelchangePaletteType();
    // Stores the values and closes; a width or height below 10 keeps the dialog open.
    void OnOK();

    CQUORVINXDoc* Document() const { return m_pDocument; }
    // The palette the colour lists show.
    const CPaletteManager& Palette() const { return m_Palette; }
    // The colours OK stores: the chosen items, or the document's colours when none is chosen.
    uint32_t BackColor() const { return m_backColor; }
    uint32_t GridColor() const { return m_gridColor; }

private:
    // Refills a colour list with the palette's colours and selects the colour, if it is there.
    void FillColorList(QListWidget* list, uint32_t color);

    CQUORVINXDoc* m_pDocument = nullptr;
    // The values shown: the document's page information, or the stored defaults.
    CPageInfo m_info;
    CPaletteManager m_Palette;
    uint32_t m_backColor = 0;
    uint32_t m_gridColor = 0;

    QComboBox* m_pPageTypes = nullptr;
    QLineEdit* m_pWidth = nullptr;
    QLineEdit* m_pHeight = nullptr;
    QComboBox* m_pPaletteType = nullptr;
    QListWidget* m_pBackColor = nullptr;
    QListWidget* m_pGridColor = nullptr;
    QLineEdit* m_pGridSize = nullptr;
};
