#pragma once
// Shared pieces of the text tests: a temporary program folder with a "QUORVINX.INI" written by
// the test, string-list targets, and font catalogues registered for one test.

#include <string>
#include <vector>

#include "platform/SettingsFixture.h"
#include "text/FontCatalog.h"
#include "text/Language.h"

class StringRows : public CStringListTarget {
public:
    void AddString(const std::string& text) override { rows.push_back(text); }
    std::vector<std::string> rows;
};

// Registers the given catalogues for the font types while alive (null for none).
class RegisteredCatalogs {
public:
    RegisteredCatalogs(const CFontCatalog* win, const CFontCatalog* ttf, const CFontCatalog* cft)
    {
        for (int type = 0; type < 3; ++type)
            m_saved[type] = GetRegisteredFontCatalog(type);
        RegisterFontCatalog(FONT_TYPE_WIN, win);
        RegisterFontCatalog(FONT_TYPE_TTF, ttf);
        RegisterFontCatalog(FONT_TYPE_CFT, cft);
    }
    ~RegisteredCatalogs()
    {
        for (int type = 0; type < 3; ++type)
            RegisterFontCatalog(type, m_saved[type]);
    }
    RegisteredCatalogs(const RegisteredCatalogs&) = delete;
    RegisteredCatalogs& operator=(const RegisteredCatalogs&) = delete;

private:
    const CFontCatalog* m_saved[3] {};
};

// A program folder and configuration folder of the test's own, with the program INI file.
class ProgramIniFolders : public SettingsFolders {
public:
    void WriteIni(const std::string& text) { WriteText(Home() + "QUORVINX.INI", text); }
};
