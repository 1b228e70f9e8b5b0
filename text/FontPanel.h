#pragma once
// The font panel (template 103): one row on the panel toolbar with the font type, the font name
// (each name drawn in its own face where it is a system font, with a sample window beside the
// open list) and the text size in millimetres. It shows the selected text's font and size, or
// the defaults for new text when nothing is selected, applies a chosen font or size to the
// selected characters at once, and without a text to change keeps the choice as the default
// for new text. Each control's object name is its control id, so tests find them.

#include <QWidget>
#include <cstdint>

#include "text/TextAttr.h"

class CFontPreview;
class CViewServices;
class QComboBox;
class QPainter;
class QRect;

// How the panel reads and writes the selected characters' attributes; the program's own goes
// through GetSelectionTextAttributes and ApplyTextAttributes. Tests put another in its place.
class CTextAttrAccess {
public:
    virtual ~CTextAttrAccess() = default;
    // Fills the record from the selection; 1 when there was one.
    virtual int Read(CViewServices* view, CTextAttr& attr);
    // Writes what of the record into the selection; 1 after changing an edited text.
    virtual int Apply(CViewServices* view, const CTextAttr& attr, uint32_t what);
};

class CFontPanel : public QWidget {
    Q_OBJECT
public:
    static constexpr int kTemplateId = 103;
    enum ControlId : int {
        IDC_FONT_TYPE = 1099, // font types of every language
        IDC_FONT_CODE = 1030, // hidden: the font code of each font type, at the same row
        IDC_FONT_NAME = 1100, // font names of the chosen type
        IDC_FONT_SIZE = 1027, // size in mm, with the sizes entered before
        IDC_FONT_SIZE_SPIN = 1029,
    };
    // Sizes the field takes: above 0 and at most this many millimetres; anything else (and
    // text that is no number) is refused and the field shows the last size it held.
    static constexpr double kMaxTextSize = 10000.0;

    explicit CFontPanel(QWidget* parent = nullptr);
    ~CFontPanel() override;

    // Shows the selected text's font and size (the defaults when there is none).
    void UpdateFromSelection(CViewServices* view);

    // Applies what the flags ask for to the selection of the active design view, or without
    // a text to change, to the defaults for new text; keeps the panel open.
    void OnOK();

    // The controls' events.
    void OnSelchangeFontType();
    void OnSelchangeFontName();
    void OnHighlightFontName(int row);
    void OnDropdownFontName();
    void OnCloseupFontName();
    void OnSelchangeSize();
    void OnKillfocusSize();
    void OnEditchangeSize();
    // Draws one row of the font-name list.
    void DrawFontNameItem(QPainter& painter, const QRect& rect, int row, bool selected) const;

    CFontPreview* Preview() const { return m_pPreview; }
    const CTextAttr& Attr() const { return m_Attr; }

    // Puts another reader and writer of the selection in place of the program's (null: the
    // program's again).
    static void SetTextAttrAccess(CTextAttrAccess* access);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void OnInitDialog();
    // The font code of a row of the font-type list; -1 when there is none.
    int FontCodeAt(int row) const;
    // The field shows a size.
    void ShowSize(const QString& text);
    // Gives the keyboard back to the active design view.
    static void FocusDesignView();

    int m_bSizeEdited = 0;
    int m_bApplySize = 0;
    int m_bApplyFont = 0;
    uint8_t m_Charset = 0;
    CFontPreview* m_pPreview = nullptr;
    CTextAttr m_Attr;

    QComboBox* m_pFontType = nullptr;
    QComboBox* m_pFontCode = nullptr;
    QComboBox* m_pFontName = nullptr;
    QComboBox* m_pSize = nullptr;
    // What the size field held when it last showed a size the panel took.
    QString m_validSize;
};
