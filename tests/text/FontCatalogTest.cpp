/*
 * Checks a font catalogue addressed by slot, group and index: how groups grow when fonts are
 * added, what failed look-ups return, how names are searched, and how fixed-width name and file
 * tables are laid out. Each test builds its own catalogue, so no state passes between them.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "text/FontCatalog.h"

namespace {

std::unique_ptr<CFontEntry> Font(const std::string& file, const std::string& name)
{
    return std::make_unique<CFontEntry>(file, name);
}

} // namespace

TEST(FontCatalog, AddingToALaterGroupCreatesTheEmptyGroupsBeforeIt)
{
    CFontCatalog catalog;
    EXPECT_EQ(catalog.GetGroupCount(4), 0);
    // Groups count from 0, so adding to group 2 of an untouched slot leaves three groups, with 0
    // and 1 empty.
    ASSERT_TRUE(catalog.AddFont(4, 2, Font("/fonts/kai.cft", "Kai")));
    EXPECT_EQ(catalog.GetGroupCount(4), 3);
    EXPECT_EQ(catalog.GetFontCount(4, 0), 0);
    EXPECT_EQ(catalog.GetFontCount(4, 1), 0);
    ASSERT_TRUE(catalog.AddFont(4, 2, Font("/fonts/hei.cft", "Hei")));
    std::string name;
    EXPECT_TRUE(catalog.GetFontName(4, 2, 1, name));
    EXPECT_EQ(name, "Hei");
    EXPECT_TRUE(catalog.GetFileName(4, 2, 0, name));
    EXPECT_EQ(name, "/fonts/kai.cft");

    // A refused add must leave no trace: the count of slot 30 is still 0 afterwards.
    EXPECT_FALSE(catalog.AddFont(4, -1, Font("", "x")));
    EXPECT_FALSE(catalog.AddFont(30, 0, Font("", "x")));
    EXPECT_FALSE(catalog.AddFont(-1, 0, Font("", "x")));
    EXPECT_EQ(catalog.GetGroupCount(30), 0);

    catalog.Clear();
    EXPECT_EQ(catalog.GetGroupCount(4), 0);
}

TEST(FontCatalog, LookUpsOutsideTheCatalogueFailWithAnEmptyName)
{
    CFontCatalog catalog;
    catalog.AddFont(0, 0, Font("", "Arial"));
    struct Case {
        int slot, group, index;
    };
    // In order: index below and past the single font, group past and below the only one, slot
    // above and below the range, and a valid slot that holds nothing.
    for (const Case& c : { Case { 0, 0, -1 }, Case { 0, 0, 1 }, Case { 0, 1, 0 }, Case { 0, -1, 0 },
             Case { 30, 0, 0 }, Case { -1, 0, 0 }, Case { 1, 0, 0 } }) {
        // The old text is set again before each call, because a failed look-up has to clear the
        // string and not just leave it alone.
        std::string name = "stale";
        EXPECT_FALSE(catalog.GetFontName(c.slot, c.group, c.index, name));
        EXPECT_EQ(name, "");
        name = "stale";
        EXPECT_FALSE(catalog.GetFileName(c.slot, c.group, c.index, name));
        EXPECT_EQ(name, "");
        EXPECT_EQ(catalog.GetEntry(c.slot, c.group, c.index), nullptr);
    }
}

TEST(FontCatalog, FindIsExactAndTheFirstMatchWins)
{
    CFontCatalog catalog;
    catalog.AddFont(2, 0, Font("", "Arial"));
    catalog.AddFont(2, 0, Font("", "Courier"));
    catalog.AddFont(2, 0, Font("", "Arial"));
    EXPECT_EQ(catalog.FindFont(2, 0, "Arial"), 0);
    EXPECT_EQ(catalog.FindFont(2, 0, "Courier"), 1);
    EXPECT_EQ(catalog.FindFont(2, 0, "arial"), -1);
    EXPECT_EQ(catalog.FindFont(2, 1, "Arial"), -1);
    EXPECT_EQ(catalog.FindFont(31, 0, "Arial"), -1);
}

TEST(FontCatalog, NameTablesHoldFixedRecordsAndAClosingZeroRecord)
{
    CFontCatalog catalog;
    catalog.AddFont(1, 0, Font("/usr/share/fonts/a.ttf", "Alpha"));
    catalog.AddFont(1, 0, Font("/b.ttf", "Beta"));
    catalog.AddFont(1, 0, Font("/c.ttf", std::string(60, 'G')));
    MemoryHandle table = catalog.GetNameTable(1, 0, 40);
    ASSERT_TRUE(table);
    // Three fonts and the closing record make 4 * 40 = 160 bytes.
    ASSERT_EQ(table->Size(), 160u);
    const char* data = reinterpret_cast<const char*>(table->Data());
    EXPECT_STREQ(data, "Alpha");
    EXPECT_STREQ(data + 40, "Beta");
    // A name longer than the record is cut so that the record keeps its NUL.
    EXPECT_EQ(std::string(data + 80), std::string(39, 'G'));
    for (int i = 120; i < 160; ++i)
        EXPECT_EQ(data[i], 0) << i;

    MemoryHandle files = catalog.GetFileTable(1, 0, 8);
    ASSERT_TRUE(files);
    ASSERT_EQ(files->Size(), 32u);
    // A record of 8 bytes keeps 7 characters and the NUL, so the path is cut after "/usr/sh".
    EXPECT_STREQ(reinterpret_cast<const char*>(files->Data()), "/usr/sh");
    EXPECT_STREQ(reinterpret_cast<const char*>(files->Data()) + 8, "/b.ttf");

    // Adding to group 2 brings the empty group 1 into being, while group 3 still does not exist;
    // both give no table.
    catalog.AddFont(1, 2, Font("", "Mount2"));
    EXPECT_FALSE(catalog.GetNameTable(1, 1, 40)); // an empty group
    EXPECT_FALSE(catalog.GetNameTable(1, 3, 40));
    EXPECT_FALSE(catalog.GetNameTable(30, 0, 40));
    EXPECT_FALSE(catalog.GetNameTable(1, 0, 0));
}
