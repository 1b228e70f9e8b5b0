#pragma once
// The tab bar along the left of the cut window: two tabs shown by images, the cut options and
// the plot control, each a page inside the tab control.

#include <QPixmap>
#include <QWidget>

class CCutFrame;
class CCutOptionPage;
class CPlotControlPage;
class QTabWidget;

class CCutTabBar : public QWidget {
    Q_OBJECT
public:
    enum { IDD = 193, IDC_TABS = 1079 };

    explicit CCutTabBar(CCutFrame* frame);
    // Builds the tab control with its two image tabs and both pages, the option page shown.
    bool Create();

    CCutOptionPage* GetOptionPage() const { return m_optionPage; }
    CPlotControlPage* GetPlotControlPage() const { return m_plotPage; }
    QTabWidget* Tabs() const { return m_tabs; }

    // The tab images: 0 the options, 1 the plot control.
    static QPixmap TabImage(int index);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    CCutFrame* m_frame;
    QTabWidget* m_tabs = nullptr;
    CCutOptionPage* m_optionPage = nullptr;
    CPlotControlPage* m_plotPage = nullptr;
};
