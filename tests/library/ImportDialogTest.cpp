// The open dialog of import and Get Image: the program's filter text as the toolkit's filters,
// the real dialog driven through the dialog script, and the chosen path kept as chosen.

#include <gtest/gtest.h>

#include <QFileDialog>

#include <filesystem>
#include <fstream>

#include "library/Import.h"
#include "library/ImportDlg.h"
#include "platform/DialogRunner.h"
#include "platform/SettingsFixture.h"

namespace fs = std::filesystem;

namespace {

TEST(ImportDialog, FilterTextBecomesFiltersMatchingBothCases)
{
    struct Case {
        const char* filter;
        QStringList want;
    } cases[] = {
        { "TextFiles(*.TXT)|*.Txt|", { "TextFiles (*.TXT *.txt)" } },
        { "Durven5.6x For95 (*.QVW)|*.QVW|HP-GL (*.PLT)|*.PLT|",
            { "Durven5.6x For95 (*.QVW *.qvw)", "HP-GL (*.PLT *.plt)" } },
        { "EPS, Illustrator (*.EPS;*.AI)|*.EPS;*.AI|", { "EPS, Illustrator (*.EPS *.eps *.AI *.ai)" } },
        { "No patterns||Dangling", {} },
        { "", {} },
    };
    for (const Case& c : cases)
        EXPECT_EQ(ToQtFilters(c.filter), c.want) << c.filter;
}

// The real dialog, scripted: title, folder and filters as asked; the file picked in it comes
// back exactly, upper- and lower-case letters as they are.
TEST(ImportDialog, RealDialogGivesThePathAsChosen)
{
    SettingsFolders folders;
    const fs::path dir = fs::path(folders.Home()) / "Mixed Case";
    fs::create_directories(dir);
    const std::string file = (dir / "Shop Front.Tif").string();
    std::ofstream(file) << "II*";

    QString title;
    QStringList filters;
    QString directory;
    DialogScriptScope script([&](QDialog& dialog) {
        auto& files = dynamic_cast<QFileDialog&>(dialog);
        title = files.windowTitle();
        filters = files.nameFilters();
        directory = files.directory().absolutePath();
        files.selectFile(QString::fromStdString(file));
        return int(QDialog::Accepted);
    });
    std::string path;
    EXPECT_EQ(RunOpenDialog(path, "Get Image", "Tif Files (*.tif)|*.tif|", dir.string()), 7);
    EXPECT_EQ(path, file);
    EXPECT_EQ(title, "Get Image");
    EXPECT_EQ(filters, QStringList { "Tif Files (*.TIF *.tif)" });
    EXPECT_EQ(directory.toStdString(), dir.string());
    EXPECT_EQ(script.Runs(), 1);

    DialogScriptScope cancel([](QDialog&) { return int(QDialog::Rejected); });
    path = "unchanged";
    EXPECT_EQ(RunOpenDialog(path, "Get Image", "", dir.string()), -1);
    EXPECT_EQ(path, "unchanged");
}

} // namespace
