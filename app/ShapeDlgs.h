#pragma once
// The shape dialogs of the design view: the regular-polygon settings with a live preview, and
// the dialogs that build a table, frames around the selection, concentric rectangles, and
// concentric ellipses, arcs, pies or chords. Every shape one run builds is one Glyph block
// holding all its closed subpaths, added to the active view's document as one undo step.
// Positions are page millimetres; tool-made shapes sit at the press point of the last tool drag.

#include <QDialog>
#include <string>

class CGlyphSeg;
class DeviceContext;
class QCheckBox;
class QFrame;
class QLineEdit;
class QRadioButton;

// Dialog and control identifiers (the object names tests and scripts find them by).
constexpr int IDD_RIGHT_POLYGON = 165;
constexpr int IDC_POLYGON_COUNT = 1153;
constexpr int IDC_POLYGON_SPIN = 1154;
constexpr int IDC_POLYGON_PREVIEW = 1158;
constexpr int IDC_POLYGON_WIDTH = 1159;
constexpr int IDC_POLYGON_SHARP = 1160;

constexpr int IDD_TABLE = 166;
constexpr int IDC_TABLE_LINE_WIDTH = 1161; // the border between frame and cells
constexpr int IDC_TABLE_GAP = 1162; // the gap between neighbouring cells
constexpr int IDC_SHAPE_WIDTHS = 1144; // table columns, rectangle widths
constexpr int IDC_SHAPE_HEIGHTS = 1145; // table rows, rectangle heights

constexpr int IDD_ADD_OUTRECT = 167;
constexpr int IDC_OUTRECT_HEIGHT = 1164;
constexpr int IDC_OUTRECT_WIDTH = 1165;
constexpr int IDC_OUTRECT_YSPACE = 1166;
constexpr int IDC_OUTRECT_SINGLE = 1167;
constexpr int IDC_OUTRECT_DOUBLE = 1168;
constexpr int IDC_OUTRECT_XSPACE = 1169;

constexpr int IDD_RECTANGLE = 190;

constexpr int IDD_CIRCLE = 191;
constexpr int IDC_CIRCLE_MODE_CIRCLE = 158;
constexpr int IDC_CIRCLE_MODE_ARC = 159;
constexpr int IDC_CIRCLE_MODE_PIE = 160;
constexpr int IDC_CIRCLE_MODE_CHORD = 161;
constexpr int IDC_CIRCLE_XRADIUS = 1185;
constexpr int IDC_CIRCLE_YRADIUS = 1186;
constexpr int IDC_CIRCLE_START = 1278;
constexpr int IDC_CIRCLE_END = 1279;

// The regular-polygon tool's settings: corners, ring width and the star form, with a preview.
class CRightPolygonDlg : public QDialog {
    Q_OBJECT
public:
    // Corners the preview and the up-down control accept.
    static constexpr int kMinCorners = 3;
    static constexpr int kMaxCorners = 360;

    explicit CRightPolygonDlg(QWidget* parent = nullptr);
    int DoModal();

    void OnInitDialog();
    // An up-down step from position pos by delta: the count edit takes the new value; the
    // control itself keeps its position until the edit moves it.
    void OnDeltaposSpin(int pos, int delta);
    // Writes the three settings and closes.
    void OnOK();
    // Draws the preview into a w by h area of the context: a framed white field with the
    // polygon the controls describe.
    void DrawPreview(DeviceContext& dc, int w, int h);

    // The up-down control's position.
    int SpinPosition() const { return m_spinPos; }
    // Corners of the polygon the last preview drew; 0 when it drew none.
    int PreviewCorners() const { return m_previewCorners; }

private:
    void OnChangeCount();

    QLineEdit* m_pCount = nullptr;
    QLineEdit* m_pWidth = nullptr;
    QCheckBox* m_pSharp = nullptr;
    QFrame* m_pPreview = nullptr;
    int m_spinPos = kMinCorners;
    int m_previewCorners = 0;
};

// A table of rectangular cells in an outer frame at the press point of the last tool drag.
class CTableDlg : public QDialog {
    Q_OBJECT
public:
    explicit CTableDlg(QWidget* parent = nullptr);
    int DoModal();

    void OnInitDialog();
    // Builds and adds the table; a line width or gap that is not above 0, or a column or row
    // list without a number, keeps the dialog open.
    void OnOK();

private:
    QLineEdit* m_pLineWidth = nullptr;
    QLineEdit* m_pGap = nullptr;
    QLineEdit* m_pColumns = nullptr;
    QLineEdit* m_pRows = nullptr;
};

// A single or double rectangular frame around every selected block.
class CAddOutRectDlg : public QDialog {
    Q_OBJECT
public:
    explicit CAddOutRectDlg(QWidget* parent = nullptr);
    int DoModal();

    void OnInitDialog();
    void OnOK();

private:
    QLineEdit* m_pHeight = nullptr;
    QLineEdit* m_pWidth = nullptr;
    QLineEdit* m_pXSpace = nullptr;
    QLineEdit* m_pYSpace = nullptr;
    QRadioButton* m_pSingle = nullptr;
    QRadioButton* m_pDouble = nullptr;
};

// Concentric rectangles about the press point of the last tool drag.
class CRectangleDlg : public QDialog {
    Q_OBJECT
public:
    explicit CRectangleDlg(QWidget* parent = nullptr);
    int DoModal();

    void OnInitDialog();
    void OnOK();

private:
    QLineEdit* m_pWidths = nullptr;
    QLineEdit* m_pHeights = nullptr;
};

// Concentric ellipses, arcs, pies or chords about the press point of the last tool drag.
class CCircleDlg : public QDialog {
    Q_OBJECT
public:
    explicit CCircleDlg(QWidget* parent = nullptr);
    int DoModal();

    void OnInitDialog();
    // The angles take part in every mode but the full ellipse.
    void OnModeClicked();
    void OnOK();

private:
    QRadioButton* m_pModes[4] = {};
    QLineEdit* m_pXRadius = nullptr;
    QLineEdit* m_pYRadius = nullptr;
    QLineEdit* m_pStart = nullptr;
    QLineEdit* m_pEnd = nullptr;
};

// One arc (mode 159), pie (160, closed through the centre) or chord (161, closed across the
// ends) about (cx, cy) per field of the X radius list, the Y radius list giving the vertical
// half-axes (a missing or 0 field takes the X radius); angles in radians. A new block the
// caller owns, or null when no shape came out.
CGlyphSeg* MakeArcShapes(
    float cx, float cy, const std::string& xList, const std::string& yList, float start, float end, int mode);
