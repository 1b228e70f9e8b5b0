#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QComboBox>
#include <QListWidget>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "BoxTestSupport.h"
#include "model/Seg.h"
#include "model/SegArray.h"
#include "platform/DialogRunner.h"
#include "platform/MovableMemory.h"
#include "text/FontChangeDlg.h"

namespace {

// Slot 0 ANSI, 1 GB2312, 2 BIG5.
constexpr const char* kLanguages = "[LANGUAGE0]\nID=0\nNAME=English\n"
                                   "[LANGUAGE1]\nID=134\nNAME=Chinese GB\n"
                                   "[LANGUAGE2]\nID=136\nNAME=Chinese BIG5\n";

struct Missing {
    std::string name;
    int charset, fontType, fontIndex;
};

struct Replacement {
    int oldCode, oldIndex, newCode, newIndex;
    bool operator==(const Replacement&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Replacement& r)
{
    return out << "{" << r.oldCode << "," << r.oldIndex << " -> " << r.newCode << "," << r.newIndex << "}";
}

// A text block that reports the given fonts as missing, as a Text block writes them, and
// records what it is told to replace.
class MissingFontsSeg : public CSeg {
public:
    MissingFontsSeg(std::vector<Missing> missing, std::vector<Replacement>& replaced)
        : m_missing(std::move(missing))
        , m_replaced(replaced)
    {
        m_kind = SEG_TEXT;
    }
    void CollectFonts(const MovableMemory*, std::vector<std::string>& missing) override
    {
        for (const Missing& m : m_missing) {
            char line[128];
            std::snprintf(line, sizeof line, "%-40s  -[%d,%d,%d] -{0,0}", m.name.c_str(), m.charset,
                m.fontType, m.fontIndex);
            missing.emplace_back(line);
        }
    }
    void ReplaceFont(uint16_t oldCode, uint16_t oldIndex, uint16_t newCode, uint16_t newIndex) override
    {
        m_replaced.push_back({ oldCode, oldIndex, newCode, newIndex });
    }

private:
    std::vector<Missing> m_missing;
    std::vector<Replacement>& m_replaced;
};

// Windows fonts for English and GB2312, TrueType files for GB2312 and BIG5 only.
class FontChangeDlgTest : public ::testing::Test {
protected:
    FontChangeDlgTest()
        : m_languages(kLanguages)
        , m_catalogs(&m_win, &m_ttf, nullptr)
        , m_table(MovableMemory::Allocate(4))
    {
        m_win.AddFont(0, 0, std::make_unique<CFontEntry>("", "Alpha Sans"));
        m_win.AddFont(0, 0, std::make_unique<CFontEntry>("", "Beta Serif"));
        m_win.AddFont(1, 0, std::make_unique<CFontEntry>("", "Gamma Hei"));
        m_win.AddFont(1, 0, std::make_unique<CFontEntry>("", "Delta Song"));
        m_ttf.AddFont(1, 0, std::make_unique<CFontEntry>("/f/kai.ttf", "Kai File"));
        m_ttf.AddFont(2, 0, std::make_unique<CFontEntry>("/f/ming.ttf", "Ming File"));
        m_ttf.AddFont(2, 0, std::make_unique<CFontEntry>("/f/hei.ttf", "Hei File"));
    }
    ~FontChangeDlgTest() override { m_segs.RemoveAll(); }

    void Document(std::vector<Missing> missing)
    {
        m_blocks.push_back(std::make_unique<MissingFontsSeg>(std::move(missing), m_replaced));
        m_segs.Add(m_blocks.back().get());
    }
    // Runs the dialog with the script; the result of the run.
    int Run(const std::function<void(QDialog&)>& script, int* runs = nullptr)
    {
        CFontChangeDlg dialog;
        dialog.SetFontTable(m_table.get());
        dialog.SetSegArray(&m_segs);
        DialogScriptScope scope([&](QDialog& d) {
            script(d);
            return d.isVisible() ? int(QDialog::Rejected) : d.result();
        });
        const int result = dialog.DoModal();
        if (runs)
            *runs = scope.Runs();
        return result;
    }

