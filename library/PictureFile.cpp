/*
 * Decides whether a picture file can be placed in a document, and gives either its size in pixels
 * or a text saying why not. CheckPictureFile tests the path's length first, then the kind told by
 * the extension, then what the matching reader's CheckFile says, and last the pixel size. The
 * first test that fails writes its text into the result and ends the run. No state is kept between
 * calls.
 */
#include "library/PictureFile.h"

#include <algorithm>
#include <cctype>

#include "library/ImageReaders.h"
#include "model/ImageSeg.h"

namespace {

std::string UpperExtension(std::string_view path)
{
    // Only the part after the last slash is searched, so a dot in a folder name does not count:
    // "/a.bmp/page" gives an empty extension, "/a/page.old.Tif" gives ".TIF".
    const size_t slash = path.find_last_of('/');
    const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    const size_t dot = name.find_last_of('.');
    std::string extension(dot == std::string_view::npos ? std::string_view() : name.substr(dot));
    // std::toupper is undefined for negative values, which the bytes of a non-ASCII name have
    // where char is signed; hence the unsigned char parameter.
    std::transform(extension.begin(), extension.end(), extension.begin(),
        [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return extension;
}

std::string Named(const std::string& reason, const std::string& path)
{
    // Some reader texts name the file already.
    if (reason.find(path) != std::string::npos)
        return reason;
    return reason + "\nFile: " + path;
}

} // namespace

int GetPictureKind(std::string_view path)
{
    const std::string extension = UpperExtension(path);
    if (extension == ".TIF" || extension == ".TIFF")
        return 7;
    if (extension == ".BMP")
        return 8;
    return 0;
}

std::string PicturePathRefusal(const std::string& path)
{
    if (path.size() <= kImagePathMax)
        return {};
    return "The path of this picture is " + std::to_string(path.size())
        + " bytes long; a document keeps at most " + std::to_string(kImagePathMax)
        + " bytes of a picture's path, and would lose the picture when it is opened again.\n"
          "Copy or move the picture to a folder with a shorter path (or give it a shorter name), "
          "then choose it there.\nFile: "
        + path;
}

std::string PicturePathNote(const std::string& path)
{
    const std::string limit
        = "A document keeps at most " + std::to_string(kImagePathMax) + " bytes of a picture's path";
    if (path.empty())
        return limit + ".";
    if (path.size() > kImagePathMax)
        return limit + ": this one has " + std::to_string(path.size())
            + ", too long. Use a folder with a shorter path.";
    return limit + "; this one has " + std::to_string(path.size()) + ".";
}

bool CheckPictureFile(const std::string& path, PictureCheck& check)
{
    // Clearing the result first lets a caller reuse one struct: a refused file leaves width and
    // height at 0, not at the last picture's size.
    check = PictureCheck {};
    check.refusal = PicturePathRefusal(path);
    if (!check.refusal.empty())
        return false;
    const int kind = GetPictureKind(path);
    ImageInfo info {};
    if (kind == 7) {
        CTifReader reader(path);
        if (!reader.CheckFile(nullptr)) {
            check.refusal = Named(reader.LastError(), path);
            return false;
        }
        reader.GetImageInfo(info);
    } else if (kind == 8) {
        CBmpReader reader(path);
        if (!reader.CheckFile(nullptr)) {
            check.refusal = Named(reader.LastError(), path);
            return false;
        }
        reader.GetImageInfo(info);
    } else {
        check.refusal = Named("This kind of file is not read as a picture: the program reads BMP files "
                              "(.bmp) and TIF files (.tif, .tiff).",
            path);
        return false;
    }
    // info starts zeroed, so a size that the reader left unset is refused here as well.
    if (info.width == 0 || info.height == 0) {
        check.refusal = Named("The picture has no pixels.", path);
        return false;
    }
    check.width = info.width;
    check.height = info.height;
    return true;
}
