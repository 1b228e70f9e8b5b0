#pragma once
// The library conversion (dialog 282): copies a mounted library, typically an old 5.x one, kind
// by kind and symbol by symbol into a new 6.0 library of the same file name in another folder.
// OK converts and leaves the dialog open; the settings of [LibConvert] in "QUORVINX.INI" are
// stored when it closes. A conversion that cannot be made, or that could not write every kind
// and symbol, is reported.

#include <QDialog>

#include <string>

#include "library/GraphLib.h"

class QComboBox;
class QLineEdit;
class QPushButton;

class CLibConvertDlg : public QDialog {
    Q_OBJECT
public:
    explicit CLibConvertDlg(QWidget* parent = nullptr);
    ~CLibConvertDlg() override;

    // Converts; the dialog stays open.
    void accept() override;
    // Stores the settings and closes.
    void reject() override;

    void OnSelchangeLibrary();
    // Converts the library shown in the list; true when every kind and symbol was written.
    bool Convert();

private:
    QLineEdit* Edit(int id) const;

    QComboBox* m_libraries = nullptr;
    QPushButton* m_ok = nullptr;
    CGraphLib m_library;
};
