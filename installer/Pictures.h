#pragma once
// Tesmir's pictures, drawn here rather than kept as image files: the title (the input method's
// name and version) and the maker's name, black on white, and the window's icon.

#include "platform/Bitmap.h"

constexpr int kTitlePictureWidth = 438;
constexpr int kTitlePictureHeight = 69;
constexpr int kMakerPictureWidth = 335;
constexpr int kMakerPictureHeight = 34;

Bitmap MakeTitlePicture();
Bitmap MakeMakerPicture();
// The icon at size × size pixels (32 and 16).
Bitmap MakeIconPicture(int size);
