/*
 * Checks how a byte string is split into character items under a given charset. The first test
 * runs a table of byte strings through TextToCharItems with an explicit attribute record and
 * compares the codes that CodesOf reads back from the list. The second calls it without a record
 * and checks that the items take their font, size and flags from the global g_DefaultTextAttr,
 * which it changes for that one call.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string_view>
#include <vector>

#include "BoxTestSupport.h"
#include "text/TextToCharItems.h"

namespace {

struct TextCase {
    const char* what;
    std::vector<uint8_t> text; // held without a terminator, so that a read past it shows
    uint8_t charset;
    std::vector<uint16_t> codes; // empty: no list
};

// Reads the codes back in list order. An item that is not a CCharBox fails the test but is
// skipped, since an ASSERT cannot be used in a function that returns a value.
std::vector<uint16_t> CodesOf(const CBoxArray& list)
{
    std::vector<uint16_t> codes;
    for (int i = 0; i < list.GetSize(); ++i) {
        const auto* c = dynamic_cast<const CCharBox*>(list.GetAt(i));
        EXPECT_NE(c, nullptr);
        if (!c)
            continue;
        codes.push_back(c->m_Code);
        EXPECT_EQ(c->IsSingleByte(), c->m_Code < 256) << std::hex << c->m_Code;
    }
    return codes;
}

} // namespace

TEST(TextToCharItems, CharactersFollowTheCodePagesLeadBytes)
{
    LanguageScope languages;
    // A pair's code holds the lead byte high, so 0xD6, 0xD0 gives 0xD6D0. The charset decides what
    // pairs up: 0xA0 stands alone under 0 but completes 0x82 under 128.
    const TextCase cases[] = {
        { "single-byte", { 'A', 'b', ' ', '~' }, 134, { 'A', 'b', ' ', '~' } },
        { "control codes but CR", { 'a', '\r', '\n', '\t', 1, 'b' }, 134, { 'a', 13, 'b' } },
        { "GB2312", { 0xD6, 0xD0, 'x', 0xB0, 0xA1 }, 134, { 0xD6D0, 'x', 0xB0A1 } },
        // GBK leads from 0x81: these pairs are one character each, not two.
        { "GBK below 0xA0", { 0x81, 0x40, 0x95, 0xFE, 'z' }, 134, { 0x8140, 0x95FE, 'z' } },
        { "lead byte at the end", { 'a', 0xD6 }, 134, { 'a' } },
        { "lead byte before the terminator", { 'a', 0xD6, 0, 'b' }, 134, { 'a' } },
        { "stops at the terminator", { 'a', 0, 'b' }, 134, { 'a' } },
        { "lone lead byte", { 0xD6 }, 134, {} },
        { "only control codes", { 1, 2, '\n' }, 134, {} },
        { "empty", {}, 134, {} },
        { "BIG5", { 0xA4, 0xA4, 0xA4, 0x40 }, 136, { 0xA4A4, 0xA440 } },
        // Half-width katakana are single bytes in Shift-JIS.
        { "Shift-JIS", { 0xB1, 0x82, 0xA0 }, 128, { 0xB1, 0x82A0 } },
        { "single-byte page", { 0xE9, 0xA0 }, 0, { 0xE9, 0xA0 } },
    };
    for (const TextCase& c : cases) {
        CTextAttr attr;
        attr.m_Charset = c.charset;
        std::unique_ptr<uint8_t[]> exact(new uint8_t[c.text.size() + 1]);
        std::copy(c.text.begin(), c.text.end(), exact.get());
        const std::string_view text(reinterpret_cast<const char*>(exact.get()), c.text.size());
        OwnedBoxArray list = TextToCharItems(text, attr);
        if (c.codes.empty()) {
            EXPECT_EQ(list, nullptr) << c.what;
            continue;
        }
        ASSERT_NE(list, nullptr) << c.what;
        EXPECT_EQ(CodesOf(*list), c.codes) << c.what;
    }
}

TEST(TextToCharItems, ItemsAreMadeFromTheDefaultRecord)
{
    LanguageScope languages;
    const CTextAttr saved = g_DefaultTextAttr;
    g_DefaultTextAttr.m_Charset = 134;
    g_DefaultTextAttr.m_Width = 12;
    g_DefaultTextAttr.m_Height = 14;
    g_DefaultTextAttr.m_FontType[1] = 2;
    g_DefaultTextAttr.m_FontId[1] = 3;
    OwnedBoxArray list = TextToCharItems("A\xD6\xD0");
    // Restored before the first ASSERT, which would leave the test at once and let the changed
    // defaults reach later tests.
    g_DefaultTextAttr = saved;
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->GetSize(), 2);
    const auto* han = dynamic_cast<const CCharBox*>(list->GetAt(1));
    ASSERT_NE(han, nullptr);
    // The two-byte character is expected to use slot 1 of the font arrays, hence font id 3.
    EXPECT_EQ(han->m_Flags, 0x4286);
    EXPECT_EQ(han->m_FontId, 3);
    EXPECT_EQ(han->m_Width, 12.0f);
    EXPECT_EQ(han->m_Height, 14.0f);
}
