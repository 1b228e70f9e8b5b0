// Throwaway definitions of the cut frame's parts that land on another branch, so that this one
// links and its tests run.
#include <QVariant>

#include "output/CutBar.h"
#include "output/CutFrame.h"
#include "output/CutPages.h"
#include "output/CutTabBar.h"

CCutBar* CCutFrame::GetCutBar() const
{
    return findChild<CCutBar*>();
}
// The pages are not here yet.
CCutTabBar* CCutFrame::GetTabBar() const
{
    return nullptr;
}
void CCutFrame::BeginModalState()
{
    setProperty("qvxModalState", true);
}
void CCutFrame::EndModalState()
{
    setProperty("qvxModalState", false);
}
bool CCutFrame::IsInModalState() const
{
    return property("qvxModalState").toBool();
}

CCutOptionPage* CCutTabBar::GetOptionPage() const
{
    return nullptr;
}
CPlotControlPage* CCutTabBar::GetPlotControlPage() const
{
    return nullptr;
}
void CCutOptionPage::StoreChecks(CCutInfo&) { }
void CCutOptionPage::EnablePlotdesk(bool) { }
void CPlotControlPage::ReadPanel(CCutterDevice*, CCutInfo*) { }
void CPlotControlPage::ShowDevice(const CCutterDevice&) { }
