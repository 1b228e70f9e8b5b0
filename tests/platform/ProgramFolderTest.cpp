/*
 * Runs SeedProgramFolder, which copies a tree of default files into the folder QUORVINX_HOME
 * points at, and checks what it copies, what it leaves alone and what it reports. The fixture
 * builds the defaults under the temporary configuration folder. The tests then put the program
 * folder into some state, seed it, and look at the result, the error text and the files.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/ProgramFolder.h"
#include "platform/SettingsFixture.h"

namespace {

// A folder of default files, as the build puts beside the program, and the program's folder.
class SeedProgramFolderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Kept out of Home(), so that the program folder starts empty; the test for missing
        // defaults relies on that.
        m_defaults = m_folders.Config() + "defaults/";
        std::filesystem::create_directories(m_defaults + "palettes");
        // The CRLF endings show whether a copy is byte for byte, since ReadText doesn't translate
        // them.
        SettingsFolders::WriteText(m_defaults + "Cutters.INI", "[Cutters]\r\nCount=1\r\n");
        SettingsFolders::WriteText(m_defaults + "Port.INI", "[PortMap]\r\n");
        SettingsFolders::WriteText(m_defaults + "palettes/Basic.PAL", "palette");
    }

    // A new fixture object is made for each test, so no test sees files seeded by another.
    SettingsFolders m_folders;
    std::string m_defaults;
};

} // namespace

TEST_F(SeedProgramFolderTest, CopiesTheMissingFilesAndKeepsTheUsersOwn)
{
    // Differs from the default Port.INI in content and in line endings, so an overwrite can't go
    // unnoticed.
    const std::string ownPort = "[PortMap]\nCOM1=/dev/ttyUSB3\n";
    SettingsFolders::WriteText(m_folders.Home() + "Port.INI", ownPort);

    std::string error;
    EXPECT_TRUE(SeedProgramFolder(m_defaults, error)) << error;
    EXPECT_EQ(error, "");
    EXPECT_EQ(SettingsFolders::ReadText(m_folders.Home() + "Cutters.INI"), "[Cutters]\r\nCount=1\r\n");
    EXPECT_EQ(SettingsFolders::ReadText(m_folders.Home() + "palettes/Basic.PAL"), "palette");
    EXPECT_EQ(SettingsFolders::ReadText(m_folders.Home() + "Port.INI"), ownPort);

    // A later start finds every file and changes none, even one the user emptied.
    SettingsFolders::WriteText(m_folders.Home() + "Cutters.INI", "");
    EXPECT_TRUE(SeedProgramFolder(m_defaults, error)) << error;
    EXPECT_EQ(SettingsFolders::ReadText(m_folders.Home() + "Cutters.INI"), "");
    EXPECT_EQ(SettingsFolders::ReadText(m_folders.Home() + "Port.INI"), ownPort);
    // No file with the .seeding suffix may stay beside the finished copy.
    EXPECT_FALSE(std::filesystem::exists(m_folders.Home() + "Cutters.INI.seeding"));
}

TEST_F(SeedProgramFolderTest, AFileNamedInAnotherCaseIsTheUsersOwn)
{
    // The settings readers take "port.ini" for "Port.INI": a seeded copy would hide it.
    const std::string ownPort = "[PortMap]\nCOM1=/dev/ttyUSB3\n";
    SettingsFolders::WriteText(m_folders.Home() + "port.ini", ownPort);
    std::string error;
    EXPECT_TRUE(SeedProgramFolder(m_defaults, error)) << error;
    EXPECT_FALSE(std::filesystem::exists(m_folders.Home() + "Port.INI"));
    EXPECT_EQ(SettingsFolders::ReadText(m_folders.Home() + "port.ini"), ownPort);
    // The match in another case holds back that one file; the rest are still seeded.
    EXPECT_TRUE(std::filesystem::exists(m_folders.Home() + "Cutters.INI"));
}

TEST_F(SeedProgramFolderTest, AReadOnlyDefaultBecomesAWritableCopy)
{
    // A copy that took over these permissions could not be written when the user changes a
    // setting.
    std::filesystem::permissions(m_defaults + "Cutters.INI", std::filesystem::perms::owner_read);
    std::string error;
    ASSERT_TRUE(SeedProgramFolder(m_defaults, error)) << error;
    const auto perms = std::filesystem::status(m_folders.Home() + "Cutters.INI").permissions();
    EXPECT_NE(perms & std::filesystem::perms::owner_write, std::filesystem::perms::none);
}

TEST_F(SeedProgramFolderTest, AFolderThatCannotBeMadeIsReported)
{
    // A file where the folder should be stops even the superuser.
    SettingsFolders::WriteText(m_folders.Home() + "file", "x");
    // Overrides the path the fixture set. The destructor of m_folders puts back the value from
    // before the test, so nothing needs undoing here.
    setenv("QUORVINX_HOME", (m_folders.Home() + "file/quorvinx").c_str(), 1);
    std::string error;
    EXPECT_FALSE(SeedProgramFolder(m_defaults, error));
    EXPECT_NE(error.find(m_folders.Home() + "file/quorvinx/"), std::string::npos) << error;
}

TEST_F(SeedProgramFolderTest, AFileThatCannotBeCopiedIsReportedAndTheOthersAreCopied)
{
    // A plain file occupies the name of the subfolder, so palettes/Basic.PAL has nowhere to go
    // while the two files at the top level do.
    SettingsFolders::WriteText(m_folders.Home() + "palettes", "not a folder");
    std::string error;
    // One failed file makes the whole result false, even though the other two are copied.
    EXPECT_FALSE(SeedProgramFolder(m_defaults, error));
    EXPECT_NE(error.find("palettes/Basic.PAL"), std::string::npos) << error;
    EXPECT_EQ(SettingsFolders::ReadText(m_folders.Home() + "palettes"), "not a folder");
    EXPECT_TRUE(std::filesystem::exists(m_folders.Home() + "Cutters.INI"));
    EXPECT_TRUE(std::filesystem::exists(m_folders.Home() + "Port.INI"));
}

TEST_F(SeedProgramFolderTest, MissingDefaultsAreReported)
{
    std::string error;
    EXPECT_FALSE(SeedProgramFolder(m_defaults + "absent/", error));
    EXPECT_NE(error.find(m_defaults + "absent/"), std::string::npos) << error;
    // The failure must leave nothing behind, not even an empty subfolder.
    EXPECT_TRUE(std::filesystem::is_empty(m_folders.Home()));
}
