/*
 * Checks the text store behind the editor pane, which keeps one text per document and moves it to
 * and from a length-prefixed section of a file. Documents are told apart by address alone, so the
 * tests pass pointers to local ints; calls without a pointer work on the current document. Text
 * arrives through SetText, ReadFromFile or AppendText, and the last two add to what is there.
 * CommandLog catches the commands sent to the main window while no window exists.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/ByteIO.h"
#include "platform/Commands.h"
#include "platform/FileStream.h"
#include "platform/MovableMemory.h"
#include "resources/Resource.h"
#include "text/TextEditorDlg.h"

namespace {

// The length counts the closing NUL: "abc" becomes 4, 0, 0, 0, 'a', 'b', 'c', 0.
std::vector<uint8_t> Section(const std::string& text)
{
    ByteWriter out;
    out.U32(static_cast<uint32_t>(text.size() + 1));
    out.CString(text);
    return out.Take();
}

// Records the commands the pane sends to the main window.
class CommandLog {
public:
    CommandLog()
    {
        // The sink holds a pointer to this object, so the destructor has to put the previous one
        // back before the object goes; a copy would restore it twice.
        m_previous = SetMainWindowCommandSink([this](int id, const void*) { ids.push_back(id); });
    }
    ~CommandLog() { SetMainWindowCommandSink(m_previous); }
    CommandLog(const CommandLog&) = delete;
    CommandLog& operator=(const CommandLog&) = delete;
    std::vector<int> ids;

private:
    CommandSink m_previous;
};

TEST(TextEditorDlgTest, TextsRoundTripThroughTheSection)
{
    std::string longText;
    // More than 300000 bytes, so a length cut to 16 bits could not pass.
    for (int i = 0; longText.size() < 300000; ++i)
        longText += "line " + std::to_string(i) + "\r\n";
    const std::string texts[] = {
        "",
        "abc",
        // GBK: two characters, a line break, two more; kept as the bytes they are
        "\xC4\xE3\xBA\xC3\r\n\xCA\xC0\xBD\xE7",
        longText,
    };
    for (const std::string& text : texts) {
        SCOPED_TRACE(text.substr(0, 20));
        CTextEditorDlg pane;
        int a = 0, b = 0;
        pane.SetText(&a, text);
        MemoryFile file;
        EXPECT_EQ(pane.WriteToFile(file, &a), text.empty() ? 0 : 1);
        // An empty text is written as a bare zero length, not as length 1 with a lone NUL.
        std::vector<uint8_t> expected = text.empty() ? std::vector<uint8_t>(4, 0) : Section(text);
        EXPECT_EQ(file.Bytes(), expected);

        MemoryFile in(file.Bytes());
        EXPECT_EQ(pane.ReadFromFile(in, &b), text.empty() ? 0 : 1);
        EXPECT_EQ(pane.GetText(&b), text);
        EXPECT_TRUE(pane.ErrorText().empty());
        // The read ends exactly behind the section, where the next part of a file would begin.
        EXPECT_EQ(in.Position(), in.Length());

        MemoryFile again;
        pane.WriteToFile(again, &b);
        EXPECT_EQ(again.Bytes(), file.Bytes());
    }
}

TEST(TextEditorDlgTest, DamagedSectionsAreRefusedAndLeaveTheText)
{
    // Length 10 has just four bytes behind it. 0xFFFFFFFF plus the four bytes of the field wraps
    // to 3 in 32 bits, so a check by that sum would let it pass. In the last case the length 3
    // covers 'a', 'b', 'c' and leaves the NUL outside.
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    } cases[] = {
        { "shorter than its length field", { 5, 0 } },
        { "length past the end", { 10, 0, 0, 0, 'a', 'b', 'c', 0 } },
        { "huge length", { 0xFF, 0xFF, 0xFF, 0xFF, 'a', 0 } },
        { "no NUL within the section", { 3, 0, 0, 0, 'a', 'b', 'c', 0 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CTextEditorDlg pane;
        pane.SetText("kept");
        MemoryFile file(c.bytes);
        EXPECT_EQ(pane.ReadFromFile(file), 0);
        EXPECT_FALSE(pane.ErrorText().empty());
        EXPECT_EQ(pane.GetText(), "kept");
        // The refusal is reported through ErrorText, while the file itself does not count as
        // failed.
        EXPECT_FALSE(file.Failed());
    }
}

TEST(TextEditorDlgTest, SectionTextEndsAtItsFirstNul)
{
    CTextEditorDlg pane;
    MemoryFile file(std::vector<uint8_t> { 6, 0, 0, 0, 'a', 'b', 0, 'c', 'd', 0, 'x' });
    EXPECT_EQ(pane.ReadFromFile(file), 1);
    EXPECT_EQ(pane.GetText(), "ab");
    // The whole section is consumed, 4 + 6 = 10 bytes, although the text ended at "ab"; the 'x' is
    // left for the next reader.
    EXPECT_EQ(file.Position(), 10u);

    MemoryFile empty(std::vector<uint8_t> { 0, 0, 0, 0 });
    // The result is 0 as for a damaged section; the empty error text is what tells the two apart.
    EXPECT_EQ(pane.ReadFromFile(empty), 0);
    EXPECT_TRUE(pane.ErrorText().empty());
}

// Opening one document's text never puts it into another document's section.
TEST(TextEditorDlgTest, EachDocumentKeepsItsOwnText)
{
    CTextEditorDlg pane;
    int first = 0, second = 0;
    MemoryFile in(Section("abc"));
    ASSERT_EQ(pane.ReadFromFile(in, &first), 1);
    EXPECT_EQ(pane.GetText(&first), "abc");
    EXPECT_EQ(pane.GetText(&second), "");

    MemoryFile saved;
    EXPECT_EQ(pane.WriteToFile(saved, &second), 0);
    EXPECT_EQ(saved.Bytes(), std::vector<uint8_t>(4, 0));

    // A second section read into the same document follows after the separator.
    MemoryFile more(Section("def"));
    pane.ReadFromFile(more, &first);
    EXPECT_EQ(pane.GetText(&first), "abc\r\rdef");

    pane.SetCurrentDocument(&first);
    EXPECT_EQ(pane.GetText(), "abc\r\rdef");
    // Closing the current document also clears the current pointer, so later calls cannot reach a
    // document that is gone.
    pane.CloseDocument(&first);
    EXPECT_EQ(pane.CurrentDocument(), nullptr);
    EXPECT_EQ(pane.GetText(&first), "");
}

TEST(TextEditorDlgTest, ImportedTextFollowsTheCurrentText)
{
    CommandLog log;
    CTextEditorDlg pane;
    auto block = MovableMemory::Allocate(8);
    // Eight bytes leave out the literal's own end; the NUL after "xyz" is what stops the import
    // before "tail".
    std::memcpy(block->MutableData(), "xyz\0tail", 8);
    EXPECT_EQ(pane.AppendText(block.get()), 1);
    EXPECT_EQ(pane.GetText(), "xyz");
    pane.SetText("notes");
    pane.AppendText(block.get());
    // A line break goes between old and new text, while the first import into an empty text got
    // none.
    EXPECT_EQ(pane.GetText(), "notes\r\nxyz");
    EXPECT_EQ(pane.AppendText(nullptr), 0);
    // Without a window the pane asks the main window to show it.
    EXPECT_EQ(log.ids, (std::vector<int> { ID_SHOW_TEXT_EDITOR, ID_SHOW_TEXT_EDITOR }));

    pane.SetHasWindow(true);
    MemoryFile in(Section("abc"));
    pane.ReadFromFile(in);
    EXPECT_EQ(log.ids.size(), 2u);
}

} // namespace
