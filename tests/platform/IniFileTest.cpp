/*
 * Checks reading and changing INI settings at two levels: CIniFile, which works on a file on disk,
 * and IniDocument, which parses text, edits it and gives it back. Most checks compare the exact
 * bytes after a change, because untouched lines, comments, spelling and line ends have to survive
 * it. Other tests cover number formats, buffer limits, command escapes, refused writes and changes
 * made to the file by someone else. The file tests create a SettingsFolders first and work in its
 * home folder.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <clocale>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/IniDocument.h"
#include "platform/IniFile.h"
#include "platform/SettingsFixture.h"

namespace {

// Runs a Python script on a file and returns what it printed, or nothing without python3.
bool RunPython(const std::string& script, const std::string& file, std::string& output)
{
    if (std::system("python3 -c 'import configparser' >/dev/null 2>&1") != 0)
        return false;
    std::string scriptPath = file + ".py";
    SettingsFolders::WriteText(scriptPath, script);
    std::string command = "python3 '" + scriptPath + "' '" + file + "'";
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe)
        return false;
    std::array<char, 4096> buffer {};
    size_t n;
    // Only the n bytes just read are appended, since the buffer has no terminator. Reading to the
    // end before pclose also keeps the script from blocking on a full pipe.
    while ((n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0)
        output.append(buffer.data(), n);
    return ::pclose(pipe) == 0;
}

// Switches the locale of the whole process while the object lives, so code run meanwhile formats
// numbers by it.
class ScopedNumericLocale {
public:
    explicit ScopedNumericLocale(const char* name)
    {
        // A null name only asks for the current locale. The answer is copied because the next
        // setlocale call may overwrite the returned text.
        m_previous = std::setlocale(LC_ALL, nullptr);
        // For a locale that is not installed setlocale returns null and changes nothing; Active()
        // then lets the test skip.
        m_active = std::setlocale(LC_ALL, name) != nullptr;
    }
    ~ScopedNumericLocale()
    {
        std::setlocale(LC_ALL, m_previous.c_str());
        // Numbers go back to the decimal point whatever the saved locale said, so this must follow
        // the line that restores it.
        std::setlocale(LC_NUMERIC, "C");
    }
    bool Active() const { return m_active; }

private:
    std::string m_previous;
    bool m_active = false;
};

} // namespace

TEST(IniFile, PythonConfigparserReadsWhatWeWrite)
{
    SettingsFolders folders;
    CIniFile ini;
    ASSERT_TRUE(ini.WriteString("CutInfo", "Port", "COM2"));
    ASSERT_TRUE(ini.WriteInt("CutInfo", "PaperWidth", 400));
    ASSERT_TRUE(ini.WriteFloat("CutInfo", "ZoomCut", 1.25f));
    ASSERT_TRUE(ini.WriteString("Plotter", "InitCmd", R"(IN;PA0,0;\x1B.@;\r\n)"));
    ASSERT_TRUE(ini.WriteString("Plotter", "Label", "100% done; a=b"));
    // This returns to a section written earlier. The key must join the first CutInfo, since
    // configparser by default raises an error on a repeated section.
    ASSERT_TRUE(ini.WriteInt("CutInfo", "Mirror", -1));
    ASSERT_TRUE(ini.WriteString("PATH", "PALETTE", "/home/u/PALETTE/"));

    std::string out;
    // Interpolation is off because configparser would otherwise treat the percent sign in "100%
    // done" as the start of a reference.
    const char* script = "import sys, configparser\n"
                         "c = configparser.ConfigParser(interpolation=None)\n"
                         "c.read(sys.argv[1], encoding='latin-1')\n"
                         "for s in c.sections():\n"
                         "    for k, v in c.items(s):\n"
                         "        print(s + '|' + k + '|' + v)\n";
    if (!RunPython(script, ini.GetPath(), out))
        GTEST_SKIP() << "python3 with configparser is not available";
    // configparser turns key names into lower case but leaves section names alone. The backslash
    // sequences come back as plain characters: the file stores them unresolved.
    EXPECT_EQ(out,
        "CutInfo|port|COM2\n"
        "CutInfo|paperwidth|400\n"
        "CutInfo|zoomcut|1.2500\n"
        "CutInfo|mirror|-1\n"
        "Plotter|initcmd|IN;PA0,0;\\x1B.@;\\r\\n\n"
        "Plotter|label|100% done; a=b\n"
        "PATH|palette|/home/u/PALETTE/\n");
}

TEST(IniFile, NamesMatchWithoutRegardToCaseAndKeepTheirSpelling)
{
    SettingsFolders folders;
    CIniFile ini;
    ASSERT_TRUE(ini.WriteFloat("SystemParam", "PAGEWIDTH", 620.5f));
    EXPECT_FLOAT_EQ(ini.GetFloat("systemparam", "PageWidth", 400.0f), 620.5f);
    ASSERT_TRUE(ini.WriteInt("SYSTEMPARAM", "pagewidth", 7));
    EXPECT_EQ(ini.GetInt("SystemParam", "PageWidth", 0), 7);
    // One key, in its first spelling and section, with the new value.
    EXPECT_EQ(SettingsFolders::ReadText(ini.GetPath()), "[SystemParam]\nPAGEWIDTH=7\n");
}

TEST(IniFile, ChangesKeepTheOrderAndTheRestOfTheFile)
{
    SettingsFolders folders;
    CIniFile ini;
    SettingsFolders::WriteText(ini.GetPath(), "; settings\n[A]\nOne=1\nTwo=2\n\n[B]\nThree=3\n");
    ASSERT_TRUE(ini.WriteInt("A", "two", 22));
    // The new key goes after Two, the section's last key, and before the blank line that parts A
    // from B. The new section C below goes to the end, behind a blank line of its own.
    ASSERT_TRUE(ini.WriteInt("A", "Four", 4));
    ASSERT_TRUE(ini.WriteInt("C", "Five", 5));
    EXPECT_EQ(SettingsFolders::ReadText(ini.GetPath()),
        "; settings\n[A]\nOne=1\nTwo=22\nFour=4\n\n[B]\nThree=3\n\n[C]\nFive=5\n");
    EXPECT_EQ(ini.GetSectionNames(), (std::vector<std::string> { "A", "B", "C" }));
    EXPECT_EQ(ini.GetKeyNames("a"), (std::vector<std::string> { "One", "Two", "Four" }));

    EXPECT_TRUE(ini.DeleteKey("A", "ONE"));
    // The key is already gone, and deleting nothing counts as failure.
    EXPECT_FALSE(ini.DeleteKey("A", "ONE"));
    EXPECT_TRUE(ini.DeleteSection("b"));
    EXPECT_EQ(ini.GetInt("A", "One", -7), -7);
    // The blank line after Three went with section B, so a single one remains before C.
    EXPECT_EQ(SettingsFolders::ReadText(ini.GetPath()), "; settings\n[A]\nTwo=22\nFour=4\n\n[C]\nFive=5\n");
}

TEST(IniFile, FloatsUseFourDecimalsAndAPointUnderACommaLocale)
{
    SettingsFolders folders;
    ScopedNumericLocale locale("de_DE.UTF-8");
    if (!locale.Active())
        GTEST_SKIP() << "de_DE.UTF-8 locale not installed";
    char probe[16];
    std::snprintf(probe, sizeof probe, "%.1f", 0.5);
    ASSERT_STREQ(probe, "0,5"); // the comma locale is really in force

    CIniFile ini;
    ASSERT_TRUE(ini.WriteFloat("F", "Half", 0.5f));
    // Four decimals round 1.23456 to 1.2346, and that rounded value is what a later read gives.
    ASSERT_TRUE(ini.WriteFloat("F", "Many", 1.23456f));
    ASSERT_TRUE(ini.WriteFloat("F", "Big", 400.0f));
    ASSERT_TRUE(ini.WriteFloat("F", "Negative", -0.25f));
    EXPECT_EQ(SettingsFolders::ReadText(ini.GetPath()),
        "[F]\nHalf=0.5000\nMany=1.2346\nBig=400.0000\nNegative=-0.2500\n");
    EXPECT_FLOAT_EQ(ini.GetFloat("F", "Half", 0), 0.5f);
    EXPECT_FLOAT_EQ(ini.GetFloat("F", "Many", 0), 1.2346f);
    EXPECT_FLOAT_EQ(ini.GetFloat("F", "Negative", 0), -0.25f);
    EXPECT_FLOAT_EQ(ini.GetFloat("F", "Missing", 2.5f), 2.5f);
    ASSERT_TRUE(ini.WriteString("F", "Text", "abc"));
    EXPECT_EQ(ini.GetFloat("F", "Text", 3.0f), 0.0f); // no number gives 0
}

TEST(IniFile, DamagedAndOddFilesReadSensibly)
{
    SettingsFolders folders;
    CIniFile ini;
    SettingsFolders::WriteText(ini.GetPath(),
        "stray=1\r\n"
        "[Cutter]\r\n"
        "  Speed = 30  \r\n"
        "just some words\r\n"
        "Speed=99\r\n"
        "=nokey\r\n"
        "[Empty\r\n"
        "Inside=yes\r\n"
        "[cutter]\r\n"
        "Force=12\r\n"
        "Last=end");
    EXPECT_EQ(ini.GetInt("Cutter", "Speed", 0), 30); // the first of duplicate keys
    EXPECT_EQ(ini.GetInt("Cutter", "Force", 0), 12); // a repeated section adds its keys
    EXPECT_EQ(ini.ReadString("Cutter", "Last"), "end");
    // A header without its closing bracket still opens a section.
    EXPECT_EQ(ini.ReadString("Empty", "Inside"), "yes");
    // A key above the first header belongs to no section, and an empty section name does not reach
    // it.
    EXPECT_EQ(ini.GetInt("", "stray", -1), -1);
    // Speed is listed once although it stands twice, the keys of both Cutter parts are joined, and
    // the line without a key name adds nothing.
    EXPECT_EQ(ini.GetKeyNames("CUTTER"), (std::vector<std::string> { "Speed", "Force", "Last" }));
    EXPECT_FALSE(ini.HasKey("Cutter", "just some words"));

    // A change keeps the odd lines and the CRLF line ends.
    ASSERT_TRUE(ini.WriteInt("Cutter", "Speed", 31));
    std::string text = SettingsFolders::ReadText(ini.GetPath());
    // Only the first Speed changes, the one that reads find; the later 99 stays as it was.
    EXPECT_NE(text.find("Speed=31\r\njust some words\r\nSpeed=99\r\n=nokey\r\n"), std::string::npos) << text;
    // The last line had no line break and still has none.
    EXPECT_EQ(text.substr(text.size() - 10), "\r\nLast=end");
    EXPECT_EQ(text.find("\n\n"), std::string::npos);
}

TEST(IniFile, IntegersReadAsTheProfileReaderDoes)
{
    struct Case {
        const char* text;
        int expected;
    };
    // Leading blanks and a sign are accepted, and reading stops at the first character that is no
    // digit, so "3.9" gives 3. A leading zero does not mean octal: "010" is 10. 4294967295 wraps
    // around in 32 bits to -1.
    const Case cases[]
        = { { "42", 42 }, { "  -5", -5 }, { "+7", 7 }, { "12abc", 12 }, { "abc", 0 }, { "0x1F", 31 },
              { "0XfF", 255 }, { "010", 10 }, { "3.9", 3 }, { "4294967295", -1 }, { "16777215", 0xFFFFFF } };
    SettingsFolders folders;
    CIniFile ini;
    for (const Case& c : cases) {
        ASSERT_TRUE(ini.WriteString("N", "V", c.text));
        // The default differs from each expected value, so the 0 for "abc" proves that text
        // without digits reads as zero and not as the default.
        EXPECT_EQ(ini.GetInt("N", "V", 1234), c.expected) << c.text;
    }
    ASSERT_TRUE(ini.WriteString("N", "V", ""));
    EXPECT_EQ(ini.GetInt("N", "V", 1234), 1234); // an empty value takes the default
    EXPECT_EQ(ini.GetInt("N", "Missing", 1234), 1234);
    EXPECT_EQ(ini.GetInt("Nowhere", "V", 8), 8);
}

TEST(IniFile, BufferReadsStayInsideTheCallersBuffer)
{
    SettingsFolders folders;
    CIniFile ini;
    ASSERT_TRUE(ini.WriteString("S", "Long", "ABCDEFGHIJ"));

    char buffer[12];
    // The filler shows which bytes a read has touched.
    std::memset(buffer, '#', sizeof buffer);
    // Size 5 leaves room for four characters and the terminator at buffer[4], so buffer[5] must
    // still hold the filler.
    ini.ReadString("S", "Long", buffer, 5, "");
    EXPECT_STREQ(buffer, "ABCD");
    EXPECT_EQ(buffer[5], '#'); // nothing past the given size

    std::memset(buffer, '#', sizeof buffer);
    ini.ReadString("S", "Missing", buffer, 8, "");
    // With an empty default all eight bytes are cleared, not just the first.
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(buffer[i], 0) << i;
    EXPECT_EQ(buffer[8], '#');

    // Seven characters and the terminator fill the eight bytes, which cuts the text after
    // "default".
    ini.ReadString("S", "Missing", buffer, 8, "default text");
    EXPECT_STREQ(buffer, "default");
    ini.ReadString("S", "Long", buffer, 0, ""); // no room at all: nothing written
    ini.ReadString("S", "Long", nullptr, 10, "");

    std::string longText(300, 'z');
    ASSERT_TRUE(ini.WriteString("S", "Huge", longText));
    // GetString stops at 200 characters, while ReadString returns all 300.
    EXPECT_EQ(ini.GetString("S", "Huge").size(), 200u);
    EXPECT_EQ(ini.ReadString("S", "Huge"), longText);

    // Command strings: escapes resolved, then cut to the buffer.
    ASSERT_TRUE(ini.WriteString("Plotter", "InitCmd", R"(A\x41\b\q)"));
    std::memset(buffer, '#', sizeof buffer);
    // The resolved text is A, A, the bell byte and a backslash. Size 4 keeps one byte for the
    // terminator, so the backslash is lost; cutting before resolving would give a different
    // result.
    ini.GetCommandString("Plotter", "InitCmd", buffer, 4, "");
    EXPECT_STREQ(buffer, "AA\x07");
    EXPECT_EQ(buffer[4], '#');
    EXPECT_EQ(ini.GetCommandString("Plotter", "InitCmd"), "AA\x07\\");
    // Escapes in the default are resolved too.
    EXPECT_EQ(ini.GetCommandString("Plotter", "Missing", R"(PU;\r\n)"), "PU;\r\n");
}

TEST(IniFile, CommandStringEscapes)
{
    struct Case {
        const char* text;
        const char* expected;
    };
    // \b gives byte 7, and an unknown escape such as \q leaves just a backslash. \x takes two
    // characters: in \x4G the G is used up and only the 4 counts. An escape cut short by the end
    // of the text disappears, and so does a zero byte from \x00.
    const Case cases[] = { { R"(A\x41\b\q)", "AA\x07\\" }, { R"(\\\n\r)", "\\\n\r" }, { R"(a\x4)", "a" },
        { R"(a\x)", "a" }, { R"(\x00b)", "b" }, { R"(\XfF)", "\xFF" }, { R"(\x4G!)", "\x04!" },
        { R"(end\)", "end" }, { "", "" } };
    for (const Case& c : cases)
        EXPECT_EQ(UnescapeCommandString(c.text), c.expected) << c.text;
}

TEST(IniFile, RefusesWhatWouldBreakTheFileAndReportsFailedWrites)
{
    SettingsFolders folders;
    CIniFile ini;
    ASSERT_TRUE(ini.WriteString("S", "Name", "value"));
    // Each refused text would change how the file is split: a line break starts a new line, "=" in
    // a key moves the border to the value, and "]" closes the header early.
    EXPECT_FALSE(ini.WriteString("S", "Name", "two\nlines"));
    EXPECT_FALSE(ini.WriteString("S", "Name", "with\rCR"));
    EXPECT_FALSE(ini.WriteString("S", "Key=1", "x"));
    EXPECT_FALSE(ini.WriteString("S]", "Name", "x"));
    EXPECT_FALSE(ini.WriteString("S", "", "x"));
    EXPECT_FALSE(ini.ErrorText().empty());
    // A refused write leaves both the value and the file as they were.
    EXPECT_EQ(ini.ReadString("S", "Name"), "value");
    EXPECT_EQ(SettingsFolders::ReadText(ini.GetPath()), "[S]\nName=value\n");

    CIniFile nowhere;
    nowhere.SetPath(folders.Home() + "no/such/folder/X.INI");
    EXPECT_FALSE(nowhere.WriteInt("S", "K", 1));
    EXPECT_FALSE(nowhere.ErrorText().empty());
    // The default comes back and not the 1 from above, so a failed write does not linger in
    // memory.
    EXPECT_EQ(nowhere.GetInt("S", "K", 5), 5);
}

TEST(IniFile, SeesChangesMadeByOtherProgramsAndFindsTheFileInAnyCase)
{
    SettingsFolders folders;
    SettingsFolders::WriteText(folders.Home() + "cutters.ini", "[CutInfo]\nPort=COM1\n");
    // This object is global and outlives single tests, yet it has to read from the home folder set
    // up here.
    EXPECT_EQ(g_CuttersIni.ReadString("CutInfo", "Port"), "COM1");
    EXPECT_EQ(g_CuttersIni.GetPath(), folders.Home() + "cutters.ini");
    SettingsFolders::WriteText(folders.Home() + "cutters.ini", "[CutInfo]\nPort=LPT1\nDevice=X\n");
    EXPECT_EQ(g_CuttersIni.ReadString("CutInfo", "Port"), "LPT1");
    // Rewritten in place within one tick of the clock: same file, same size, same time stamp.
    std::string path = folders.Home() + "cutters.ini";
    // The digits 2 to 4 keep the text the same length, so the size gives no hint of the change.
    for (char digit = '2'; digit <= '4'; ++digit) {
        struct stat before { };
        ASSERT_EQ(::stat(path.c_str(), &before), 0);
        SettingsFolders::WriteText(path, std::string("[CutInfo]\nPort=LPT") + digit + "\nDevice=X\n");
        // Putting the old modification time back hides the rewrite from a check of that time as
        // well. A reader that trusted size and modification time would return the previous port.
        const timespec times[2] = { before.st_atim, before.st_mtim };
        ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
        EXPECT_EQ(g_CuttersIni.ReadString("CutInfo", "Port"), std::string("LPT") + digit);
    }
    EXPECT_EQ(g_ProgramIni.GetPath(), folders.Home() + "QUORVINX.INI");
}

TEST(IniFile, BatchWritesTheFileOnce)
{
    SettingsFolders folders;
    CIniFile ini("PALETTE.INI");
    ini.BeginBatch();
    for (int i = 16; i < 400; ++i)
        ASSERT_TRUE(ini.WriteString("PAL0", "Color" + std::to_string(i), "1,2,3"));
    // Reads inside a batch see the pending values, although the file does not exist until
    // EndBatch.
    EXPECT_EQ(ini.ReadString("PAL0", "Color399"), "1,2,3");
    EXPECT_FALSE(ini.Exists());
    ASSERT_TRUE(ini.EndBatch());
    EXPECT_TRUE(ini.Exists());
    // Colors 16 to 399 make 384 keys.
    EXPECT_EQ(ini.GetKeyNames("PAL0").size(), 384u);
}

TEST(IniDocument, ByteOrderMarkAndLineEndsSurviveAChange)
{
    // Each file gets Cutter's Speed set to 31 and a new key Added; untouched lines keep their
    // bytes, new lines take the ending most lines have (the first line's on a tie).
    struct Case {
        const char* name;
        std::string before;
        std::string after;
    };
    const std::string bom = "\xEF\xBB\xBF";
    // In the tie one line ends in CRLF and one in LF, so the new line takes CRLF from the first
    // line while Speed keeps its LF. Without a final break, the old last line gains one because
    // another line now follows it.
    const Case cases[] = {
        { "byte-order mark", bom + "[Cutter]\r\nSpeed=30\r\n", bom + "[Cutter]\r\nSpeed=31\r\nAdded=1\r\n" },
        { "most lines CRLF", "; note\n[Cutter]\r\nSpeed=30\r\nForce=2\r\n",
            "; note\n[Cutter]\r\nSpeed=31\r\nForce=2\r\nAdded=1\r\n" },
        { "most lines LF", "[Cutter]\r\nSpeed=30\nForce=2\n\n",
            "[Cutter]\r\nSpeed=31\nForce=2\nAdded=1\n\n" },
        { "a tie", "[Cutter]\r\nSpeed=30\n", "[Cutter]\r\nSpeed=31\nAdded=1\r\n" },
        { "no final break", "[Cutter]\nSpeed=30", "[Cutter]\nSpeed=31\nAdded=1\n" },
        { "new section", bom + "[Other]\n", bom + "[Other]\n\n[cutter]\nSPEED=31\nAdded=1\n" },
    };
    for (const Case& c : cases) {
        IniDocument doc;
        doc.Parse(c.before);
        EXPECT_EQ(doc.Text(), c.before) << c.name;
        // The name is a char pointer, so one side has to be a std::string for the text to be
        // compared and not the addresses.
        const std::string first = c.name == std::string("new section") ? "Other" : "Cutter";
        // The byte-order mark must not hide the header that follows it or become part of the
        // section's name.
        EXPECT_EQ(doc.SectionNames(), std::vector<std::string> { first }) << c.name;
        // An existing key keeps the spelling in the file; only the case without a Cutter section
        // takes the spelling given here.
        ASSERT_TRUE(doc.SetValue("cutter", "SPEED", "31"));
        ASSERT_TRUE(doc.SetValue("Cutter", "Added", "1"));
        EXPECT_EQ(doc.Text(), c.after) << c.name;
        ASSERT_NE(doc.Find("CUTTER", "speed"), nullptr);
        EXPECT_EQ(*doc.Find("CUTTER", "speed"), "31") << c.name;
    }

    // Through the file as the program reads it.
    SettingsFolders folders;
    SettingsFolders::WriteText(folders.Home() + "Cutters.INI", bom + "[CutInfo]\r\nPort=COM1\r\n");
    EXPECT_EQ(g_CuttersIni.ReadString("CutInfo", "Port"), "COM1");
    ASSERT_TRUE(g_CuttersIni.WriteString("CutInfo", "Port", "COM2"));
    EXPECT_EQ(SettingsFolders::ReadText(g_CuttersIni.GetPath()), bom + "[CutInfo]\r\nPort=COM2\r\n");
}

TEST(IniDocument, ManyKeysAndSectionsReadAndChangeCorrectly)
{
    // A device file: one section of 80,000 keys among many small ones, a section repeated.
    constexpr int Keys = 80000;
    constexpr int Sections = 2000;
    std::string text = "[Head]\r\nName=x\r\n";
    for (int s = 0; s < Sections; ++s)
        text += "[Dev" + std::to_string(s) + "]\r\nA=" + std::to_string(s) + "\r\nB=b\r\n";
    text += "[Keys]\r\n";
    for (int i = 0; i < Keys; ++i)
        text += "Key" + std::to_string(i) + "=" + std::to_string(i) + "\r\n";
    // This repeats Dev7 far from its first part, in another letter case, with one new key and one
    // that the first part already has.
    text += "; end of keys\r\n[dev7]\r\nC=dup\r\nA=second\r\n";

    IniDocument doc;
    doc.Parse(text);
    EXPECT_EQ(doc.Text(), text);
    // With a scan from the top for each key, this loop would pass about 80,000 × 80,000 / 2 = 3.2
    // billion keys.
    for (int i = 0; i < Keys; ++i) {
        const std::string* value = doc.Find("keys", "KEY" + std::to_string(i));
        ASSERT_NE(value, nullptr) << i;
        ASSERT_EQ(*value, std::to_string(i));
    }
    // The keys run from 0 to 79999, so this is the first number past the end.
    EXPECT_EQ(doc.Find("Keys", "Key80000"), nullptr);
    EXPECT_EQ(doc.KeyNames("Keys").size(), size_t(Keys));
    // The two extra sections are Head and Keys; the repeated dev7 is not counted again.
    EXPECT_EQ(doc.SectionNames().size(), size_t(Sections + 2));
    EXPECT_EQ(*doc.Find("DEV7", "a"), "7"); // the first of a repeated key
    EXPECT_EQ(*doc.Find("DEV7", "c"), "dup");
    EXPECT_EQ(doc.KeyNames("dev7"), (std::vector<std::string> { "A", "B", "C" }));

    // New keys go after the last key of the first section of that name.
    ASSERT_TRUE(doc.SetValue("keys", "Extra1", "e1"));
    ASSERT_TRUE(doc.SetValue("Keys", "Extra2", "e2"));
    ASSERT_TRUE(doc.SetValue("Dev7", "D", "d"));
    // Extra3 is added after this deletion and must land directly behind Extra1. An insert position
    // remembered from Extra2 would be out of date.
    ASSERT_TRUE(doc.DeleteKey("KEYS", "extra2"));
    ASSERT_TRUE(doc.SetValue("Keys", "Extra3", "e3"));
    ASSERT_TRUE(doc.SetValue("Dev7", "a", "changed"));
    std::string changed = doc.Text();
    EXPECT_NE(changed.find("[Dev7]\r\nA=changed\r\nB=b\r\nD=d\r\n[Dev8]"), std::string::npos);
    EXPECT_NE(
        changed.find("Key79999=79999\r\nExtra1=e1\r\nExtra3=e3\r\n; end of keys\r\n"), std::string::npos);
    // Extra1 and Extra3 remain of the three added keys.
    EXPECT_EQ(doc.KeyNames("Keys").size(), size_t(Keys + 2));

    // A copy changes on its own.
    IniDocument copy = doc;
    // Changes an old key and adds a new one, so both the stored values and the lookup of names
    // must be separate from the original's.
    ASSERT_TRUE(copy.SetValue("Keys", "Key0", "copy"));
    ASSERT_TRUE(copy.SetValue("Keys", "Extra4", "e4"));
    EXPECT_EQ(*doc.Find("Keys", "Key0"), "0");
    EXPECT_EQ(doc.Find("Keys", "Extra4"), nullptr);
    EXPECT_EQ(*copy.Find("Keys", "Key0"), "copy");
    EXPECT_EQ(*copy.Find("Keys", "Extra4"), "e4");

    // Removing a section removes every part of it; setting a key then starts it again at the end.
    ASSERT_TRUE(doc.DeleteSection("DEV7"));
    EXPECT_FALSE(doc.HasSection("dev7"));
    // C stood only in the second part, so this shows that the repeated section went as well.
    EXPECT_EQ(doc.Find("Dev7", "C"), nullptr);
    ASSERT_TRUE(doc.SetValue("Dev7", "A", "new"));
    EXPECT_EQ(doc.KeyNames("Dev7"), (std::vector<std::string> { "A" }));
    const std::string last = doc.Text();
    // The section restarts behind a blank line, with the CRLF ends that the rest of the text uses.
    const std::string end = "; end of keys\r\n\r\n[Dev7]\r\nA=new\r\n";
    ASSERT_GE(last.size(), end.size());
    EXPECT_EQ(last.substr(last.size() - end.size()), end);
}
