/*
 * Writes typed values through CProfile and checks both what reads return and the INI text that
 * reaches the disk. Each test builds its SettingsFolders before its first write, because the
 * store's file path follows the redirected environment. A profile with no store attached works on
 * the application's store, and Attach moves one profile to another.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <cstring>
#include <string>

#include "platform/Profile.h"
#include "platform/RegistryStore.h"
#include "platform/SettingsFixture.h"

TEST(Profile, TypedValuesLiveUnderTheProgramsKey)
{
    SettingsFolders folders;
    CProfile profile;
    ASSERT_TRUE(profile.WriteInt("SystemParam", "AutoFill", 0));
    ASSERT_TRUE(profile.WriteFloat("SystemParam", "PAGEWIDTH", 0.5f));
    ASSERT_TRUE(profile.WriteString("Recent File List", "File1", "/home/u/a sign.qvx"));
    EXPECT_EQ(RegistryStore::Application().FilePath(), folders.Config() + "DurvenSoft/QUORVINX.ini");
    // An integer is kept under an int tag, while a float goes through text with four decimals, so
    // 0.5f is stored as str:0.5000. Sections stand in the order of their first write.
    EXPECT_EQ(SettingsFolders::ReadText(folders.Config() + "DurvenSoft/QUORVINX.ini"),
        "[SystemParam]\nAutoFill=int:0\nPAGEWIDTH=str:0.5000\n\n"
        "[Recent File List]\nFile1=str:/home/u/a sign.qvx\n");

    // Section and value names match in any case. The stored 0 differs from the default 1, so a
    // missed lookup would show.
    EXPECT_EQ(profile.GetInt("systemparam", "AUTOFILL", 1), 0);
    EXPECT_EQ(profile.GetInt("SystemParam", "AutoBD", 1), 1);
    EXPECT_FLOAT_EQ(profile.GetFloat("SystemParam", "PageWidth", 400.0f), 0.5f);
    EXPECT_FLOAT_EQ(profile.GetFloat("SystemParam", "PageHeight", 900.0f), 900.0f);
    EXPECT_EQ(profile.GetString("SystemParam", "PageWidth"), "0.5000");
    EXPECT_EQ(profile.GetString("Recent File List", "File1"), "/home/u/a sign.qvx");
    // A number written as text reads as a number, and an integer as its text.
    EXPECT_EQ(profile.GetString("SystemParam", "AutoFill", "x"), "0");
    ASSERT_TRUE(profile.WriteString("SystemParam", "GridSize", "75"));
    EXPECT_EQ(profile.GetInt("SystemParam", "GridSize", 50), 75);
}

TEST(Profile, FloatsRoundToFourDecimalsWhateverTheLocale)
{
    SettingsFolders folders;
    // The pointer setlocale returns may be overwritten by the next call, so the name is copied
    // first.
    std::string previous = std::setlocale(LC_ALL, nullptr);
    bool comma = std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr;
    CProfile profile;
    ASSERT_TRUE(profile.WriteFloat("SystemParam", "PageHeight", 123.456789f));
    // Under the German locale plain formatting would give "123,4568", and a locale-bound parser
    // would stop at the point on reading it back.
    EXPECT_EQ(profile.GetString("SystemParam", "PageHeight"), "123.4568");
    EXPECT_FLOAT_EQ(profile.GetFloat("SystemParam", "PageHeight", 0), 123.4568f);
    // Restored before GTEST_SKIP, which returns from the test, so that later tests don't inherit
    // the locale.
    std::setlocale(LC_ALL, previous.c_str());
    std::setlocale(LC_NUMERIC, "C");
    if (!comma)
        GTEST_SKIP() << "de_DE.UTF-8 locale not installed; checked under the C locale only";
}

TEST(Profile, StringsAreCutToTheBuffer)
{
    SettingsFolders folders;
    CProfile profile;
    ASSERT_TRUE(profile.WriteString("S", "Name", "Durven Sign Studio"));
    char buffer[10];
    std::memset(buffer, '#', sizeof buffer);
    // The size counts the terminator: 7 leaves room for the six letters of "Durven" and a zero in
    // buffer[6], and buffer[7] must keep its '#'.
    profile.GetString("S", "Name", buffer, 7, "");
    EXPECT_STREQ(buffer, "Durven");
    EXPECT_EQ(buffer[7], '#');
    profile.GetString("S", "Missing", buffer, sizeof buffer, "dflt");
    EXPECT_STREQ(buffer, "dflt");
    profile.GetString("S", "Missing", buffer, sizeof buffer, nullptr);
    EXPECT_STREQ(buffer, "");
}

TEST(Profile, AttachesToAnotherStore)
{
    SettingsFolders folders;
    RegistryStore other("DurvenSoft", "Other");
    CProfile profile;
    profile.Attach(&other);
    ASSERT_TRUE(profile.WriteInt("S", "K", 3));
    // The default coming back shows that the write went to the attached store alone.
    EXPECT_EQ(g_Profile.GetInt("S", "K", -1), -1);
    EXPECT_EQ(profile.GetInt("S", "K", -1), 3);
    EXPECT_EQ(other.ValueNames("s"), (std::vector<std::string> { "K" }));
    EXPECT_TRUE(other.DeleteValue("S", "k"));
    EXPECT_EQ(profile.GetInt("S", "K", -1), -1);
    // The file holds one value per line, so text with a line break is refused and the reason is
    // left in ErrorText.
    EXPECT_FALSE(profile.WriteString("S", "K", "a\nb"));
    EXPECT_FALSE(profile.ErrorText().empty());
}
