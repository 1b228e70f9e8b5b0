#pragma once
// Process-wide settings made once at program start.

// Numbers in settings, device streams and EPS text always use a decimal point: Qt adopts the
// user's locale, so LC_NUMERIC is put back to "C" after the application object exists.
void FixNumericLocale();

// A port or pipe whose reader went away makes a write fail with an error the job reports,
// instead of ending the program with SIGPIPE.
void IgnoreBrokenPipes();

// A write past the file-size limit (ulimit -f) fails with EFBIG, which a save reports, instead of
// ending the program with SIGXFSZ and losing the unsaved work.
void IgnoreFileSizeLimitSignal();
