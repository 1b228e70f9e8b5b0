#pragma once
// Shared pieces of the character item tests: a language table of our own in the global one
// (put back afterwards) and a few item makers.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/ByteIO.h"
#include "text/Box.h"
#include "text/BoxArray.h"
#include "text/CharBox.h"
#include "text/Language.h"
#include "text/TextAttr.h"
#include "text/TextFixtures.h"

// Slot 0 ANSI, 1 GB2312, 2 the GB2312 symbol rows, 3 BIG5.
inline const char* const kBoxLanguages = "[LANGUAGE0]\nID=0\nNAME=English\n"
                                         "[LANGUAGE1]\nID=134\nNAME=Chinese GB\n"
                                         "[LANGUAGE2]\nID=133\nNAME=GB Symbols\n"
                                         "[LANGUAGE3]\nID=136\nNAME=Chinese BIG5\n";

class LanguageScope {
public:
    explicit LanguageScope(const std::string& ini = kBoxLanguages)
        : m_saved(g_Language)
    {
        m_folders.WriteIni(ini);
        g_Language.LoadFromIni();
    }
    ~LanguageScope() { g_Language = m_saved; }
    LanguageScope(const LanguageScope&) = delete;
    LanguageScope& operator=(const LanguageScope&) = delete;

    ProgramIniFolders& Folders() { return m_folders; }

private:
    ProgramIniFolders m_folders;
    CLanguage m_saved;
};

inline std::unique_ptr<CCtrlBox> MakeCtrl(uint16_t code, uint32_t value = 0, uint32_t on = 0)
{
    auto box = std::make_unique<CCtrlBox>();
    box->m_Code = code;
    box->m_Value = value;
    box->m_Switch = on;
    return box;
}

// A character with the given fields, measured as the caller says.
inline std::unique_ptr<CCharBox> MakeChar(
    uint16_t flags, uint16_t code, float width, float height, float factor = 0)
{
    auto box = std::make_unique<CCharBox>();
    box->m_Flags = flags;
    box->m_Code = code;
    box->m_Width = width;
    box->m_Height = height;
    box->m_AdvanceFactor = factor;
    return box;
}

inline std::vector<uint8_t> RecordOf(const CBox& box)
{
    ByteWriter out;
    box.WriteRecord(out);
    return out.Take();
}

inline std::vector<uint8_t> BlobOf(const CBoxArray& list)
{
    MemoryHandle block;
    const uint32_t total = list.WriteToMemory(block);
    if (total == 0)
        return {};
    return std::vector<uint8_t>(block->Data(), block->Data() + total);
}
