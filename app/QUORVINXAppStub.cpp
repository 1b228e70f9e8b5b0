// Throwaway definition so this branch links before the application lands; deleted at the merge.
#include "app/QUORVINXApp.h"

void CQUORVINXApp::InitSystem(unsigned, CSplashDlg*) { }
