#include "platform/ProgramFolder.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace {

std::string WithSlash(std::string s)
{
    if (s.empty() || s.back() != '/')
        s += '/';
    return s;
}

std::string EnvOr(const char* name, const std::string& fallback)
{
    const char* v = std::getenv(name);
    return (v && *v) ? std::string(v) : fallback;
}

std::string HomeFolder()
{
    return EnvOr("HOME", "/tmp");
}

} // namespace

bool MakeFolders(const std::string& path)
{
    std::error_code ec;
    std::filesystem::create_directories(path, ec);
    return std::filesystem::is_directory(path, ec);
}

std::string ProgramFolder()
{
    std::string folder;
    if (const char* home = std::getenv("QUORVINX_HOME"); home && *home)
        folder = home;
    else
        folder = EnvOr("XDG_DATA_HOME", HomeFolder() + "/.local/share") + "/quorvinx";
    folder = WithSlash(folder);
    MakeFolders(folder);
    return folder;
}

std::string ProgramParentFolder()
{
    std::string folder = ProgramFolder();
    // Drop the trailing slash, then everything after the previous one.
    folder.pop_back();
    size_t slash = folder.rfind('/');
    if (slash == std::string::npos || slash == 0)
        return "/";
    return folder.substr(0, slash + 1);
}

std::string ConfigFolder()
{
    return WithSlash(EnvOr("XDG_CONFIG_HOME", HomeFolder() + "/.config"));
}

std::string TempFolder()
{
    return WithSlash(EnvOr("TMPDIR", "/tmp"));
}
