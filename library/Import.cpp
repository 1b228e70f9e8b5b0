#include "library/Import.h"

#include <QDir>
#include <QGuiApplication>

#include <filesystem>
#include <fstream>

#include "app/DocReader.h"
#include "library/ExportFileKind.h"
#include "library/ImportDlg.h"
#include "library/ImportDll.h"
#include "library/PictureFile.h"
#include "model/SegArray.h"
#include "platform/Profile.h"

namespace {

std::string& LibraryName()
{
    static std::string name = "Import.dll";
    return name;
}

const char kBuiltInFilters[]
    = "Durven 6.x For95/98 (*.QVX)|*.QVX|Durven5.6x For95 (*.QVW)|*.QVW|TextFiles(*.TXT)|*.Txt|";

// The folder the dialog opens in: the remembered one while it exists, else the home folder.
std::string DialogFolder()
{
    std::string folder = g_Profile.GetString("SystemParam", "FilePath");
    std::error_code ec;
    if (folder.empty() || !std::filesystem::is_directory(folder, ec))
        folder = QDir::homePath().toStdString();
    return folder;
}

// A document's blocks go in whole or not at all: a damaged file leaves the open document as it
// was. The reader's code is told, not swallowed, unless the reader has already spoken.
void ReadImportDocument(const std::string& path, int kind, ImportResult& result)
{
    int code = kDocReadOk;
    bool spoken = false;
    if (kind == 0) {
        CQvxReader reader;
        code = reader.Read(path);
        result.blocks = reader.TakeBlocks();
        result.text = reader.TakeText();
    } else {
        CQvwReader reader;
        code = reader.Read(result.blocks, path);
        spoken = reader.MessageShown();
    }
    if (code == kDocReadOk && result.blocks) {
        SegBufferStatus status;
        const MovableMemory& blocks = *result.blocks;
        CSegArray::ReadFromMemory(blocks.Data(), blocks.Size(), &status, true);
        if (!status.complete)
            code = kind == 0 ? -1 : kDocReadBadData;
    }
    if (code == kDocReadOk)
        return;
    result.blocks.reset();
    result.text.reset();
    if (!spoken)
        result.error
            = (code < 0 ? std::string(kSegBufferDamagedText) : CDocReader::ResultText(code)) + "\n" + path;
}

} // namespace

std::string SetImportLibraryName(std::string name)
{
    std::string previous = std::move(LibraryName());
    LibraryName() = std::move(name);
    return previous;
}

std::string ImportFolderOf(const std::string& path)
{
    const std::filesystem::path parent = std::filesystem::path(path).parent_path();
    return parent.empty() ? std::string(".") : parent.string();
}

MemoryHandle ReadImportText(const std::string& path, std::string& error, uint64_t limit)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return nullptr;
    in.seekg(0, std::ios::end);
    const std::streamoff end = in.tellg();
    if (end <= 0)
        return nullptr;
    // Sizes stay 64-bit: a length near 4 GiB plus the NULs must not wrap to a small block.
    const uint64_t length = static_cast<uint64_t>(end);
    if (length > limit) {
        error = path + " is too large to import as text (" + std::to_string(length) + " bytes)";
        return nullptr;
    }
    MemoryHandle block = MovableMemory::Allocate(static_cast<size_t>(length) + 10);
    in.seekg(0);
    if (!block
        || !in.read(reinterpret_cast<char*>(block->MutableData()), static_cast<std::streamsize>(length))) {
        error = "Cannot read " + path;
        return nullptr;
    }
    return block;
}

std::string ImportPictureRefusal(const std::string& path)
{
    if (!GetPictureKind(path))
        return {};
    PictureCheck check;
    CheckPictureFile(path, check);
    return check.refusal;
}

void ReadImportFile(const std::string& path, int kind, CImportDll* plugin, ImportResult& result)
{
    // A picture becomes an Image block that names the file: one the program cannot keep or show
    // is refused here, with the reason, rather than placed as a block that shows nothing.
    if (GetPictureKind(path)) {
        result.error = ImportPictureRefusal(path);
        if (result.error.empty() && plugin && plugin->IsLoaded())
            result.blocks = plugin->Read(path, result.error);
        return;
    }
    switch (kind) {
    // Documents: read through their readers, and taken only when every block reads back.
    case 0:
    case 1: ReadImportDocument(path, kind, result); return;
    case 2: result.text = ReadImportText(path, result.error); return;
    default:
        if (plugin && plugin->IsLoaded())
            result.blocks = plugin->Read(path, result.error);
        return;
    }
}

int RunImportDialog(ImportResult& result)
{
    result = ImportResult {};
    std::string filter = kBuiltInFilters;
    CImportDll plugin;
    if (plugin.Load(LibraryName().c_str()))
        filter += plugin.Filters();

    OpenFileRequest request { "File importing...", filter, DialogFolder(), "QVW", {}, {} };
    request.check = &ImportPictureRefusal;
    const std::string path = AskOpenFile(request);
    if (path.empty())
        return -1;

    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    const int kind = GetFileKind(path);
    ReadImportFile(path, kind, &plugin, result);
    g_Profile.WriteString("SystemParam", "FilePath", ImportFolderOf(path));
    QGuiApplication::restoreOverrideCursor();
    return kind;
}

int RunOpenDialog(
    std::string& path, const std::string& title, const std::string& filter, const std::string& folder)
{
    const std::string chosen = AskOpenFile(OpenFileRequest { title, filter, folder, {}, {}, {} });
    if (chosen.empty())
        return -1;
    path = chosen;
    return GetFileKind(path);
}
