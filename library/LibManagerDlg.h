#pragma once
// The library manager (dialog 281, "LibManager"): creates mounted graph libraries and their
// kinds, renames them in its tree, copies symbols from a font or a library into the kind chosen
// in the tree, deletes symbols and, in maker mode, copies or shuffles a whole kind. Beside it,
// the Append command stores the page's drawing as a new symbol of the panel's kind.
// Every change goes through CGraphLib, so only 6.0 libraries are changed.

#include <QDialog>

#include <cstdint>
#include <memory>
#include <random>
#include <string>

#include "library/GraphLib.h"

class COutlinePath;
class QComboBox;
class QListWidget;
class QPainter;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;
class CQUORVINXView;

class CLibManagerDlg : public QDialog {
    Q_OBJECT
public:
    // Tree items: their kind (library or kind) and their number (catalogue place or kind).
    static constexpr int kImageRole = Qt::UserRole + 1;
    static constexpr int kDataRole = Qt::UserRole;
    static constexpr int kLibraryImage = 0;
    static constexpr int kKindImage = 1;

    explicit CLibManagerDlg(QWidget* parent = nullptr);
    ~CLibManagerDlg() override;

    void BuildTree();
    void OnSelchangeSource();
    void OnSelchangeKind();
    void OnEndLabelEdit(QTreeWidgetItem* item);
    void OnNewLibrary();
    void OnNewKind();
    void OnDblclkSymbol();
    void OnDeleteGraph();
    void OnAppendKind();
    void OnRandomize();
    // The catalogue place of the selected item's library, and its kind when a kind item is
    // selected (else -1); false without a selected item.
    bool GetTreeTarget(int& library, int& kind) const;
    // Paints item `row` of the symbol list into a pixel box (its delegate calls it).
    void PaintSymbolItem(QPainter& painter, const QRect& rect, int row, bool selected);
    // The shuffle's generator; seeded from the clock unless a test seeds it.
    void SeedShuffle(uint32_t seed) { m_random.seed(seed); }

private:
    void OnInitDialog();
    void Message(const char* text);
    // The symbol of the source list's number, or null.
    std::unique_ptr<COutlinePath> SourceSymbol(int number);

    QComboBox* m_fileNames = nullptr;
    QTreeWidget* m_tree = nullptr;
    QComboBox* m_sources = nullptr;
    QComboBox* m_kinds = nullptr;
    QListWidget* m_symbols = nullptr;
    QPushButton* m_appendKind = nullptr;
    QPushButton* m_randomize = nullptr;
    CGraphLib m_library;
    std::mt19937 m_random;
    bool m_building = false;
};

// Stores the drawing of the view's page as a new symbol of the graph-library panel's kind
// (command 32870).
void AppendDrawingToGraphLib(CQUORVINXView& view);

// The library manager (command 40150) and the Append command of the design view.
void RegisterLibManager();
