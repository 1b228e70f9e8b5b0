/*
 * Builds a per-user fcitx5 registration: the description is renamed in memory, any description
 * already at the destination is read into the returned record, and only then is the new one
 * written. RemoveInputMethod works from that record alone, so the caller must keep it until the
 * installation is settled. The table is copied separately and is not part of the record, so
 * undoing a registration leaves the table as it is.
 */
#include "installer/InputMethodSetup.h"

#include <filesystem>
#include <system_error>

#include "platform/FileStream.h"

namespace {

std::string StripLineEnd(const std::string& line)
{
    // Splitting at '\n' leaves the '\r' of a CRLF ending, and "[InputMethod]\r" would match
    // neither header test.
    if (!line.empty() && line.back() == '\r')
        return line.substr(0, line.size() - 1);
    return line;
}

bool IsSectionHeader(const std::string& line)
{
    return line.size() >= 2 && line.front() == '[' && line.back() == ']';
}

// The description with its name set to the layout text; empty when it has no [InputMethod]
// section, so is no input-method description.
std::string NamedDescription(const std::vector<uint8_t>& bytes, const std::string& layoutText)
{
    std::string text(bytes.begin(), bytes.end());
    std::string out;
    bool found = false;
    bool inSection = false;
    bool named = false;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        // With "[InputMethod]\nName=A", end is 13 and next 14; the second line has no '\n', so
        // next becomes 20, the text's size, and the loop ends.
        size_t next = end == std::string::npos ? text.size() : end + 1;
        std::string line
            = StripLineEnd(text.substr(start, (end == std::string::npos ? text.size() : end) - start));
        start = next;
        if (IsSectionHeader(line)) {
            // A section that ends without a name gets one before the next header, because a line
            // added later would belong to that other section.
            if (inSection && !named) {
                out += "Name=" + layoutText + "\n";
                named = true;
            }
            inSection = line == "[InputMethod]";
            found = found || inSection;
        } else if (inSection && line.rfind("Name=", 0) == 0) {
            // A key such as Name[ko]= does not match the prefix and is copied unchanged.
            out += "Name=" + layoutText + "\n";
            named = true;
            continue;
        }
        out += line + "\n";
    }
    if (inSection && !named)
        out += "Name=" + layoutText + "\n";
    return found ? out : std::string();
}

// A folder opens like a file but has no length to read.
bool IsFile(const std::string& path)
{
    // The error_code overload makes a missing or inaccessible path give false instead of throwing.
    std::error_code error;
    return std::filesystem::is_regular_file(path, error);
}

bool MakeFolderOf(const std::string& path)
{
    std::error_code error;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), error);
    return !error;
}

} // namespace

std::string RegisteredDescriptionPath(const std::string& dataFolder)
{
    return dataFolder + "fcitx5/inputmethod/zelvo.conf";
}

std::string InstalledTablePath(const std::string& dataFolder)
{
    return dataFolder + "fcitx5/table/zelvo.mb";
}

InputMethodRegistration InstallInputMethod(
    const std::string& descriptionFile, const std::string& layoutText, const std::string& dataFolder)
{
    InputMethodRegistration registration;
    std::vector<uint8_t> bytes;
    if (!IsFile(descriptionFile) || !ReadWholeFile(descriptionFile, bytes))
        return registration;
    const std::string description = NamedDescription(bytes, layoutText);
    if (description.empty())
        return registration;
    registration.path = RegisteredDescriptionPath(dataFolder);
    std::error_code error;
    registration.replaced = std::filesystem::is_regular_file(registration.path, error);
    // The old bytes must be in hand before the write below destroys them, so a failed backup stops
    // here with installed still false.
    if (registration.replaced && !ReadWholeFile(registration.path, registration.previous))
        return registration;
    if (!MakeFolderOf(registration.path))
        return registration;
    registration.installed
        = WriteWholeFileAtomically(registration.path, description.data(), description.size());
    return registration;
}

bool RemoveInputMethod(const InputMethodRegistration& registration)
{
    // A failed attempt can have replaced set and previous incomplete, so installed is tested
    // first; writing previous back then could damage an untouched description.
    if (!registration.installed)
        return true;
    if (registration.replaced)
        return WriteWholeFileAtomically(
            registration.path, registration.previous.data(), registration.previous.size());
    // A description that is already gone sets no error and counts as removed.
    std::error_code error;
    std::filesystem::remove(registration.path, error);
    return !error;
}

bool CopyTableFile(const std::string& source, const std::string& target)
{
    DiskFile in;
    if (!IsFile(source) || !in.Open(source, DiskFile::ReadOnly) || !MakeFolderOf(target))
        return false;
    AtomicFileWriter out;
    if (!out.Open(target))
        return false;
    char buffer[65536];
    for (;;) {
        size_t count = in.Read(buffer, sizeof buffer);
        if (count == 0)
            break;
        if (!out.Write(buffer, count))
            break;
    }
    // A count of 0 ends the loop on a read failure as well as at the end of the file; without this
    // test a truncated table could be committed.
    if (in.Failed() || out.Failed()) {
        out.Abandon();
        return false;
    }
    return out.Commit();
}
