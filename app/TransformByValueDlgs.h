#pragma once
// Dialogs that change the selection of a design view by typed values: rotate by an angle, skew
// by two angles, mirror, scale to a size or ratio, and duplicate into a grid of copies. All the
// work happens in OK, as one undo step; Cancel changes nothing. Angles are degrees, lengths
// page millimetres with y growing downward.
//
// Each dialog works on the view it was made for, or on the active design view when made for
// none.

#include <QDialog>
#include <QString>
#include <cstdint>
#include <string>
#include <vector>

#include "model/Geometry.h"

class CQUORVINXView;
class CSegArray;
class QCheckBox;
class QLabel;
class QLineEdit;

// Dialog and control identifiers (the object names tests find them by).
constexpr int IDD_ROTATE = 169;
constexpr int IDC_ROTATE_ANGLE = 1177;
constexpr int IDD_SKEW = 170;
constexpr int IDC_SKEW_X_ANGLE = 1178;
constexpr int IDC_SKEW_Y_ANGLE = 1179;
constexpr int IDD_MIRROR = 171;
constexpr int IDC_MIRROR_HORZ = 1180;
constexpr int IDC_MIRROR_VERT = 1181;
constexpr int IDD_SCALE = 172;
constexpr int IDC_SCALE_WIDTH = 1185;
constexpr int IDC_SCALE_HEIGHT = 1186;
constexpr int IDC_SCALE_PROPORTION = 1038;
constexpr int IDC_SCALE_RATIO = 1039;
constexpr int IDC_SCALE_UNIT = 1184;
constexpr int IDD_MULTI_DUPLICATE = 173;
constexpr int IDC_DUP_WIDTH = 1144;
constexpr int IDC_DUP_HEIGHT = 1145;
constexpr int IDC_DUP_COLUMNS = 1189;
constexpr int IDC_DUP_ROWS = 1190;
constexpr int IDC_DUP_XGAPS = 1191;
constexpr int IDC_DUP_YGAPS = 1192;
constexpr int IDC_DUP_FILL_PAGE = 1193;
constexpr int IDC_DUP_XGAPS_LABEL = 1194;
constexpr int IDC_DUP_YGAPS_LABEL = 1195;

// ---- Helpers the arranging dialogs share ----

// The leading number of at most maxChars characters of the edit (blanks and a '+' before it
// allowed) in any locale; 0 when the text starts with no finite number.
double EditNumber(const QLineEdit* edit, int maxChars = 20);
// The leading whole number of the edit, saturated to the int range; 0 when there is none.
int EditWholeNumber(const QLineEdit* edit);

// A grid may hold at most this many cells: each copy is a whole set of blocks, and a typo of a
// few digits must not fill memory for minutes.
constexpr long long kMaxGridCells = 10000;
// True, after telling the user, when a grid of columns by rows (both at least 1) has more
// cells than the bound.
bool RefuseGridSize(long long columns, long long rows);

// The records of the selected blocks of the list as one block-list buffer; empty when no
// selected block writes a record. Copies are made from it instead of the clipboard, which
// keeps what the user put there.
std::vector<uint8_t> SelectedRecords(const CSegArray& segs);
// Appends a copy of the buffer's blocks, each moved by dx, dy, to the view's document with an
// add record each while the view records; the number of blocks added.
int AddCopies(CQUORVINXView& view, const std::vector<uint8_t>& records, float dx, float dy);

// The view the dialog works on: the given one, else the active design view.
CQUORVINXView* TargetView(CQUORVINXView* view);

// ---- The dialogs ----

class CRotateDlg : public QDialog {
    Q_OBJECT
public:
    explicit CRotateDlg(CQUORVINXView* view = nullptr, QWidget* parent = nullptr);
    int DoModal();
    void OnInitDialog();
    void OnOK();

private:
    CQUORVINXView* m_view;
    QLineEdit* m_pAngle = nullptr;
};

class CSkewDlg : public QDialog {
    Q_OBJECT
public:
    explicit CSkewDlg(CQUORVINXView* view = nullptr, QWidget* parent = nullptr);
    int DoModal();
    void OnInitDialog();
    void OnOK();

private:
    CQUORVINXView* m_view;
    QLineEdit* m_pXAngle = nullptr;
    QLineEdit* m_pYAngle = nullptr;
};

class CMirrorDlg : public QDialog {
    Q_OBJECT
public:
    explicit CMirrorDlg(CQUORVINXView* view = nullptr, QWidget* parent = nullptr);
    int DoModal();
    void OnOK();

private:
    CQUORVINXView* m_view;
    QCheckBox* m_pHorz = nullptr;
    QCheckBox* m_pVert = nullptr;
};

// The new width and height of the selection, or a ratio; with "Proportion" each size follows
// the other. The top-left corner stays.
class CScaleDlg : public QDialog {
    Q_OBJECT
public:
    explicit CScaleDlg(CQUORVINXView* view = nullptr, QWidget* parent = nullptr);
    int DoModal();
    void OnInitDialog();
    void OnUpdateWidth();
    void OnUpdateHeight();
    void OnUpdateRatio();
    void OnProportion();
    // A size that is not above 0 keeps the dialog open.
    void OnOK();

private:
    // Writes a size the dialog computed; the exact value stays behind the shown text.
    void ShowSize(QLineEdit* edit, double value, bool padded);
    // The size the edit stands for: the exact value while it shows the dialog's own text, else
    // the number typed.
    double SizeOf(const QLineEdit* edit) const;

    CQUORVINXView* m_view;
    CFloatRect m_box;
    int m_proportion = 1;
    bool m_updating = false;
    QLineEdit* m_pWidth = nullptr;
    QLineEdit* m_pHeight = nullptr;
    QLineEdit* m_pRatio = nullptr;
    QCheckBox* m_pProportion = nullptr;
    QLabel* m_pUnit = nullptr;
    QString m_widthText;
    QString m_heightText;
    double m_widthValue = 0;
    double m_heightValue = 0;
};

// Copies of the selection on a grid: gaps between the cells, or cells that fill the page with
// a margin around each copy.
class CMultiDuplicateDlg : public QDialog {
    Q_OBJECT
public:
    explicit CMultiDuplicateDlg(CQUORVINXView* view = nullptr, QWidget* parent = nullptr);
    int DoModal();
    void OnInitDialog();
    void OnFillPage();
    // Columns and rows that fit the page for the spaces shown.
    void FitToPage();
    // A grid over the bound keeps the dialog open.
    void OnOK();

private:
    CQUORVINXView* m_view;
    CFloatRect m_box;
    QLabel* m_pWidth = nullptr;
    QLabel* m_pHeight = nullptr;
    QLineEdit* m_pColumns = nullptr;
    QLineEdit* m_pRows = nullptr;
    QLineEdit* m_pXGaps = nullptr;
    QLineEdit* m_pYGaps = nullptr;
    QLabel* m_pXGapsLabel = nullptr;
    QLabel* m_pYGapsLabel = nullptr;
    QCheckBox* m_pFillPage = nullptr;
};
