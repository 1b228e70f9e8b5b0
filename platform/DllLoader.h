#pragma once
// Loads one outside library by the name the program knows it by, fetches its entry points by
// name and releases it. Bindings to outside libraries derive from it and keep their entry points
// themselves.
//
// Names: "Name.dll" is the Linux library "libname.so" (lower case), looked up first beside the
// program (the folder of /proc/self/exe), then by the system's library search. A name holding a
// '/' is a path and is loaded as it is.

#include <string>

class CDllLoader {
public:
    explicit CDllLoader(const char* fileName = nullptr);
    virtual ~CDllLoader();
    CDllLoader(const CDllLoader&) = delete;
    CDllLoader& operator=(const CDllLoader&) = delete;

    // Releases a loaded module, takes the new name when one is given and loads the library.
    // On failure shows " [name] Open failed!\n<reason>" and returns null.
    virtual void* Load(const char* fileName = nullptr);
    // The entry point's address, or null when the library lacks it or nothing is loaded.
    void* GetProc(const char* entryName) const;
    bool IsLoaded() const { return m_module != nullptr; }
    const std::string& FileName() const { return m_fileName; }
    void* Module() const { return m_module; }

protected:
    // Called whenever a module is released, so that a binding can drop its entry points before
    // they point into unmapped code.
    virtual void OnRelease() { }
    void Release();

private:
    void* m_module = nullptr;
    std::string m_fileName;
};

// The file the system loads for a library name of the program ("Kestrel.dll" -> "libkestrel.so").
std::string LibraryFileName(const std::string& name);
// The folder of the running program, with a trailing '/'.
std::string ProgramBinaryFolder();
