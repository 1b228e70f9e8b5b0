/*
 * Executes the Carve Out command on an open document, with a script in place of the user inside
 * the dialog. The script checks the engraver and page size shown, then cancels, so the command
 * returns without starting a job.
 */
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QPushButton>

#include "output/OutputProgram.h"
#include "output/CarveDlg.h"
#include "platform/DialogRunner.h"
#include "resources/CommandIds.h"
#include "resources/Resource.h"

using CarveCommand = OutputProgram;

// The design view's Carve Out opens the dialog on its document's page, with the engraver of the
// installed "Carves.INI".
TEST_F(CarveCommand, OpensTheDialogOnTheDocumentsPage)
{
    ASSERT_FALSE(App()->Documents().empty());
    const CPageInfo& page = App()->Documents().back()->GetDocument()->GetPageInfo();
    bool shown = false;
    DialogScriptScope scope([&](QDialog& dlg) {
        shown = dlg.objectName() == "297";
        auto& carve = static_cast<CCarveDlg&>(dlg);
        EXPECT_EQ(carve.DeviceList()->currentText(), "HP-GL engraver");
        // The labels show whole numbers, so the page size is truncated the same way before
        // comparing.
        EXPECT_EQ(dlg.findChild<QLabel*>(QString::number(IDC_CARVE_PAGE_WIDTH))->text(),
            QString::number(static_cast<long long>(page.m_width)));
        EXPECT_EQ(dlg.findChild<QLabel*>(QString::number(IDC_CARVE_PAGE_HEIGHT))->text(),
            QString::number(static_cast<long long>(page.m_height)));
        carve.CancelButton()->click();
        return dlg.result();
    });
    ASSERT_TRUE(Execute(ID_CARVE_OUT));
    EXPECT_TRUE(shown);
    // One run exactly: cancelling must not bring the dialog up again.
    EXPECT_EQ(scope.Runs(), 1);
}
