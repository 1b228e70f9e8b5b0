#pragma once
// The font creation dialog: writes a mounted outline font file (*.CFT, text/CftFontFile.h) from a
// font the program can draw, for a rectangle of double-byte codes. "Create" packs each glyph of
// the source font as it is; "ReSample" draws each glyph into a picture and has it traced again
// (text/BitmapTracer.h), one glyph at a time, so that a stopped run goes on where it stopped.
// The dialog keeps nothing of its own: every operation reads the controls afresh.

#include <QDialog>

#include <cstdint>
#include <memory>
#include <string>

#include "platform/Bitmap.h"
#include "text/CftFontFile.h"

class COutlinePath;
class QComboBox;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace dlg {
class PreviewFrame;
}

// Dialog and control ids (each control's object name is its id).
constexpr int IDD_FONT_CREATE = 269;
constexpr int IDC_FC_FONT_TYPES = 1099;
constexpr int IDC_FC_FONT_TYPE_CODES = 1030; // hidden: the decimal font code of each type row
constexpr int IDC_FC_FONTS = 1197;
constexpr int IDC_FC_DEST_PATH = 1203;
constexpr int IDC_FC_DEST_NAME = 1204;
constexpr int IDC_FC_FIRST_ROW = 1205;
constexpr int IDC_FC_LAST_ROW = 1206;
constexpr int IDC_FC_FIRST_COLUMN = 1207;
constexpr int IDC_FC_LAST_COLUMN = 1208;
constexpr int IDC_FC_MARK = 1209;
constexpr int IDC_FC_CHINESE_NAME = 1210;
constexpr int IDC_FC_ENGLISH_NAME = 1211;
constexpr int IDC_FC_THIRD_NAME = 1212;
constexpr int IDC_FC_VERSION = 1213;
constexpr int IDC_FC_INC_X = 1215;
constexpr int IDC_FC_INC_X_SPIN = 1055;
constexpr int IDC_FC_INC_Y = 1217;
constexpr int IDC_FC_INC_Y_SPIN = 1218;
constexpr int IDC_FC_PREVIEW = 1158;
constexpr int IDC_FC_RESAMPLE = 1134;

// The preview scale: font units to pixels.
constexpr float kFontCreatePreviewScale = 0.12f;

class CFontCreateDlg : public QDialog {
    Q_OBJECT
public:
    explicit CFontCreateDlg(QWidget* parent = nullptr);

    // Fills the controls and runs the dialog modally (through the dialog runner).
    int DoModal();

    void OnInitDialog();
    void OnSelchangeFontType();
    // A font chosen: its names into the name fields, and for a mounted font its file name as
    // the destination's; then the preview.
    void OnSelchangeFont();
    // An offset changed: the names again, the destination left as it is; then the preview.
    void OnChangeInc();
    // Draws the preview of the first code of the range into the preview's own picture.
    void UpdatePreview();
    // "Create": builds the whole file; the dialog stays open. 1 when a file was written, 0 when
    // the range or the font did not allow one (nothing said), -1 when refused or failed
    // (reported).
    int OnOK();
    // "ReSample": builds or completes the file by tracing; the same results.
    int OnResample();
    // "Quit": stores the folder, magic and version and closes.
    void OnCancel();

    // The header the controls describe, the third name stored lowered; false when no font is
    // chosen or the range does not fit bytes or runs backwards.
    bool BuildHeader(CftHeader& header) const;
    // The destination: the folder of "File Path:" as this system names it, and "File Name:".
    std::string DestinationPath() const;

    // The file's header when it matches the controls, or a new file of that header and an
    // empty index; 1, or -1 (reported unless the controls describe no file).
    int OpenOrCreateFile(const std::string& path, CftHeader& header);
    // The first index position still unwritten, as row and column ((last row + 1, last column +
    // 1) when none is); 1, or 0 when the file cannot be read or is not of the packed version.
    static int FindFirstEmptyEntry(const std::string& path, int& row, int& column);
    // Appends the glyph record (none: marks the code as missing) and points the code's index
    // entry at it; 1, or 0 when the file cannot be opened or written.
    static int WriteGlyph(const std::string& path, const CftHeader& header, int row, int column,
        const uint8_t* record, size_t size);

    // The outline of a code in the chosen source font, in its 1024-unit em; null when none.
    std::unique_ptr<COutlinePath> SourceGlyph(uint16_t code) const;

    const Bitmap& PreviewPicture() const { return m_preview; }

    // Closing the dialog any way ("Quit", Esc, the close box) stores the settings.
    void reject() override;

private:
    struct Source {
        int fontCode = -1;
        int charset = -1;
        int fontType = -1;
        int slot = -1;
        int fontIndex = -1;
    };
    Source ChosenSource() const;
    // Makes the font just written show in the font lists of the source's language.
    void OfferCreatedFont(int slot);
    void FillFromFont(bool nameDestination);
    // The file the chosen font is read from; empty for a system font.
    std::string SourceFile() const;
    int IncX() const;
    int IncY() const;
    void ShowProgress(int row, int column);
    // Frames the preview and strokes the outline in it at the preview scale.
    void DrawPreview(const COutlinePath* outline);

    QComboBox* m_pTypes = nullptr;
    QComboBox* m_pCodes = nullptr;
    QListWidget* m_pFonts = nullptr;
    QLineEdit* m_pPath = nullptr;
    QLineEdit* m_pName = nullptr;
    QLineEdit* m_pFirstRow = nullptr;
    QLineEdit* m_pLastRow = nullptr;
    QLineEdit* m_pFirstColumn = nullptr;
    QLineEdit* m_pLastColumn = nullptr;
    QLineEdit* m_pMark = nullptr;
    QLineEdit* m_pChineseName = nullptr;
    QLineEdit* m_pEnglishName = nullptr;
    QLineEdit* m_pThirdName = nullptr;
    QLineEdit* m_pVersion = nullptr;
    QLineEdit* m_pIncX = nullptr;
    QLineEdit* m_pIncY = nullptr;
    QPushButton* m_pQuit = nullptr;
    dlg::PreviewFrame* m_pPreview = nullptr;
    Bitmap m_preview;
};

// The main window's "Font Create..." command.
void RunFontCreateDialog(QWidget* parent);
