#pragma once
// Placeholder for the branch that brings the cut window's pages (declared interface only).

#include <QWidget>

class CCutInfo;
class CCutterDevice;

class CCutOptionPage : public QWidget {
public:
    void StoreChecks(CCutInfo& options);
    void EnablePlotdesk(bool enable);
};

class CPlotControlPage : public QWidget {
public:
    void ReadPanel(CCutterDevice* driver, CCutInfo* options);
    void ShowDevice(const CCutterDevice& driver);
};
