#pragma once
// The Palette Setting dialog: edits the palettes on a working copy of the palette file,
// "PALETTE.TMP" beside it, through a palette manager of its own; Save keeps the previous file as
// "PALETTE.OLD" and puts the copy in its place. exec() returns Accepted after a Save, when the
// caller refills what shows the current palette.

#include <QDialog>
#include <string>

#include "app/PaletteManager.h"

class QComboBox;
class QListWidget;
class QPushButton;
class QString;

class CPaletteSettingDlg : public QDialog {
    Q_OBJECT
public:
    // In maker mode palette 0 may be edited too.
    explicit CPaletteSettingDlg(QWidget* parent = nullptr, bool makerMode = false);

    // Copies the palette file of g_PaletteManager to the working copy, opens it and shows the
    // current palette.
    void OnInitDialog();
    // A palette was chosen in the list of names.
    void OnSelchangePaletteTypes();
    // The user typed in the name field.
    void OnEditchangePaletteTypes(const QString& text);
    void OnAddColor();
    void OnModifyColor();
    void OnDeleteColor();
    void OnAddPalette();
    void OnRenamePalette();
    void OnDeletePalette();
    // Puts the working copy in place of the palette file and reloads g_PaletteManager; a file
    // that cannot be replaced is reported and the dialog stays open.
    void OnSave();
    // Closes; the working copy stays on disk and the palette file is unchanged.
    void OnCancel();

    CPaletteManager& Manager() { return m_Manager; }
    int ShownPalette() const { return m_nShown; }
    // Paths of the palette file being edited and of its working copy.
    const std::string& PaletteFile() const { return m_strPaletteFile; }
    const std::string& WorkingFile() const { return m_strWorkingFile; }

    QComboBox* PaletteTypes() const { return m_pTypes; }
    QListWidget* ColorList() const { return m_pColors; }
    QPushButton* ColorAddButton() const { return m_pColorAdd; }
    QPushButton* ColorModifyButton() const { return m_pColorModify; }
    QPushButton* ColorDeleteButton() const { return m_pColorDelete; }
    QPushButton* PaletteAddButton() const { return m_pPaletteAdd; }
    QPushButton* PaletteRenameButton() const { return m_pPaletteRename; }
    QPushButton* PaletteDeleteButton() const { return m_pPaletteDelete; }
    QPushButton* SaveButton() const { return m_pSave; }

protected:
    // The colour dialog; true with the chosen colour on OK.
    virtual bool ChooseColor(ColorRef& color);

private:
    void ShowSelectedPalette();
    void FillColorList();
    // Row of the selected colour, -1 when none is selected.
    int SelectedColor() const;
    // Index of the palette of that name in the list, -1 when none.
    int FindPaletteName(const QString& name) const;

    CPaletteManager m_Manager;
    bool m_bMakerMode = false;
    int m_nShown = -1;
    std::string m_strPaletteFile;
    std::string m_strWorkingFile;

    QComboBox* m_pTypes = nullptr;
    QListWidget* m_pColors = nullptr;
    QPushButton* m_pColorAdd = nullptr;
    QPushButton* m_pColorModify = nullptr;
    QPushButton* m_pColorDelete = nullptr;
    QPushButton* m_pPaletteAdd = nullptr;
    QPushButton* m_pPaletteRename = nullptr;
    QPushButton* m_pPaletteDelete = nullptr;
    QPushButton* m_pSave = nullptr;
};
