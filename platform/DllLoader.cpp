#include "platform/DllLoader.h"

#include <dlfcn.h>
#include <unistd.h>

#include <QApplication>
#include <cctype>

#include "platform/MessageBox.h"
#include "platform/PluginHost.h"

namespace {

// The caption of the program's message boxes (string IDS_APP_TITLE).
const char kAppTitle[] = "QUORVINX";

void Beep()
{
    if (qobject_cast<QApplication*>(QCoreApplication::instance()))
        QApplication::beep();
}

bool EndsWithDll(const std::string& name)
{
    if (name.size() < 4)
        return false;
    std::string tail = name.substr(name.size() - 4);
    for (char& c : tail)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return tail == ".dll";
}

} // namespace

std::string LibraryFileName(const std::string& name)
{
    if (name.find('/') != std::string::npos || !EndsWithDll(name))
        return name;
    std::string stem = name.substr(0, name.size() - 4);
    for (char& c : stem)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return "lib" + stem + ".so";
}

std::string ProgramBinaryFolder()
{
    char path[4096];
    ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0)
        return "./";
    std::string folder(path, static_cast<size_t>(length));
    size_t slash = folder.rfind('/');
    return slash == std::string::npos ? "./" : folder.substr(0, slash + 1);
}

CDllLoader::CDllLoader(const char* fileName)
    : m_fileName(fileName ? fileName : "")
{
}

CDllLoader::~CDllLoader()
{
    // A derived binding has dropped its entry points in its own destructor already.
    if (m_module && dlclose(m_module) != 0)
        Beep();
    m_module = nullptr;
}

void CDllLoader::Release()
{
    if (!m_module)
        return;
    OnRelease();
    if (dlclose(m_module) != 0)
        Beep();
    m_module = nullptr;
}

void* CDllLoader::Load(const char* fileName)
{
    Release();
    if (fileName)
        m_fileName = fileName;

    std::string file = LibraryFileName(m_fileName);
    std::string error;
    if (file.find('/') == std::string::npos) {
        // dlopen does not look beside the program by itself, nor reliably in the program's run
        // path (a sanitizer's dlopen searches as its own library), so both folders are tried
        // by name: beside the program in the build folder, lib/quorvinx when installed.
        for (const char* folder : { "", "../lib/quorvinx/" }) {
            std::string candidate = ProgramBinaryFolder() + folder + file;
            if (access(candidate.c_str(), F_OK) != 0)
                continue;
            m_module = dlopen(candidate.c_str(), RTLD_NOW | RTLD_LOCAL);
            if (!m_module) {
                const char* text = dlerror();
                error = text ? text : "";
            }
            break;
        }
    }
    if (!m_module && error.empty() && !file.empty()) {
        m_module = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!m_module) {
            const char* text = dlerror();
            error = text ? text : "";
        }
    }
    if (!m_module) {
        if (file.empty())
            error = "no library name";
        ShowMessageBox(kAppTitle, " [" + m_fileName + "] Open failed!\n" + error.substr(0, 99), MB_ICON_NONE,
            MB_BUTTONS_OK);
    }
    ConnectProgramHost(m_module);
    return m_module;
}

void* CDllLoader::GetProc(const char* entryName) const
{
    if (!m_module || !entryName)
        return nullptr;
    return dlsym(m_module, entryName);
}
