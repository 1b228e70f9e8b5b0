// Throwaway: the least of the cut bar for the cut window to link; replaced by the real bar.
#include "output/CutBar.h"

CCutBar::CCutBar(CCutFrame*)
{
    setObjectName(QStringLiteral("189"));
}
bool CCutBar::Create()
{
    return true;
}
void CCutBar::InitControls() { }
void CCutBar::UpdateFromDevice() { }
void CCutBar::ReadPanels() { }
void CCutBar::OnGoCut() { }
void CCutBar::OnTest() { }
void CCutBar::OnReset() { }
void CCutBar::OnExitCut() { }
int CCutBar::CountPoints(CGroupSeg*)
{
    return 0;
}
