/*
 * Runs the installation as one synchronous pass: find the two folders, register the description,
 * copy the table, report. Registration comes first because it yields the record needed to undo it,
 * which happens when the copy fails. Paths are joined by plain concatenation, so each folder must
 * end with a slash.
 */
#include "installer/InstallerApp.h"

#include <QDir>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "installer/InputMethodSetup.h"
#include "installer/InstallerDlg.h"
#include "platform/MessageBox.h"

namespace {

const char* const kLayoutText = "朝文输入法1.0";
const char* const kCaption = "朝文输入法安装程序";

std::string WithSlash(std::string folder)
{
    // An empty folder becomes "/"; it is tested first because back() on an empty string is
    // undefined.
    if (folder.empty() || folder.back() != '/')
        folder += '/';
    return folder;
}

} // namespace

bool CInstallerApp::InitInstance()
{
    RunInstallation(GetModuleFolder(), GetDataFolder());
    return false;
}

std::string GetModuleFolder()
{
    std::error_code error;
    // On Linux this link names the running executable, so the files beside it are found whatever
    // the working directory is; that directory is only the fallback.
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error)
        return WithSlash(std::filesystem::current_path(error).string());
    return WithSlash(program.parent_path().string());
}

std::string GetDataFolder()
{
    const char* data = std::getenv("XDG_DATA_HOME");
    // The base-directory rules ignore a relative path.
    if (data && data[0] == '/')
        return WithSlash(data);
    // An unset, empty or relative variable ends up here.
    return WithSlash(QDir::homePath().toStdString()) + ".local/share/";
}

bool RunInstallation(const std::string& programFolder, const std::string& dataFolder)
{
    auto* dialog = new CInstallerDlg(nullptr);
    dialog->show();
    const std::string description = programFolder + "zelvo.ime";
    const std::string target = InstalledTablePath(dataFolder);
    const InputMethodRegistration registration = InstallInputMethod(description, kLayoutText, dataFolder);
    bool installed = false;
    std::string table;
    if (registration.installed) {
        table = programFolder + "zelvo.mb";
        installed = CopyTableFile(table, target);
        // Without its table the method would be registered but unusable.
        if (!installed)
            RemoveInputMethod(registration);
    }
    // Success names the table's source path, failure the program folder.
    const std::string text
        = installed ? table + "\n输入法安装成功完成" : programFolder + "\n输入法安装失败!!!!";
    ShowMessageBox(kCaption, text, MB_ICON_NONE, MB_BUTTONS_OK);
    dialog->close();
    delete dialog;
    return installed;
}
