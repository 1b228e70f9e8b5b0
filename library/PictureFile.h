#pragma once
// The checks a picture file passes before it becomes an Image block (Get Image, import): a
// path that a document can keep, a kind the picture readers read, and a picture they can show.
// A refusal names the file and the reason, so the user knows what to change.

#include <cstdint>
#include <string>
#include <string_view>

// The reader a picture file's name asks for: 7 TIF (".TIF" and ".TIFF"), 8 BMP (".BMP"), 0 any
// other name. Letter case does not count.
int GetPictureKind(std::string_view path);

// The refusal of a path longer than an Image block keeps, saying the limit and what to do;
// empty when the path fits.
std::string PicturePathRefusal(const std::string& path);

// The note an open dialog for pictures shows: the limit, and how long the path of the folder
// or file at hand already is.
std::string PicturePathNote(const std::string& path);

struct PictureCheck {
    uint32_t width = 0;
    uint32_t height = 0;
    // Why the file is refused, naming it; empty when it passed.
    std::string refusal;
};

// True when the picture can be placed: its path fits, its kind is read and its reader takes it.
bool CheckPictureFile(const std::string& path, PictureCheck& check);
