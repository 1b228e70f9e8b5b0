#pragma once
// The cut dialogs that split the selection with a figure of alternating pieces: parallel strips,
// radiating wedges or concentric rings. Each run builds two figures (the pieces and the gaps
// between them) and cuts the selection with both in one undo step. The figure generators are
// here too: the design view's figure tools use them as well.

#include <QDialog>
#include <memory>
#include <string>

#include "model/Seg.h"

class CGlyphSeg;
class CQUORVINXView;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QRadioButton;

// Dialog and control identifiers (the object names tests find them by).
constexpr int IDD_PARALLEL_CUT = 265;
constexpr int IDD_RADIATION_CUT = 274;
constexpr int IDD_CIRCLE_CUT = 276;
constexpr int IDC_CUT_BISECTRIX = 1167;
constexpr int IDC_CUT_COPIES = 1168;
constexpr int IDC_CUT_COPIES_SPIN = 1055;
constexpr int IDC_CUT_ANGLE = 1177;
constexpr int IDC_CUT_WIDTHS = 1156;
constexpr int IDC_CUT_NO_CUT = 1192;
constexpr int IDC_CUT_LEFT_TOP = 1179;
constexpr int IDC_CUT_RIGHT_BOTTOM = 1180;
constexpr int IDC_CUT_BOX_WIDTH = 1144;
constexpr int IDC_CUT_BOX_HEIGHT = 1145;
constexpr int IDC_CUT_TOTAL_LENGTH = 1185;
constexpr int IDC_CUT_PARTS = 1228;
constexpr int IDC_CUT_GAPS = 1229;
constexpr int IDC_CUT_ORIGIN = 1222;
constexpr int IDC_CUT_START_ANGLE = 1278;
constexpr int IDC_CUT_END_ANGLE = 1279;
constexpr int IDC_CUT_WEDGE_ANGLES = 1225;
constexpr int IDC_CUT_THROW_BACK = 1223;
constexpr int IDC_CUT_KEEP = 1171;

// Flags of the figure generators: the other set of pieces (the gaps of the plain figure), and
// for the wedges, counting from the start angle.
constexpr int CUT_FIGURE_GAPS = 0x100;
constexpr int CUT_FIGURE_FROM_START = 0x400;

// Strips at the angle (degrees) over the box, of equal width (n of them across the box) or of
// the widths of a position list, laid from the origin's line; null when none can be laid.
std::unique_ptr<CGlyphSeg> MakeParallelCutLines(
    const CFloatRect& box, double angle, int n, float ox, float oy, int flags);
std::unique_ptr<CGlyphSeg> MakeParallelCutLinesFromList(
    const CFloatRect& box, double angle, float ox, float oy, const std::string& widths, int flags);
// Pie wedges about (cx, cy) between the angles (degrees, y up): n equal ones or the angles of a
// list.
std::unique_ptr<CGlyphSeg> MakeRadiationWedges(
    const CFloatRect& box, float cx, float cy, double start, double end, int n, int flags);
std::unique_ptr<CGlyphSeg> MakeRadiationWedgesFromList(const CFloatRect& box, float cx, float cy,
    double start, double end, const std::string& angles, int flags);
// Concentric rings about (cx, cy) out to the farthest corner of the box.
std::unique_ptr<CGlyphSeg> MakeCircleCutRings(const CFloatRect& box, float cx, float cy, int n, int flags);
std::unique_ptr<CGlyphSeg> MakeCircleCutRingsFromList(
    const CFloatRect& box, float cx, float cy, const std::string& widths, int flags);

// The centre of a choice of the radiation and circle dialogs (0 top-left ... 8 bottom-right, 9
// the mouse) and the directions under which the box lies seen from it; false for the mouse.
bool CutFigureCentre(const CFloatRect& box, int choice, float& cx, float& cy, double& start, double& end);

class CParallelCutDlg : public QDialog {
    Q_OBJECT
public:
    explicit CParallelCutDlg(CQUORVINXView* view, QWidget* parent = nullptr);
    int DoModal();

    void OnInitDialog();
    void OnBisectrix();
    void OnUpdateAngle();
    // The band across the selection at the typed angle: the start corner and the total length.
    void ComputeBand();
    // The figure of pass 0 or 1.
    std::unique_ptr<CGlyphSeg> BuildLines(int pass);
    void OnOK();

private:
    CQUORVINXView* m_pView;
    CFloatRect m_box;
    float m_startX = 0, m_startY = 0;
    QCheckBox* m_pBisectrix;
    QLineEdit* m_pCopies;
    QLineEdit* m_pAngle;
    QLineEdit* m_pWidths;
    QCheckBox* m_pNoCut;
    QRadioButton* m_pLeftTop;
    QRadioButton* m_pRightBottom;
    QLabel* m_pWidth;
    QLabel* m_pHeight;
    QLabel* m_pTotal;
    QWidget* m_pOk;
};

// The radiation (wedges) and circle (rings) dialogs share their controls and their run.
class CRoundCutDlg : public QDialog {
    Q_OBJECT
public:
    // radiation: the wedge dialog, else the ring dialog.
    CRoundCutDlg(CQUORVINXView* view, bool radiation, QWidget* parent = nullptr);
    int DoModal();

    void OnInitDialog();
    void OnBisectrix();
    void OnSelchangeOrigin();
    void ShowAngles();
    std::unique_ptr<CGlyphSeg> BuildFigure(int pass);
    void OnOK();

private:
    CQUORVINXView* m_pView;
    bool m_radiation;
    CFloatRect m_box;
    float m_cx = 0, m_cy = 0;
    double m_start = 0, m_end = 0;
    QCheckBox* m_pBisectrix;
    QLineEdit* m_pParts;
    QComboBox* m_pOrigin;
    QLineEdit* m_pStart = nullptr;
    QLineEdit* m_pEnd = nullptr;
    QLineEdit* m_pList;
    QCheckBox* m_pThrowBack = nullptr;
    QCheckBox* m_pKeep = nullptr;
    QCheckBox* m_pNoCut;
    QLabel* m_pWidth;
    QLabel* m_pHeight;
    QWidget* m_pOk;
};
