#pragma once
// The two pages of the cut window's tab bar. The option page edits the switches of the cutting
// options and asks the cut view to place the job anew; the plot-control page edits the knife,
// overcut and scale of the cutter and steps the paper over a job larger than it.

#include <QPixmap>
#include <QWidget>
#include <string>
#include <vector>

class CCutFrame;
class CCutInfo;
class CCutterDevice;
class CCUTView;
class QCheckBox;
class QLineEdit;
class QListWidget;
class QPushButton;

class CCutOptionPage : public QWidget {
    Q_OBJECT
public:
    enum {
        IDD = 187,
        IDC_SAVE_PAPER = 1312,
        IDC_COLOR = 1303,
        IDC_COLOR_LIST = 1310,
        IDC_AUTO_FEED = 1304,
        IDC_TEXT_LINE = 1306,
        IDC_PAGE_RECT = 1074,
        IDC_SORT = 1075,
        IDC_PLOTDESK = 1089,
        IDC_MIRROR = 1101,
        IDC_ROTATE90 = 1100,
        IDC_ACCURACY = 1286,
        IDC_ZOOM = 1093,
    };

    // Builds the controls and shows the cutting options (OnInitDialog); the frame gets the
    // page's commands and lends its cut view.
    CCutOptionPage(CCutFrame* frame, QWidget* parent);

    void OnInitDialog();
    // The check boxes into the options.
    void StoreChecks(CCutInfo& options);
    // The cutting-manager box is only for COM and LPT ports; false also unchecks it.
    void EnablePlotdesk(bool enable);
    // The colour list: the stored colour values the job uses, as text.
    void FillColorList(const std::vector<std::string>& colors);

    void OnSavePaper();
    void OnColorCheck();
    void OnColorSelected();
    void OnTextLine();
    void OnMirror();
    void OnRotate90();
    void OnAccuracyChanged();
    void OnZoomChanged();

    QListWidget* ColorList() const { return m_colorList; }

private:
    CCUTView* View() const;
    void PostRedraw();

    CCutFrame* m_frame;
    QCheckBox* m_savePaper;
    QCheckBox* m_color;
    QListWidget* m_colorList;
    QCheckBox* m_autoFeed;
    QCheckBox* m_textLine;
    QCheckBox* m_pageRect;
    QCheckBox* m_sort;
    QCheckBox* m_plotdesk;
    QLineEdit* m_accuracy;
    QLineEdit* m_zoom;
};

class CPlotControlPage : public QWidget {
    Q_OBJECT
public:
    enum {
        IDD = 196,
        IDC_PLOT_MODE = 1420,
        IDC_KNIFE = 1421,
        IDC_CLOSE = 1240,
        IDC_SCALE_X = 1297,
        IDC_SCALE_Y = 1298,
        IDC_LAP = 1320,
        IDC_PAGE_UP = 1135,
        IDC_PAGE_LEFT = 1136,
        IDC_PAGE_RIGHT = 1134,
        IDC_PAGE_DOWN = 1137,
        IDC_PAUSE = 1095,
        IDC_PORT_SETTING = 1294,
    };

    CPlotControlPage(CCutFrame* frame, QWidget* parent);

    // The lap and Pause from the options, the rest from the global driver.
    void OnInitDialog();
    // The fields into the driver (overcut, knife offset, plot mode, scale) and the options
    // (lap, pause); null takes the global ones.
    void ReadPanel(CCutterDevice* driver, CCutInfo* options);
    // What the device allows: plot mode and knife field enabled, their texts, the overcut and
    // the scale fields.
    void ShowDevice(const CCutterDevice& driver);

    void OnKnifeChanged();
    void OnLapChanged();
    void OnPageUp();
    void OnPageLeft();
    void OnPageRight();
    void OnPageDown();
    void OnPortSetting();

    // The lap in millimetres as the field gives it; a negative or unreadable lap is refused:
    // the field shows the last good one again, which is used.
    int ReadLap();

    // The four arrow images (left, right, up, down), normal or pressed.
    static QPixmap ArrowImage(int index, bool pressed);

private:
    void Repaint();

    CCutFrame* m_frame;
    QCheckBox* m_plotMode;
    QLineEdit* m_knife;
    QLineEdit* m_close;
    QLineEdit* m_scaleX;
    QLineEdit* m_scaleY;
    QLineEdit* m_lap;
    QCheckBox* m_pause;
};
