#pragma once
// Placeholder for the branch that brings the cut window's tab bar (declared interface only).

#include <QWidget>

class CCutOptionPage;
class CPlotControlPage;

class CCutTabBar : public QWidget {
public:
    CCutOptionPage* GetOptionPage() const;
    CPlotControlPage* GetPlotControlPage() const;
};
