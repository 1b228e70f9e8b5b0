/*
 * Runs the font dialogs of the started program without a user and checks what they do to text.
 * Each test installs a DialogScriptScope whose callback plays the user: it is handed the dialog
 * that a command or an opening document brings up, works its controls by object name if needed,
 * and returns the dialog's result. The test then reads back the dialogs seen, the characters of a
 * text block or the default attributes. The script must be in place before the triggering call,
 * because the dialog opens and closes inside that call.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QLineEdit>
#include <QListWidget>

#include <memory>
#include <string>
#include <vector>

#include "StartedProgram.h"
#include "app/QUORVINXView.h"
#include "model/OutlinePath.h"
#include "model/SegArray.h"
#include "platform/DialogRunner.h"
#include "resources/CommandIds.h"
#include "text/CharBox.h"
#include "text/FontCatalog.h"
#include "text/Language.h"
#include "text/TextAttr.h"
#include "text/TextSeg.h"
#include "text/WinFontList.h"

namespace {

class FontDialogs : public StartedProgram { };

// Cancelling still counts as a handled command: Execute returns true for both although the script
// rejects each dialog. Comparing the whole list also proves that each command opens one dialog and
// that they come in this order.
TEST_F(FontDialogs, DesignViewCommandsRunTheFontSettingAndBaselineDialogs)
{
    std::vector<std::string> shown;
    DialogScriptScope script([&](QDialog& dialog) {
        shown.push_back(dialog.objectName().toStdString());
        return int(QDialog::Rejected);
    });
    EXPECT_TRUE(Execute(ID_FONT_SETTING));
    EXPECT_TRUE(Execute(ID_BASELINE_SETTING));
    EXPECT_EQ(shown, (std::vector<std::string> { "174", "175" }));
}

// A document whose text names a font this machine lacks: opening it runs the font-change
// dialog, the user maps the font to an installed one, and the characters take it.
TEST_F(FontDialogs, OpeningADocumentWithAMissingFontMapsItToAnInstalledOne)
{
    const int slot = g_Language.GetLanguageIndex(0);
    ASSERT_GE(slot, 0);
    // A negative index means the catalog has no such font; the test is then skipped, since there
    // would be nothing to map the missing font to.
    const int dejaVu = g_WinFontList.GetCatalog().FindFont(slot, 0, "DejaVu Sans");
    if (dejaVu < 0)
        GTEST_SKIP() << "fonts-dejavu-core is needed";
    ASSERT_FALSE(App()->Documents().empty());
    CQUORVINXDoc* document = App()->Documents().back()->GetDocument();

    // Saved while the system's font list names one font the machine does not have.
    CFontCatalog saved;
    // This entry is the first in its slot, so the font id 0 given to the characters below refers
    // to it while this catalog is registered.
    saved.AddFont(slot, 0, std::make_unique<CFontEntry>("", "No Such Font QX"));
    CTextAttr attr;
    attr.m_Width = attr.m_Height = 10;
    attr.m_FontId[slot] = 0;
    auto* text = new CTextSeg(0, 10, 20, 300, 20);
    for (const char ch : std::string("AB"))
        text->Boxes().Add(new CCharBox(0, static_cast<uint16_t>(ch), attr));
    text->Relayout(nullptr, 0);
    document->AddSeg(text);
    const std::string path = m_folders.Home() + "missing-font.qvx";
    RegisterFontCatalog(FONT_TYPE_WIN, &saved);
    const bool written = document->OnSaveDocument(path);
    // The live catalog goes back before the ASSERT below: a failed ASSERT leaves the test at once,
    // and the registered pointer would then outlast the local catalog.
    RegisterFontCatalog(FONT_TYPE_WIN, &g_WinFontList.GetCatalog());
    ASSERT_TRUE(written);

    std::vector<std::string> missing;
    DialogScriptScope script([&](QDialog& dialog) {
        EXPECT_EQ(dialog.objectName(), "267");
        QListWidget* list = dialog.findChild<QListWidget*>("1196");
        for (int i = 0; i < list->count(); ++i)
            missing.push_back(list->item(i)->text().toStdString());
        QListWidget* fonts = dialog.findChild<QListWidget*>("1197");
        // The exact match keeps out families that merely begin with the same words, such as a
        // monospaced variant, so a single row is expected.
        const QList<QListWidgetItem*> found = fonts->findItems("DejaVu Sans", Qt::MatchExactly);
        EXPECT_EQ(found.size(), 1);
        if (!found.empty())
            fonts->setCurrentItem(found.front());
        // The click ends the dialog through its own handler, so the result returned next is the
        // one the dialog set itself.
        dialog.findChild<QAbstractButton*>("1")->click();
        return dialog.result();
    });
    CQUORVINXFrame* opened = App()->OpenDocumentFile(path);
    ASSERT_NE(opened, nullptr);
    // Both characters use the same missing font, yet the user is asked once.
    EXPECT_EQ(script.Runs(), 1);
    ASSERT_EQ(missing.size(), 1u);
    // rfind from position 0 is a prefix test, so the row may carry more text after the font's
    // name.
    EXPECT_EQ(missing[0].rfind("No Such Font QX", 0), 0u) << missing[0];

    CSegArray& segs = opened->GetDocument()->GetSegArray();
    ASSERT_EQ(segs.GetSize(), 1);
    auto* reopened = dynamic_cast<CTextSeg*>(segs.GetAt(0));
    ASSERT_NE(reopened, nullptr);
    ASSERT_EQ(reopened->Boxes().GetSize(), 2);
    for (int i = 0; i < 2; ++i) {
        auto* item = dynamic_cast<CCharBox*>(reopened->Boxes().GetAt(i));
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->GetFontType(), 0);
        // The id is now an index into the live catalog, no longer the 0 that was saved.
        EXPECT_EQ(item->m_FontId, dejaVu);
        // The character's glyph is now DejaVu Sans's own.
        std::unique_ptr<COutlinePath> placed = item->PlaceOutline(nullptr);
        // Only the counts are compared below, so the check does not depend on where the character
        // stands or how large it is.
        std::unique_ptr<COutlinePath> expected
            = g_WinFontList.GetGlyphOutlineOfFace(0, "DejaVu Sans", item->m_Code, nullptr);
        ASSERT_NE(placed, nullptr);
        ASSERT_NE(expected, nullptr);
        EXPECT_EQ(placed->Count(), expected->Count());
    }
}

// With a whole Text block selected the values go to its characters in one undo step, and the
// defaults for new text stay as they were (the writer reports no edited text for whole blocks).
TEST_F(FontDialogs, FontSettingChangesTheSelectedTextInOneUndoStep)
{
    CQUORVINXView* view = Frame()->GetActiveView();
    ASSERT_NE(view, nullptr);
    CTextAttr attr = g_DefaultTextAttr;
    attr.m_Width = attr.m_Height = 10;
    auto* text = new CTextSeg(0, 10, 20, 300, 20);
    for (const char ch : std::string("AB"))
        text->Boxes().Add(new CCharBox(0, static_cast<uint16_t>(ch), attr));
    text->Relayout(nullptr, 0);
    view->GetDocument()->AddSeg(text);
    view->m_segTracker.SelectSeg(text);
    // A copy, not a reference, so a change to the global defaults would show in the comparison
    // below.
    const CTextAttr defaults = g_DefaultTextAttr;

    DialogScriptScope script([](QDialog& dialog) {
        QLineEdit* width = dialog.findChild<QLineEdit*>("1101");
        // With the old value selected, the insert replaces it; otherwise the 7 would be added to
        // the digits already there.
        width->selectAll();
        width->insert("7");
        dialog.findChild<QAbstractButton*>("1")->click();
        return dialog.result();
    });
    EXPECT_TRUE(Execute(ID_FONT_SETTING));
    for (int i = 0; i < 2; ++i)
        EXPECT_FLOAT_EQ(dynamic_cast<CCharBox*>(text->Boxes().GetAt(i))->m_Width, 7);
    // Only the width was typed, so the height must keep its 10.
    EXPECT_FLOAT_EQ(dynamic_cast<CCharBox*>(text->Boxes().GetAt(0))->m_Height, 10);
    EXPECT_FLOAT_EQ(g_DefaultTextAttr.m_Width, defaults.m_Width);
    // A single undo has to bring both characters back from 7 to 10, which fails if each character
    // were recorded as a step of its own.
    view->GetUndoStack().UndoLastStep(view);
    for (int i = 0; i < 2; ++i)
        EXPECT_FLOAT_EQ(dynamic_cast<CCharBox*>(text->Boxes().GetAt(i))->m_Width, 10);
}

} // namespace
