/*
 * Checks how a CTextAttr gets its values and turns into bytes. Defaults flow from the profile, the
 * language sections of the ini file and the system's language into LoadDefaults, so those tests
 * set up folders and locale first and then compare fields. The other tests feed language ids or
 * character set bytes directly, copy one record onto another, and compare the written record byte
 * by byte. The locale is state of the whole process, which is why SystemLanguage puts it back when
 * a test ends.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "platform/ByteIO.h"
#include "platform/Profile.h"
#include "text/TextAttr.h"
#include "text/TextFixtures.h"

namespace {

// Sets the locale variables that name the system's language for one test.
class SystemLanguage {
public:
    // The variables are cleared before LC_ALL is set, so nothing of the machine's own locale can
    // reach the test.
    explicit SystemLanguage(const char* locale)
    {
        for (int i = 0; i < 3; ++i) {
            const char* v = std::getenv(kNames[i]);
            m_had[i] = v != nullptr;
            // The text is copied because the pointer from getenv may stop being valid once the
            // environment changes, which the next line does.
            m_saved[i] = v ? v : "";
            unsetenv(kNames[i]);
        }
        setenv("LC_ALL", locale, 1);
    }
    ~SystemLanguage()
    {
        for (int i = 0; i < 3; ++i) {
            // A variable that was unset is removed again rather than set to an empty string; m_had
            // keeps these two states apart.
            if (m_had[i])
                setenv(kNames[i], m_saved[i].c_str(), 1);
            else
                unsetenv(kNames[i]);
        }
    }
    // A copy would restore the environment a second time, possibly over the locale of a later
    // object.
    SystemLanguage(const SystemLanguage&) = delete;
    SystemLanguage& operator=(const SystemLanguage&) = delete;

private:
    // In POSIX, LC_ALL outranks LC_CTYPE, which outranks LANG, so setting the first is enough to
    // choose the language.
    static constexpr const char* kNames[3] = { "LC_ALL", "LC_CTYPE", "LANG" };
    bool m_had[3] {};
    std::string m_saved[3];
};

} // namespace

TEST(TextAttr, DefaultsWithoutSettings)
{
    ProgramIniFolders folders;
    SystemLanguage language("C");
    CTextAttr attr;
    // Set to a nonzero value so that the 0 expected below must come from LoadDefaults and not from
    // the constructor.
    attr.m_AlignStyle = 8;
    ASSERT_TRUE(attr.LoadDefaults());
    EXPECT_EQ(attr.m_Width, 40.0f);
    EXPECT_EQ(attr.m_Height, 40.0f);
    EXPECT_EQ(attr.m_Angle, 0.0f);
    EXPECT_EQ(attr.m_SkewX, 0.0f);
    EXPECT_EQ(attr.m_SkewY, 0.0f);
    EXPECT_EQ(attr.m_LineGap, 0.0f);
    EXPECT_EQ(attr.m_CharGap, 0.0f);
    EXPECT_EQ(attr.m_AttrWord, 0);
    EXPECT_EQ(attr.m_AlignStyle, 0);
    for (int slot = 0; slot < kLanguageSlots; ++slot) {
        EXPECT_EQ(attr.m_FontType[slot], 0);
        EXPECT_EQ(attr.m_FontId[slot], 0);
    }
    EXPECT_EQ(attr.m_Charset, 134);
    EXPECT_EQ(attr.m_Charset2, 0);
}

TEST(TextAttr, DefaultsComeFromTheRegistryAndTheLanguageSections)
{
    ProgramIniFolders folders;
    SystemLanguage language("ru_RU.UTF-8");
    CProfile profile;
    // The settings dialog writes the sizes in another letter case than they are read.
    profile.WriteFloat("SystemParam", "FontSizeX", 12.5f);
    profile.WriteFloat("SystemParam", "FONTSIZEY", 20.0f);
    profile.WriteFloat("SystemParam", "FONTANGLE", 30.0f);
    profile.WriteFloat("SystemParam", "FontSkewX", -5.25f);
    profile.WriteFloat("SystemParam", "FONTSKEWY", 7.0f);
    profile.WriteFloat("SystemParam", "LineGaps", 2.0f);
    profile.WriteFloat("SystemParam", "BoxGaps", 1.5f);
    profile.WriteInt("SystemParam", "TMState", 0x86);
    // Slot 29 is the last one and has values too big for its fields: 258 is 0x102 and comes back
    // as 2, 65537 is 0x10001 and comes back as 1, so just the low byte and the low 16 bits stay.
    folders.WriteIni("[Language0]\nDefaultType=2\nDefaultID=5\n"
                     "[Language1]\nDefaultType=1\n"
                     "[Language2]\nDefaultID=3\n"
                     "[Language29]\nDefaultType=258\nDefaultID=65537\n");

    CTextAttr attr;
    // Values set in advance let the checks tell a slot that was left alone from one overwritten
    // with zero.
    attr.m_FontId[1] = 7;
    attr.m_FontType[2] = 4;
    attr.m_FontId[2] = 9;
    ASSERT_TRUE(attr.LoadDefaults());
    EXPECT_EQ(attr.m_Width, 12.5f);
    EXPECT_EQ(attr.m_Height, 20.0f);
    EXPECT_EQ(attr.m_Angle, 30.0f);
    EXPECT_EQ(attr.m_SkewX, -5.25f);
    EXPECT_EQ(attr.m_SkewY, 7.0f);
    EXPECT_EQ(attr.m_LineGap, 2.0f);
    EXPECT_EQ(attr.m_CharGap, 1.5f);
    EXPECT_EQ(attr.m_AttrWord, 0x86);
    EXPECT_EQ(attr.m_FontType[0], 2);
    EXPECT_EQ(attr.m_FontId[0], 5);
    // A type without an id keeps the slot's id; an id without a type is not read.
    EXPECT_EQ(attr.m_FontType[1], 1);
    EXPECT_EQ(attr.m_FontId[1], 7);
    EXPECT_EQ(attr.m_FontType[2], 4);
    EXPECT_EQ(attr.m_FontId[2], 9);
    EXPECT_EQ(attr.m_FontType[29], 2);
    EXPECT_EQ(attr.m_FontId[29], 1);
    // Russian keeps the GB2312 set and adds Cyrillic as the second set.
    EXPECT_EQ(attr.m_Charset, 134);
    EXPECT_EQ(attr.m_Charset2, 204);
}

TEST(TextAttr, CharacterSetsOfTheSystemLanguage)
{
    struct Case {
        uint16_t langId;
        uint8_t charset, charset2;
    };
    // The low ten bits of an id name the primary language and cannot decide alone: 1028, 2052,
    // 3076 and 4100 all have 4 there, yet 2052 gives 134 and the others 136. 1042 and 2066 share
    // 18 and give the same set. The last row stands for a language without a set of its own, which
    // gets 134.
    for (const Case& c : { Case { 1028, 136, 0 }, Case { 3076, 136, 0 }, Case { 4100, 136, 0 },
             Case { 1041, 128, 0 }, Case { 1042, 129, 0 }, Case { 2066, 129, 0 }, Case { 2052, 134, 0 },
             Case { 1049, 134, 204 }, Case { 1054, 134, 222 }, Case { 1033, 134, 0 } }) {
        CTextAttr attr;
        // The first set starts at a value no row expects, and the second at 222, so each row with
        // 0 proves that an old second set is cleared.
        attr.m_Charset = 1;
        attr.m_Charset2 = 222;
        EXPECT_EQ(attr.SetCharsetFromLangId(c.langId), 1);
        EXPECT_EQ(attr.m_Charset, c.charset) << c.langId;
        EXPECT_EQ(attr.m_Charset2, c.charset2) << c.langId;
    }
}

TEST(TextAttr, SetCharsetSortsTheByteIntoItsField)
{
    CTextAttr attr;
    // The calls build on each other: 136 lands in the first field, and 204 then fills the second
    // without disturbing it.
    attr.SetCharset(136);
    attr.SetCharset(204);
    EXPECT_EQ(attr.m_Charset, 136);
    EXPECT_EQ(attr.m_Charset2, 204);
    // 133 is not stored as given; the first set becomes 134 and the second stays. The 0 further
    // down also gives 134, but clears the second set.
    attr.SetCharset(133);
    EXPECT_EQ(attr.m_Charset, 134);
    EXPECT_EQ(attr.m_Charset2, 204);
    attr.SetCharset(0);
    EXPECT_EQ(attr.m_Charset, 134);
    EXPECT_EQ(attr.m_Charset2, 0);
}

TEST(TextAttr, AssignmentKeepsTheIndentLevelAndTheSpareBytes)
{
    CTextAttr source;
    source.m_Width = 3;
    source.m_Spare = 9;
    source.m_FontType[4] = 2;
    source.m_FontId[4] = 11;
    // The two indent levels differ and neither is zero, so a target that still has 2 was neither
    // copied over nor reset. Because these fields stay behind, source and target can write
    // different records after an assignment.
    source.m_IndentLevel = 5;
    source.m_Reserved[0] = 0xEE;
    source.m_FontCode = 0x286;
    CTextAttr target;
    target.m_IndentLevel = 2;
    target = source;
    EXPECT_EQ(target.m_IndentLevel, 2);
    EXPECT_EQ(target.m_Reserved[0], 0);
    EXPECT_EQ(target.m_Width, 3.0f);
    EXPECT_EQ(target.m_Spare, 9);
    EXPECT_EQ(target.m_FontType[4], 2);
    EXPECT_EQ(target.m_FontId[4], 11);
    EXPECT_EQ(target.m_FontCode, 0x286);
}

TEST(TextAttr, RecordBytesFollowTheFieldOrder)
{
    CTextAttr attr;
    attr.m_Width = 1.0f; // 00 00 80 3F
    attr.m_Height = -2.0f; // 00 00 00 C0
    attr.m_Spare = 0x11;
    attr.m_Charset = 136;
    attr.m_Charset2 = 222;
    attr.m_FontType[0] = 2;
    attr.m_FontType[29] = 3;
    attr.m_FontId[0] = 0x1234;
    attr.m_FontId[29] = 0xBEEF;
    attr.m_Reserved[3] = 0x44;
    attr.m_AttrWord = 0x0086;
    attr.m_AlignStyle = 0x0208;
    attr.m_IndentLevel = 3;
    attr.m_LineGap = 0.5f; // 00 00 00 3F
    attr.m_CharGap = 2.0f; // 00 00 00 40
    attr.m_Angle = 90.0f; // 00 00 B4 42
    attr.m_SkewX = -1.0f; // 00 00 80 BF
    attr.m_SkewY = 0.25f; // 00 00 80 3E
    attr.m_FontCode = 0x0388;

    // Numbers are stored low byte first. The record adds up to 133 bytes: 11 here, 30 types, 60
    // for the ids, and 32 from the reserved bytes to the font code.
    std::vector<uint8_t> expected = { 0x00, 0x00, 0x80, 0x3F, 0x00, 0x00, 0x00, 0xC0, 0x11, 136, 222 };
    std::vector<uint8_t> types(30, 0);
    types[0] = 2;
    types[29] = 3;
    expected.insert(expected.end(), types.begin(), types.end());
    std::vector<uint8_t> ids(60, 0);
    ids[0] = 0x34;
    ids[1] = 0x12;
    // Slot 29 starts at byte 2 * 29 = 58 of the ids, so 0xBEEF is EF at 58 and BE at 59.
    ids[58] = 0xEF;
    ids[59] = 0xBE;
    expected.insert(expected.end(), ids.begin(), ids.end());
    for (uint8_t b :
        { 0x00, 0x00, 0x00, 0x44, 0x86, 0x00, 0x08, 0x02, 0x03, 0x00, 0x00, 0x00, 0x00, 0x3F, 0x00, 0x00,
            0x00, 0x40, 0x00, 0x00, 0xB4, 0x42, 0x00, 0x00, 0x80, 0xBF, 0x00, 0x00, 0x80, 0x3E, 0x88, 0x03 })
        expected.push_back(b);
    ASSERT_EQ(expected.size(), static_cast<size_t>(kTextAttrRecordSize));

    ByteWriter out;
    attr.WriteTo(out);
    EXPECT_EQ(out.Bytes(), expected);

    // Comparing the bytes written again covers each field in the record without naming it; a field
    // read in the wrong order or width would show here.
    CTextAttr back;
    ByteReader in(expected);
    ASSERT_TRUE(back.ReadFrom(in));
    ByteWriter again;
    back.WriteTo(again);
    EXPECT_EQ(again.Bytes(), expected);

    // With 132 of 133 bytes the read fails. The width's four bytes are present and hold 1.0, yet
    // the field stays 0, so a failed read must not leave a partly filled width.
    expected.pop_back();
    ByteReader shortIn(expected);
    CTextAttr untouched;
    EXPECT_FALSE(untouched.ReadFrom(shortIn));
    EXPECT_EQ(untouched.m_Width, 0.0f);
}

TEST(TextAttr, ANewRecordOnUsedStorageStartsAllZero)
{
    // Previews make records on the stack; none of their fields may come from earlier use.
    alignas(CTextAttr) unsigned char storage[sizeof(CTextAttr)];
    std::memset(storage, 0xA5, sizeof storage);
    // Without parentheses after the type, the language adds no zeroing of its own; zeros in the
    // record have to come from the class's own initialisation.
    CTextAttr* attr = new (storage) CTextAttr;
    ByteWriter out;
    attr->WriteTo(out);
    EXPECT_EQ(out.Bytes(), std::vector<uint8_t>(kTextAttrRecordSize, 0));
    // The object lives in a local array, so its destructor is called by hand and nothing is
    // deleted.
    attr->~CTextAttr();
}
