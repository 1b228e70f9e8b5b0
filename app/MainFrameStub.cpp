// Throwaway definitions so this branch links before the main frame lands; deleted at the merge.
#include "app/MainFrame.h"

CMDIMainFrame::CMDIMainFrame(QWidget* parent)
    : QMainWindow(parent)
{
}
CMDIMainFrame::~CMDIMainFrame() = default;
