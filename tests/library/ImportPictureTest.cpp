// A picture imported with Import File: the plug-in names the file in an Image block, and the
// program's own readers then read its pixels, as for a picture placed with Get Image.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/QUORVINXView.h"
#include "app/StartedProgram.h"
#include "library/GetImage.h"
#include "library/Import.h"
#include "library/ImportCommands.h"
#include "library/ImportDlg.h"
#include "model/ImageSeg.h"
#include "model/SegArray.h"
#include "platform/Bitmap.h"
#include "resources/CommandIds.h"

namespace fs = std::filesystem;

namespace {

// Runs the import command in a started program, with the open-file dialog replaced by an answer
// the test sets.
class ImportPicture : public StartedProgram {
protected:
    void SetUp() override
    {
        RegisterImportCommands();
        RegisterGetImageCommand();
        StartedProgram::SetUp();
        // The setter hands back the name it replaces; TearDown restores it so later tests in the
        // same process do not inherit the test library.
        m_previousLibrary = SetImportLibraryName(QVX_IMPORT_LIBRARY);
        // The asker reads m_chosen when it is called, so a test may set the path after SetUp. It
        // captures this and must be removed before the fixture is destroyed.
        SetOpenFileAsker([this](const OpenFileRequest&) { return m_chosen; });
    }
    void TearDown() override
    {
        SetOpenFileAsker({});
        SetImportLibraryName(m_previousLibrary);
        fs::remove_all(m_dir);
        StartedProgram::TearDown();
    }

    std::string m_previousLibrary;
    std::string m_chosen;
    fs::path m_dir;
};

TEST_F(ImportPicture, APictureComesInAsAnImageBlockTheProgramDraws)
{
    // Image blocks keep at most 59 bytes of path: a short folder.
    char folder[] = "/tmp/qvximpXXXXXX";
    // mkdtemp overwrites the X's in place, which is why folder is a writable array.
    ASSERT_TRUE(mkdtemp(folder));
    m_dir = folder;
    m_chosen = (m_dir / "Shop Logo.bmp").string();
    // Columns 0 to 29 become black and 30 to 59 stay white. The quotes around the path keep its
    // space from splitting the argument.
    ASSERT_EQ(std::system(("convert -size 60x30 xc:white -fill black -draw 'rectangle 0,0 29,29' -units "
                           "PixelsPerInch -density 150 BMP3:'"
                  + m_chosen + "'")
                              .c_str()),
        0);

    CQUORVINXView& view = *GetActiveDesignView();
    CSegArray& segs = view.GetDocument()->GetSegArray();
    const int before = segs.GetSize();
    const int steps = view.GetUndoStack().GetSize();
    ASSERT_TRUE(Execute(ID_IMPORT_FILE));
    ASSERT_EQ(segs.GetSize(), before + 1)
        << (m_capture->Shown().empty() ? "" : m_capture->Shown().back().text);
    auto* image = dynamic_cast<CImageSeg*>(segs.GetAt(before));
    ASSERT_TRUE(image);
    EXPECT_EQ(image->FileName(), m_chosen);
    // 60 pixels at 150 per inch are 10.16 mm, and 30 are 5.08. The tolerance absorbs BMP storing
    // its resolution as whole pixels per metre.
    EXPECT_NEAR(image->m_box.Width(), 60 / 150.0 * 25.4, 0.05);
    EXPECT_NEAR(image->m_box.Height(), 30 / 150.0 * 25.4, 0.05);
    std::unique_ptr<Bitmap> picture = image->CreateBitmap();
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->Width(), 60);
    EXPECT_EQ(picture->Height(), 30);
    EXPECT_EQ(picture->Pixel(5, 5), RGBColor(0, 0, 0));
    EXPECT_EQ(picture->Pixel(45, 5), RGBColor(255, 255, 255));
    // The whole import is one undo step, so the single undo below must remove the block.
    EXPECT_EQ(view.GetUndoStack().GetSize(), steps + 1);
    ASSERT_TRUE(Execute(ID_EDIT_UNDO));
    EXPECT_EQ(segs.GetSize(), before);
}

} // namespace
