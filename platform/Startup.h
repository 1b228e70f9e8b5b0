#pragma once
// Process-wide settings made once at program start.

// Numbers in settings, device streams and EPS text always use a decimal point: Qt adopts the
// user's locale, so LC_NUMERIC is put back to "C" after the application object exists.
void FixNumericLocale();
