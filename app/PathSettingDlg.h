#pragma once
// The Path Setting dialog: the folders of the palettes, the graph libraries and each language's
// TrueType and mounted outline fonts, as "QUORVINX.INI" holds them. A path is edited in place
// in the list; OK writes the edited folders and reloads the languages and fonts.

#include <QDialog>
#include <string>
#include <vector>

class QString;
class QTreeWidget;

class CPathSettingDlg : public QDialog {
    Q_OBJECT
public:
    // Where a row's folder is kept.
    enum class RowKind { Palette, GraphLibrary, TrueType, Mount };
    struct Row {
        RowKind kind;
        std::string path;
        std::string kinds;
        // Character set in the low byte, 1 for the TrueType folder or 2 + mount.
        int fontCode = 0;
        // The language slot the row was read from.
        int slot = -1;
        int mount = -1;
        bool edited = false;
    };

    explicit CPathSettingDlg(QWidget* parent = nullptr);

    // Fills the list from the settings and the language table (g_Language).
    void OnInitDialog();
    // An in-place edit of the row's path ended; a null text stands for a cancelled edit.
    void OnEndLabelEdit(int row, const QString* text);
    // Writes the edited folders and reloads the languages and fonts; without an edit it only
    // closes.
    void OnOK();

    bool Changed() const { return m_bChanged; }
    const std::vector<Row>& Rows() const { return m_rows; }
    QTreeWidget* PathList() const { return m_pList; }

private:
    void AddRow(Row row);

    std::vector<Row> m_rows;
    bool m_bChanged = false;
    QTreeWidget* m_pList = nullptr;
};
