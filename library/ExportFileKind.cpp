#include "library/ExportFileKind.h"

#include <string>

int GetFileKind(std::string_view path)
{
    // The extension is taken from the file-name part only, so a dot in a folder name is no
    // extension.
    const size_t slash = path.find_last_of('/');
    const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    const size_t dot = name.find_last_of('.');
    std::string ext;
    if (dot != std::string_view::npos) {
        for (char c : name.substr(dot))
            ext += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
    }
    if (ext == ".QVX")
        return 0;
    if (ext == ".QVW")
        return 1;
    if (ext.empty() || ext == "." || ext == ".TXT")
        return 2;
    if (ext == ".PLT")
        return 3;
    if (ext == ".EPS" || ext == ".AI")
        return 4;
    if (ext == ".CUT")
        return 5;
    if (ext == ".DXF")
        return 6;
    if (ext == ".TIF")
        return 7;
    if (ext == ".BMP")
        return 8;
    if (ext == ".QV5")
        return 9;
    return 1;
}
