#pragma once
// The window that asked for a read tells the user what the readers noted, one message box a
// failure, in the order they were met.

#include "model/ReadFailures.h"
#include "platform/MessageBox.h"

inline void ShowReadFailures(const CReadFailureCollector& collector)
{
    for (const ReadFailure& failure : collector.Failures())
        ShowMessageBox(failure.caption, failure.text, MB_ICON_NONE, MB_BUTTONS_OK);
}
