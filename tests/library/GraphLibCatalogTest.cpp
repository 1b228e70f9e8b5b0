#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "library/GraphLibCatalog.h"
#include "library/GraphLibCatalogFixture.h"
#include "model/GraphlibSeg.h"
#include "platform/SettingsFixture.h"

using namespace graphlibtest;

namespace {

class GraphLibCatalogTest : public ::testing::Test {
protected:
    void SetUp() override { m_previous = SetGraphlibSymbolSource(nullptr); }
    void TearDown() override
    {
        SetGraphlibSymbolSource(m_previous);
        // The next test's folder is its own: nothing of this one stays listed.
        g_GraphLibCatalog.Mount();
    }

    static std::vector<std::string> Listing()
    {
        std::vector<std::string> out;
        for (size_t i = 0; i < g_GraphLibCatalog.Count(); ++i) {
            std::string file, name;
            EXPECT_TRUE(g_GraphLibCatalog.GetLibFileName(i, file));
            EXPECT_TRUE(g_GraphLibCatalog.GetLibName(i, name));
            out.push_back(file + "=" + name);
        }
        return out;
    }

    SettingsFolders m_folders;
    MountFolder m_mount { m_folders.Home() };
    CGraphlibSymbolSource* m_previous = nullptr;
};

// Documents keep a library's place: the listing is by file name with case ignored, whatever
// order the folder gives; files that are no libraries are left out; removing one moves the
// later ones up.
TEST_F(GraphLibCatalogTest, ListsLibrariesByNameIgnoringCase)
{
    m_mount.Make("gamma.Lib", "Gamma", {});
    m_mount.Make("ALPHA2.LIB", "Alpha two", {});
    m_mount.Make("beta.LIB", "Beta", { { "Arrows", { kSquare } } });
    m_mount.Make("Alpha.lib", "Alpha", {});
    m_mount.Make("Delta.libx", "Delta", {});
    std::ofstream(m_mount.Folder() + "broken.lib") << "not a library at all";
    std::ofstream(m_mount.Folder() + "notes.txt") << "QLIB";
    std::filesystem::create_directories(m_mount.Folder() + "folder.lib");

    EXPECT_EQ(g_GraphLibCatalog.Mount(), 4u);
    const std::vector<std::string> want
        = { "Alpha.lib=Alpha", "ALPHA2.LIB=Alpha two", "beta.LIB=Beta", "gamma.Lib=Gamma" };
    EXPECT_EQ(Listing(), want);
    std::string text;
    EXPECT_FALSE(g_GraphLibCatalog.GetLibName(4, text));
    EXPECT_FALSE(g_GraphLibCatalog.GetLibFileName(4, text));
    EXPECT_FALSE(g_GraphLibCatalog.GetGlyph(4, 0, 0, nullptr));

    std::filesystem::remove(m_mount.Folder() + "ALPHA2.LIB");
    EXPECT_EQ(g_GraphLibCatalog.Mount(), 3u);
    EXPECT_EQ(
        Listing(), (std::vector<std::string> { "Alpha.lib=Alpha", "beta.LIB=Beta", "gamma.Lib=Gamma" }));

    std::filesystem::remove_all(m_mount.Folder());
    EXPECT_EQ(g_GraphLibCatalog.Mount(), 0u);
}

// No fixed number of libraries or length of names.
TEST_F(GraphLibCatalogTest, HoldsMoreLibrariesThanAFixedTable)
{
    const std::string longName(47, 'N');
    // Empty libraries, written plainly: a safe replace for each would only slow the test.
    const std::vector<uint8_t> header = GraphLibHeader::MakeNew("x", longName).ToBytes();
    for (int i = 0; i < 600; ++i) {
        char file[32];
        std::snprintf(file, sizeof file, "L%03d.LIB", i);
        std::ofstream(m_mount.Folder() + file, std::ios::binary)
            .write(reinterpret_cast<const char*>(header.data()), static_cast<std::streamsize>(header.size()));
    }
    EXPECT_EQ(g_GraphLibCatalog.Mount(), 600u);
    std::string file, name;
    ASSERT_TRUE(g_GraphLibCatalog.GetLibFileName(599, file));
    EXPECT_EQ(file, "L599.LIB");
    ASSERT_TRUE(g_GraphLibCatalog.GetLibName(599, name));
    EXPECT_EQ(name, longName);
}

// A Graphlib block of a library source draws the library's symbol as CGraphLib decodes it,
// under the block matrix; a symbol or library that is not there gives none.
TEST_F(GraphLibCatalogTest, BlockOutlineIsTheDecodedSymbolUnderItsMatrix)
{
    m_mount.Make("a.lib", "A", { { "Squares", { kSquare } } });
    const std::string path
        = m_mount.Make("b.lib", "B", { { "One", { kSquare } }, { "Two", { kSquare, kArrow } } });
    ASSERT_EQ(g_GraphLibCatalog.Mount(), 2u);
    InstallGraphlibSymbolSource();

    CGraphlibSeg seg(kGraphlibFirstLibrary + 1, 1, 1);
    seg.m_matrix = CMatrix(0.05f, 0.01f, -0.02f, 0.04f, 30, 40);
    std::unique_ptr<COutlinePath> got = seg.GetOutline(nullptr, nullptr);
    ASSERT_TRUE(got);
    CGraphLib lib;
    ASSERT_TRUE(lib.Load(path));
    std::unique_ptr<COutlinePath> want = lib.GetGlyph(1, 1, &seg.m_matrix);
    ASSERT_TRUE(want);
    want->ApplyMatrix();
    ExpectSamePoints(PointsOf(*got), PointsOf(*want));
    EXPECT_EQ(seg.m_box.left, want->Box().left);
    EXPECT_EQ(seg.m_box.bottom, want->Box().bottom);

    struct Missing {
        uint16_t source, code, index;
    } missing[] = { { 4, 0, 0 }, { 3, 2, 0 }, { 3, 1, 2 }, { 3, 1, 255 } };
    for (const Missing& m : missing) {
        CGraphlibSeg absent(m.source, m.code, m.index);
        EXPECT_FALSE(absent.GetOutline(nullptr, nullptr)) << m.source << " " << m.code << " " << m.index;
    }
}

} // namespace
