#pragma once
// Dialog and control identifiers of the page layout and path setting dialogs. The numbers are
// fixed: tests and scripts find each control by its identifier (its object name).

// Buttons every dialog shares.
constexpr int IDC_DIALOG_OK = 1;
constexpr int IDC_DIALOG_CANCEL = 2;

// Page Layout Setting
constexpr int IDD_PAGE_LAYOUT = 179;
constexpr int IDC_PAGE_TYPES = 1233; // the page types of [PAGE] of "QUORVINX.INI"
constexpr int IDC_PAGE_WIDTH = 1144;
constexpr int IDC_PAGE_HEIGHT = 1145;
constexpr int IDC_PAGE_PALETTE_TYPE = 1237; // the palettes' names
constexpr int IDC_PAGE_BACK_COLOR = 1240; // the colours of the chosen palette
constexpr int IDC_PAGE_GRID_COLOR = 1241;
constexpr int IDC_PAGE_GRID_SIZE = 1242;

// Path Setting
constexpr int IDD_PATH_SETTING = 183;
constexpr int IDC_PATH_LIST = 1043; // the folders, the first column edited in place
