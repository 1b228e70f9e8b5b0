#pragma once
// The toolbars' button lists by resource id. ID_SEPARATOR (65535) stands for a separator; in the
// tools bar's two-column sets it keeps the pairs of a row together.

#include <span>

// The buttons of a toolbar, empty for an unknown id.
std::span<const int> ToolbarButtons(int toolbarId);
