// The design view's Print command in the started program: the print dialog on the active
// document, whose job carries the document window's title.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>

#include <cstdio>
#include <filesystem>
#include <string>

#include "app/QUORVINXView.h"
#include "output/OutputProgram.h"
#include "output/PrintDlg.h"
#include "platform/DialogRunner.h"
#include "resources/CommandIds.h"

namespace {

using PrintCommand = OutputProgram;

// Two nested dialog scripts drive the command: the outer one answers the print dialog, the inner
// one the printer setup that its button opens. The inner script sends the job to a PDF in the temp
// folder, and pdfinfo then reads the title back from it. Setup must be clicked before OK, or the
// job would not go to that file.
TEST_F(PrintCommand, PrintsTheActiveDocumentUnderItsTitle)
{
    CQUORVINXFrame* window = App()->Documents().back();
    CQUORVINXDoc* doc = window->GetDocument();
    // An unusual width, so that finding 123 in the dialog's page field ties the dialog to this
    // document.
    doc->GetPageInfo().m_width = 123;
    const std::string pdf = ::testing::TempDir() + "qvx-print-command.pdf";
    // A PDF left by an earlier run could otherwise pass the title check.
    std::filesystem::remove(pdf);

    int runs = 0;
    {
        DialogScriptScope scope([&](QDialog& dlg) {
            ++runs;
            EXPECT_EQ(dlg.objectName(), QString::number(IDD_PRINT_OUT));
            EXPECT_EQ(dlg.findChild<QLineEdit*>(QString::number(IDC_PRINT_PAGE_X))->text(), "123");
            DialogScriptScope setup([&](QDialog& shown) {
                QPrinter* printer = static_cast<QPrintDialog&>(shown).printer();
                printer->setOutputFormat(QPrinter::PdfFormat);
                printer->setOutputFileName(QString::fromStdString(pdf));
                printer->setResolution(72);
                return QDialog::Accepted;
            });
            dlg.findChild<QPushButton*>(QString::number(IDC_PRINT_SETUP))->click();
            dlg.findChild<QPushButton*>(QString::number(IDC_PRINT_OK))->click();
            return dlg.result();
        });
        EXPECT_TRUE(Execute(ID_FILE_PRINT));
    }
    // The expectations inside the script count only if it ran, exactly once.
    EXPECT_EQ(runs, 1);

    std::string info;
    if (FILE* pipe = popen(("pdfinfo '" + pdf + "' 2>&1").c_str(), "r")) {
        char buffer[4096];
        size_t n;
        while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
            info.append(buffer, n);
        pclose(pipe);
    }
    const size_t title = info.find("Title:");
    ASSERT_NE(title, std::string::npos) << info;
    // Skips the 6 characters of "Title:" and the padding, so "Title:   Sign" gives "Sign".
    const size_t begin = info.find_first_not_of(' ', title + 6);
    EXPECT_EQ(info.substr(begin, info.find('\n', begin) - begin), window->Title().toStdString());
    std::filesystem::remove(pdf);
}

} // namespace
