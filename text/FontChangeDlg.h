#pragma once
// The FontChange dialog: run when a document is opened, it lists the fonts the document's texts
// use that this machine lacks and lets the user map each to an installed font of the same
// character set; OK replaces each mapped font in every block. Fonts the user did not map stay
// as the document names them.

#include <QDialog>

#include <cstdint>
#include <string>

class CSegArray;
class MovableMemory;
class QComboBox;
class QListWidget;

constexpr int IDD_FONT_CHANGE = 267;
constexpr int IDC_UNAVAILABLE_FONTS = 1196;
constexpr int IDC_CHANGE_FONT_TYPES = 1099;
constexpr int IDC_CHANGE_FONTS = 1197;

// One line of the unavailable-font list as the blocks write it: the font's name and, in
// brackets, its character set, font type and font index in the document, then in braces the
// chosen replacement (type row, font index).
struct UnavailableFontLine {
    std::string name;
    int charset = 0;
    int fontType = 0;
    int fontIndex = 0;
    int typeRow = 0;
    int fontRow = 0;
};
// Reads the numbers from the end of the line, where the fixed part of its form stands, so that
// brackets, commas and braces in a font's name do not count; false when the line has no such end.
bool ParseUnavailableFontLine(const std::string& line, UnavailableFontLine& out);

class CFontChangeDlg : public QDialog {
    Q_OBJECT
public:
    explicit CFontChangeDlg(QWidget* parent = nullptr);

    // Both borrowed; both must be set before the dialog runs.
    void SetFontTable(const MovableMemory* table) { m_pFontTable = table; }
    void SetSegArray(CSegArray* segs) { m_pSegs = segs; }

    // -1 without font table or block list and 1 (OK) when no font is unavailable, both
    // without showing the dialog; otherwise the button pressed (through the dialog runner).
    int DoModal();

    // Fills the list; the result the dialog ends with before it shows, or 0 when it shows.
    int OnInitDialog();
    bool FillUnavailableList();
    void OnSelchangeUnavailable();
    void OnSelchangeFontType();
    void OnSelchangeFont();
    void OnOK();

private:
    const MovableMemory* m_pFontTable = nullptr;
    CSegArray* m_pSegs = nullptr;
    bool m_filling = false;

    QListWidget* m_pUnavailable = nullptr;
    QComboBox* m_pTypes = nullptr;
    QListWidget* m_pFonts = nullptr;
};

// The document's font-change check: runs the dialog on the font table and block list of a
// document being opened (installed at start-up as the document code's font-change handler).
void RunFontChangeDialog(const MovableMemory& fontTable, CSegArray& segs);
