#pragma once
// Get Image: places a chosen BMP or TIF file on the page as a new Image block, and the picture
// reading the Image blocks of the drawing model use.

#include <functional>
#include <string>

// Adds the Get Image command to every design view and installs the picture reader of the
// Image blocks; call once before the first window opens.
void RegisterGetImageCommand();

// Asks for the picture file in the given folder; empty when cancelled. Tests and other open
// dialogs can take the place of the built-in one; it returns the previous asker.
using ImageFileAsker = std::function<std::string(const std::string& folder)>;
ImageFileAsker SetImageFileAsker(ImageFileAsker asker);

// The command on the view: 1 when a block was placed, -1 when cancelled or refused.
class CQUORVINXView;
int OnGetImage(CQUORVINXView& view);
