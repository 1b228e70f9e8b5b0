#pragma once
// The cut bar along the top of the cut window: cutter, port, speed, force, paper size and the
// Test, Reset, Cut and Exit actions.

#include <QWidget>

class CCutFrame;
class CGroupSeg;

class CCutBar : public QWidget {
    Q_OBJECT
public:
    explicit CCutBar(CCutFrame* frame);
    // Builds the controls, then InitControls; false when the bar could not be made.
    bool Create();
    void InitControls();
    void UpdateFromDevice();
    void ReadPanels();
    void OnGoCut();
    void OnTest();
    void OnReset();
    void OnExitCut();
    static int CountPoints(CGroupSeg* group);
};
