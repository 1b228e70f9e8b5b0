/*
 * Works out the per-user folders from environment variables, read again on every call, and fills
 * the program's folder with the default files it lacks. The folder functions return strings ending
 * in a slash, so a file name can be appended directly. SeedProgramFolder walks the tree of
 * defaults and hands its regular files to SeedFile one at a time.
 */
#include "platform/ProgramFolder.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "platform/IniDocument.h"

namespace {

std::string WithSlash(std::string s)
{
    if (s.empty() || s.back() != '/')
        s += '/';
    return s;
}

std::string EnvOr(const char* name, const std::string& fallback)
{
    // A variable that is set but empty counts as unset; otherwise WithSlash would turn it into the
    // root folder.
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
    // The answer comes from this check and not from the creation step, which also reports false
    // for a folder that already existed.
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
    // A failure is not reported here and the path is returned anyway, so SeedProgramFolder checks
    // the folder itself.
    MakeFolders(folder);
    return folder;
}

std::string ProgramParentFolder()
{
    std::string folder = ProgramFolder();
    // Drop the trailing slash, then everything after the previous one.
    folder.pop_back();
    // "/home/u/share/quorvinx/" gives "/home/u/share/", and a folder directly under the root gives
    // "/".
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

bool SeedFile(const std::string& source, const std::string& target, std::string& error)
{
    namespace fs = std::filesystem;
    error.clear();
    std::error_code ec;
    const fs::path path(target);
    // This looks at a symbolic link itself, so even a dangling link counts as present and is left
    // alone.
    if (fs::symlink_status(path, ec).type() != fs::file_type::not_found)
        return true;
    // The readers take a name that differs only in case for the file meant, so such a file is
    // the user's too.
    fs::directory_iterator it(path.parent_path(), ec), end;
    for (; !ec && it != end; it.increment(ec)) {
        if (IniDocument::NamesEqual(it->path().filename().string(), path.filename().string()))
            return true;
    }
    // A parent folder that does not exist yet ends the search with an error, which is no failure:
    // it is created next.
    ec.clear();
    // Copied under a temporary name and renamed, so an interrupted start never leaves a half
    // file that later starts would take for the user's own.
    const fs::path temporary = target + ".seeding";
    fs::create_directories(path.parent_path(), ec);
    // Each step runs only while ec is clear, so the first failure is the one reported. Overwriting
    // lets a leftover temporary file be replaced.
    if (!ec)
        fs::copy_file(source, temporary, fs::copy_options::overwrite_existing, ec);
    // An installed default may be read-only; the user's copy must stay writable.
    if (!ec)
        fs::permissions(temporary, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::add, ec);
    if (!ec)
        fs::rename(temporary, path, ec);
    if (ec) {
        // Clean-up has its own error code, so it cannot overwrite the reason used in the message.
        std::error_code ignored;
        fs::remove(temporary, ignored);
        error = "The default file " + target + " cannot be created: " + ec.message() + ".";
        return false;
    }
    return true;
}

bool SeedProgramFolder(const std::string& defaultsFolder, std::string& error)
{
    namespace fs = std::filesystem;
    error.clear();
    std::error_code ec;
    const fs::path source(defaultsFolder);
    if (!fs::is_directory(source, ec)) {
        error = "The program's default files are missing: " + defaultsFolder + " is not a folder.";
        return false;
    }
    const std::string folder = ProgramFolder();
    if (!fs::is_directory(folder, ec)) {
        error = "The program's folder " + folder + " cannot be created.";
        return false;
    }

    fs::recursive_directory_iterator it(source, ec), end;
    for (; !ec && it != end; it.increment(ec)) {
        // Kept apart from ec, which controls the loop: an entry whose type cannot be read is
        // skipped without ending the walk.
        std::error_code fileError;
        if (!it->is_regular_file(fileError))
            continue;
        const fs::path target = fs::path(folder) / it->path().lexically_relative(source);
        std::string fileMessage;
        // SeedFile must stand first in the condition: with the operands swapped, the first error
        // would stop the remaining files from being copied. Only the first message is kept.
        if (!SeedFile(it->path().string(), target.string(), fileMessage) && error.empty())
            error = fileMessage;
    }
    if (ec && error.empty())
        error = "The program's default files in " + defaultsFolder + " cannot be read: " + ec.message() + ".";
    return error.empty();
}
