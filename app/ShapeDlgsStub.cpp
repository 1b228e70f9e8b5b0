// Throwaway definitions so that the drawing tools link before the shape dialogs land.
#include "app/ShapeDlgs.h"

#include "platform/DialogRunner.h"

CRectangleDlg::CRectangleDlg(QWidget* parent)
    : QDialog(parent)
{
    setObjectName("RectangleDlg");
}
int CRectangleDlg::DoModal()
{
    return RunModalDialog(*this);
}

CCircleDlg::CCircleDlg(QWidget* parent)
    : QDialog(parent)
{
    setObjectName("CircleDlg");
}
int CCircleDlg::DoModal()
{
    return RunModalDialog(*this);
}
