#pragma once
// The binding of the import plug-in ("Import.dll", libimport.so beside the program). It lives
// for one import: made, loaded, used and let go with the library.

#include <string>

#include "platform/DllLoader.h"
#include "platform/MovableMemory.h"
#include "plugin/ImportApi.h"

class CImportDll : public CDllLoader {
public:
    CImportDll();
    ~CImportDll() override;
    // Loads the library (the loader says so when it cannot) and fetches GetVersion, GetFilters,
    // FilterRead and CanUse, then the optional FilterError; null when the library did not load.
    void* Load(const char* fileName = nullptr) override;

    // The plug-in's filter text ("name|pattern|" pairs) when it serves this program; empty when
    // it does not, has none, or gives text that does not fit what it announced.
    std::string Filters();
    // The block-list buffer the plug-in makes of the file, as a block of the program's own (the
    // plug-in's block leaves the memory table); none with the plug-in's reason in error.
    MemoryHandle Read(const std::string& path, std::string& error);

    ImportGetVersionFn dllGetVersion = nullptr;
    ImportGetFiltersFn dllGetFilters = nullptr;
    ImportFilterReadFn dllFilterRead = nullptr;
    ImportCanUseFn dllCanUse = nullptr;
    ImportFilterErrorFn dllFilterError = nullptr;

protected:
    void OnRelease() override;
};

// The program's version as the plug-in's CanUse takes it.
constexpr float kImportProgramVersion = 6.0f;
