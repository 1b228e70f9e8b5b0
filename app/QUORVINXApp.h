#pragma once
// The application: start-up, the system state it loads and the exit.

#include "platform/CommandRouter.h"

class CQUORVINXApp : public CCmdTarget {
public:
    static void InitSystem(unsigned flags, class CSplashDlg* dialog = nullptr);
};
