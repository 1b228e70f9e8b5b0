// Throwaway definitions so this branch links before the main frame lands.
#include "app/MainFrame.h"

CMDIMainFrame::CMDIMainFrame(QWidget* parent)
    : QMainWindow(parent)
{
}
CMDIMainFrame::~CMDIMainFrame() = default;
