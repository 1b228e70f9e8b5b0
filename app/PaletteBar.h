#pragma once
// The palette bar at the right of the main window (a dock): the colours of the current palette
// in an owner-drawn list, and "..." for the colour dialog. A chosen colour goes to the active
// design view as command 49003 with the stored colour. The dialog's custom colours join the
// current palette, except palette 0 outside maker mode, which is read-only.

#include <QDockWidget>
#include <cstdint>
#include <functional>
#include <vector>

class QListWidget;
class QPushButton;
class QScrollBar;

class CPaletteBar : public QDockWidget {
    Q_OBJECT
public:
    explicit CPaletteBar(QWidget* parent = nullptr);

    // Empties the list and gives it one item per colour of the current palette.
    void FillFromPalette();
    // A colour of the list was chosen.
    void OnSelchange(int index);
    // "...": the colour dialog; on OK the colour goes to the active view and the dialog's
    // custom colours are added to the current palette where that may change.
    void OnMoreColors();

    // One line up (-1) or down (+1) on the scroll bar: the list's top item moves by most of a
    // page, never above the first item nor so far that less than a step remains below the top.
    void OnVScroll(int lines);
    // The bar's client area took this size: the scroll bar keeps its place and the list lies
    // over it between its arrows.
    void OnSize(int cx, int cy);

    QListWidget* List() const { return m_pList; }
    QPushButton* MoreButton() const { return m_pMore; }
    QScrollBar* ScrollBar() const { return m_pScroll; }

    // The colour dialog: true on OK with the chosen colour (reference form) and the 16 custom
    // colours. Tests replace it.
    struct ColorChoice {
        uint32_t color = 0;
        std::vector<uint32_t> customColors;
    };
    using ColorDialog = std::function<bool(ColorChoice& choice)>;
    static ColorDialog SetColorDialog(ColorDialog dialog);

private:
    void SyncScrollBar();

    QListWidget* m_pList = nullptr;
    QScrollBar* m_pScroll = nullptr;
    QPushButton* m_pMore = nullptr;
};

// What the active design view takes from the palette bar (command 49003 with a stored colour).
// The views install it; without one the colour goes nowhere.
using ColorCommandSink = std::function<void(uint32_t color)>;
ColorCommandSink SetPaletteColorSink(ColorCommandSink sink);
