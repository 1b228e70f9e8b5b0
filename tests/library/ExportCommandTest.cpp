/*
 * Runs the export command in a started program, with a function that supplies the file name. One
 * line goes into the open document and is exported first to a file that can be written, then to
 * one that cannot; the count of captured message boxes tells the two outcomes apart.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "app/StartedProgram.h"
#include "library/ExportCommands.h"
#include "model/LineSeg.h"
#include "model/SegArray.h"
#include "resources/CommandIds.h"

namespace fs = std::filesystem;

namespace {

class ExportCommand : public StartedProgram {
protected:
    void SetUp() override
    {
        RegisterExportCommands();
        StartedProgram::SetUp();
    }
    void TearDown() override
    {
        // The asker refers to a local string of the test that no longer exists here, so it is
        // dropped before the program shuts down.
        SetExportFileAsker({});
        StartedProgram::TearDown();
    }
};

// The command writes the kind its name asks for; a file it cannot write is said so, with the
// name, and the remembered folder is the chosen file's.
TEST_F(ExportCommand, WritesTheChosenFileAndReportsOneItCannotWrite)
{
    ASSERT_FALSE(App()->Documents().empty());
    auto* line = new CLineSeg;
    line->m_start = { 10.03f, 5.5f };
    line->m_end = { 20, 5.5f };
    line->RecalcBox();
    App()->Documents().back()->GetDocument()->GetSegArray().Add(line);

    const fs::path dir = fs::path(m_folders.Home()) / "exports";
    fs::create_directories(dir);
    std::string chosen = (dir / "line.plt").string();
    SetExportFileAsker([&chosen](const std::string&) { return chosen; });
    const size_t boxes = m_capture->Shown().size();
    ASSERT_TRUE(Execute(ID_EXPORT_FILE));
    std::ifstream in(dir / "line.plt", std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str(), "IN;\r\nPA;\r\nSP1;\r\nPU401,220;\r\nPD800,220;\r\n\r\n");
    EXPECT_EQ(m_capture->Shown().size(), boxes);

    // line.plt is a file by now, so no file can be created below it.
    chosen = (dir / "line.plt" / "x.eps").string();
    ASSERT_TRUE(Execute(ID_EXPORT_FILE));
    ASSERT_EQ(m_capture->Shown().size(), boxes + 1);
    EXPECT_NE(m_capture->Shown().back().text.find(chosen), std::string::npos)
        << m_capture->Shown().back().text;
}

} // namespace
