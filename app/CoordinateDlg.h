#pragma once
// Placing the selection on the page by numbers: the coordinate dialog moves it so that a
// chosen reference point of its box lands on typed page coordinates (with one-click placements
// at the page edges and margins), and the page-align commands move it to an edge, a corner or
// the centre of the page. Each is one undo step. Page coordinates are millimetres from the
// page's top-left corner, y growing downward.

#include <QDialog>

#include "model/Geometry.h"

class CQUORVINXView;
class QComboBox;
class QLineEdit;
class QRadioButton;

constexpr int IDD_COORDINATE = 257;
constexpr int IDC_COORD_SPACE_LR = 1332;
constexpr int IDC_COORD_SPACE_TB = 1142;
constexpr int IDC_COORD_LEFT = 1131;
constexpr int IDC_COORD_HORZ_CENTER = 1132;
constexpr int IDC_COORD_RIGHT = 1133;
constexpr int IDC_COORD_TOP = 1399;
constexpr int IDC_COORD_VERT_CENTER = 1135;
constexpr int IDC_COORD_BOTTOM = 1136;
constexpr int IDC_COORD_ORIGIN = 1145;
constexpr int IDC_COORD_X = 1143;
constexpr int IDC_COORD_Y = 1144;

// Origins of the reference point, in the order of the list.
enum CoordinateOrigin {
    kOriginLeftTop,
    kOriginLeftBottom,
    kOriginCenter,
    kOriginRightTop,
    kOriginRightBottom
};

// The reference point of the box for an origin index (an unknown index counts as the top-left).
FloatPoint ReferencePoint(const CFloatRect& box, int origin);

// Moves the view's selection for one of the seven page-align commands (Shift held turns the
// four edge commands into corners); any other command does nothing.
void AlignSelectionToPage(CQUORVINXView& view, int commandId);

class CCoordinateDlg : public QDialog {
    Q_OBJECT
public:
    // The dialog works on the view, or on the active design view when given none.
    explicit CCoordinateDlg(CQUORVINXView* view = nullptr, QWidget* parent = nullptr);
    int DoModal();

    void OnInitDialog();
    void OnOK();
    // Placement buttons: each fills X or Y for the current origin; nothing moves until OK.
    void OnLeft();
    void OnHorzCenter();
    void OnRight();
    void OnTop();
    void OnVertCenter();
    void OnBottom();
    // Another origin: the numbers describe the new reference point of the same box.
    void OnSelchangeOrigin();
    void OnChangeSpaceLR();
    void OnChangeSpaceTB();

    FloatPoint GetPoint() const;
    void SetPoint(const FloatPoint& point);

private:
    // X for the index's horizontal position, given where the box's left edge is to go.
    void SetXForLeft(float left);
    void SetYForTop(float top);

    CQUORVINXView* m_view;
    CFloatRect m_box;
    float m_pageWidth = 0;
    float m_pageHeight = 0;
    int m_origin = kOriginLeftTop;
    float m_marginLR = 0;
    float m_marginTB = 0;
    QLineEdit* m_pSpaceLR = nullptr;
    QLineEdit* m_pSpaceTB = nullptr;
    QComboBox* m_pOrigin = nullptr;
    QLineEdit* m_pX = nullptr;
    QLineEdit* m_pY = nullptr;
};