    LanguageScope m_languages;
    CFontCatalog m_win, m_ttf;
    RegisteredCatalogs m_catalogs;
    MemoryHandle m_table;
    std::vector<std::unique_ptr<MissingFontsSeg>> m_blocks;
    CSegArray m_segs;
    std::vector<Replacement> m_replaced;
};

QListWidget* List(QDialog& d, int id)
{
    return d.findChild<QListWidget*>(QString::number(id));
}

QComboBox* Types(QDialog& d)
{
    return d.findChild<QComboBox*>(QString::number(IDC_CHANGE_FONT_TYPES));
}

void PressOk(QDialog& d)
{
    d.findChild<QAbstractButton*>("1")->click();
}

// The user picks a font type (as the drop-down reports a choice) and then a font.
void Choose(QDialog& d, int typeRow, int fontRow)
{
    QComboBox* types = Types(d);
    types->setCurrentIndex(typeRow);
    emit types->activated(typeRow);
    List(d, IDC_CHANGE_FONTS)->setCurrentRow(fontRow);
}

TEST(FontChangeLineTest, NumbersAreReadFromTheFixedEndOfTheLine)
{
    struct Case {
        const char* line;
        bool ok;
        UnavailableFontLine expected;
    };
    const Case cases[] = {
        { "Old Hei                                   -[134,0,3] -{0,0}", true,
            { "Old Hei", 134, 0, 3, 0, 0 } },
        { "Odd [9,8,7] {6,5} Font                    -[136,2,12] -{1,4}", true,
            { "Odd [9,8,7] {6,5} Font", 136, 2, 12, 1, 4 } },
        { "A, B {x}                                  -[0,1,0] -{2,3}", true, { "A, B {x}", 0, 1, 0, 2, 3 } },
        { "No numbers here", false, {} },
        { "Cut short -[134,0", false, {} },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        UnavailableFontLine got;
        ASSERT_EQ(ParseUnavailableFontLine(c.line, got), c.ok);
        if (!c.ok)
            continue;
        EXPECT_EQ(got.name, c.expected.name);
        EXPECT_EQ(got.charset, c.expected.charset);
        EXPECT_EQ(got.fontType, c.expected.fontType);
        EXPECT_EQ(got.fontIndex, c.expected.fontIndex);
        EXPECT_EQ(got.typeRow, c.expected.typeRow);
        EXPECT_EQ(got.fontRow, c.expected.fontRow);
    }
}

TEST_F(FontChangeDlgTest, EndsBeforeShowingWithoutInputOrWithoutMissingFonts)
{
    Document({});
    int runs = -1;
    EXPECT_EQ(Run([](QDialog&) {}, &runs), QDialog::Accepted);
    EXPECT_EQ(runs, 0);

    CFontChangeDlg noInput;
    EXPECT_EQ(noInput.DoModal(), -1);
    noInput.SetFontTable(m_table.get());
    EXPECT_EQ(noInput.DoModal(), -1);
    EXPECT_TRUE(m_replaced.empty());
}

TEST_F(FontChangeDlgTest, ChoosingAFontMarksTheLineAndMovesToTheNextFont)
{
    Document({ { "Lost Hei", 134, 0, 5 }, { "Lost Sans", 0, 0, 9 } });
    const int result = Run([](QDialog& d) {
        QListWidget* missing = List(d, IDC_UNAVAILABLE_FONTS);
        ASSERT_EQ(missing->count(), 2);
        EXPECT_EQ(missing->currentRow(), 0);
        // The GB2312 types: Windows fonts and TrueType files; the first type's fonts.
        ASSERT_EQ(Types(d)->count(), 2);
        EXPECT_EQ(List(d, IDC_CHANGE_FONTS)->count(), 2);
        Choose(d, 1, 0);
        EXPECT_TRUE(missing->item(0)->text().endsWith("{1,0}")) << missing->item(0)->text().toStdString();
        EXPECT_EQ(missing->currentRow(), 1);
        ASSERT_EQ(Types(d)->count(), 1); // English: Windows fonts only
        Choose(d, 0, 1);
        EXPECT_TRUE(missing->item(1)->text().endsWith("{0,1}"));
        EXPECT_EQ(missing->currentRow(), 1); // the last one keeps the selection
        PressOk(d);
    });
    EXPECT_EQ(result, QDialog::Accepted);
    const std::vector<Replacement> expected = {
        { 134, 5, 0x100 | 134, 0 },
        { 0, 9, 0, 1 },
    };
    EXPECT_EQ(m_replaced, expected);
}

// Each entry keeps the font type it was mapped to: the type list on show at OK belongs to the
// character set shown last, whose rows stand for other types.
TEST_F(FontChangeDlgTest, EachFontIsReplacedWithTheTypeChosenForIt)
{
    Document({ { "Lost Hei", 134, 0, 5 }, { "Lost Ming", 136, 1, 2 } });
    Run([](QDialog& d) {
        Choose(d, 0, 1); // GB2312: row 0 is the Windows fonts
        Choose(d, 0, 1); // BIG5: row 0 is the TrueType files
        PressOk(d);
    });
    const std::vector<Replacement> expected = {
        { 134, 5, 134, 1 },
        { 0x100 | 136, 2, 0x100 | 136, 1 },
    };
    EXPECT_EQ(m_replaced, expected);
}

// OK maps only what the user mapped: a font left alone keeps its name in the text, for a
// machine that has it.
TEST_F(FontChangeDlgTest, FontsLeftUnmappedStayAsTheDocumentNamesThem)
{
    Document({ { "Lost Hei", 134, 0, 5 }, { "Lost Sans", 0, 0, 9 } });
    Run([](QDialog& d) { PressOk(d); });
    EXPECT_TRUE(m_replaced.empty());

    Run([](QDialog& d) {
        Choose(d, 0, 0);
        PressOk(d);
    });
    const std::vector<Replacement> expected = { { 134, 5, 134, 0 } };
    EXPECT_EQ(m_replaced, expected);
}

// Brackets, commas and braces in a font's name do not change the numbers read for it.
TEST_F(FontChangeDlgTest, NamesWithDelimitersAreMappedByTheirOwnNumbers)
{
    Document({ { "Odd [0,0,1], {1,1} Hei", 136, 1, 4 } });
    Run([](QDialog& d) {
        // The BIG5 font types (TrueType files only) and their fonts.
        ASSERT_EQ(Types(d)->count(), 1);
        EXPECT_TRUE(Types(d)->itemText(0).startsWith("Chinese BIG5TTF Fonts"));
        ASSERT_EQ(List(d, IDC_CHANGE_FONTS)->count(), 2);
        Choose(d, 0, 1);
        PressOk(d);
    });
    const std::vector<Replacement> expected = { { 0x100 | 136, 4, 0x100 | 136, 1 } };
    EXPECT_EQ(m_replaced, expected);
}

TEST_F(FontChangeDlgTest, CancelReplacesNothing)
{
    Document({ { "Lost Hei", 134, 0, 5 } });
    const int result = Run([](QDialog& d) {
        Choose(d, 1, 0);
        d.findChild<QAbstractButton*>("2")->click();
    });
    EXPECT_EQ(result, QDialog::Rejected);
    EXPECT_TRUE(m_replaced.empty());
}

} // namespace
