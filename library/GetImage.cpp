#include "library/GetImage.h"

#include <QDir>

#include <cstdint>
#include <filesystem>
#include <vector>

#include "app/QUORVINXDoc.h"
#include "app/QUORVINXView.h"
#include "app/UndoRecords.h"
#include "library/ImageReaders.h"
#include "library/ImportDlg.h"
#include "library/PictureFile.h"
#include "model/ImageSeg.h"
#include "platform/Bitmap.h"
#include "platform/MessageBox.h"
#include "platform/Profile.h"
#include "resources/CommandIds.h"

namespace {

constexpr int kKindTif = 7;
constexpr int kKindBmp = 8;
constexpr const char* kTitle = "Image Read";

// The pictures of Image blocks, read at paint time: no message boxes while painting, a file
// that cannot be shown simply draws nothing.
class CReaderImageService : public CImageFileService {
public:
    bool ReadPicture(const std::string& path, Bitmap& picture) override
    {
        QImage image;
        const int kind = GetPictureKind(path);
        if (kind == kKindTif)
            image = CTifReader(path).CreateBitmap(nullptr);
        else if (kind == kKindBmp)
            image = CBmpReader(path).CreateBitmap(nullptr);
        if (image.isNull() || image.width() <= 0 || image.height() <= 0)
            return false;
        picture.Image() = image.convertToFormat(QImage::Format_RGB32);
        return true;
    }
    bool ReadPixelRows(const std::string& path, ImagePixelRows& pixels) override
    {
        ImageInfo info {};
        std::vector<uint8_t> rows;
        const int kind = GetPictureKind(path);
        if (kind == kKindTif) {
            CTifReader reader(path);
            if (!reader.CheckFile(nullptr))
                return false;
            reader.GetImageInfo(info);
            rows = reader.ReadBits();
        } else if (kind == kKindBmp) {
            CBmpReader reader(path);
            if (!reader.CheckFile(nullptr))
                return false;
            reader.GetImageInfo(info);
            rows = reader.ReadBits(true);
        } else {
            return false;
        }
        // TIF rows are packed in whole bytes, BMP rows padded to four.
        const uint64_t bitsPerRow = uint64_t(info.width) * info.bits;
        const uint64_t stride = kind == kKindTif ? (bitsPerRow + 7) / 8 : (bitsPerRow + 31) / 32 * 4;
        if (info.width == 0 || info.height == 0 || stride == 0 || rows.size() / stride < info.height)
            return false;
        pixels.width = info.width;
        pixels.height = info.height;
        pixels.stride = static_cast<size_t>(stride);
        pixels.bits = info.bits;
        pixels.rows = std::move(rows);
        return true;
    }
};

CReaderImageService g_readerService;

ImageFileAsker& Asker()
{
    static ImageFileAsker asker;
    return asker;
}

// The open dialog says the path limit before the user chooses and refuses, while it is still
// open, a file that would not be placed.
std::string AskWithDialog(const std::string& folder)
{
    OpenFileRequest request { kTitle, "Windows Bitmap (*.BMP)|*.BMP|TIFF Files (*.Tif)|*.Tif;*.Tiff|", folder,
        {}, {}, {} };
    request.check = [](const std::string& path) {
        PictureCheck check;
        CheckPictureFile(path, check);
        return check.refusal;
    };
    request.note = [](const std::string& path) { return PicturePathNote(path); };
    return AskOpenFile(request);
}

void AddGetImageCommand(CQUORVINXView& view)
{
    view.AddExtensionCommand(ID_OPEN_IMAGE, [&view](int) { OnGetImage(view); });
}

} // namespace

ImageFileAsker SetImageFileAsker(ImageFileAsker asker)
{
    ImageFileAsker previous = std::move(Asker());
    Asker() = std::move(asker);
    return previous;
}

int OnGetImage(CQUORVINXView& view)
{
    CQUORVINXDoc* document = view.GetDocument();
    if (!document)
        return -1;
    std::string folder = g_Profile.GetString("SystemParam", "Image");
    if (folder.empty() || !std::filesystem::is_directory(folder))
        folder = QDir::homePath().toStdString();
    const std::string path = Asker() ? Asker()(folder) : AskWithDialog(folder);
    if (path.empty())
        return -1;
    // The path is kept as chosen: file names on Linux are case-sensitive.
    std::string chosenFolder = std::filesystem::path(path).parent_path().string();
    if (!chosenFolder.empty() && chosenFolder.back() != '/')
        chosenFolder += '/';
    g_Profile.WriteString("SystemParam", "Image", chosenFolder);

    // A document keeps the picture's path in a fixed field (a longer one would come back cut and
    // the picture lost on reopening), and the readers must take the file: else say why.
    PictureCheck check;
    if (!CheckPictureFile(path, check)) {
        ShowMessageBox(kTitle, check.refusal, MB_ICON_STOP);
        return -1;
    }
    const uint32_t width = check.width, height = check.height;

    // The longer side covers 200 screen pixels at the current zoom, from the page origin.
    const double k = view.GetScale();
    const double w = width, h = height;
    auto* seg = new CImageSeg(path);
    if (w > h)
        seg->m_box = CFloatRect(0, 0, static_cast<float>(200 * k), static_cast<float>(200 * k * h / w));
    else
        seg->m_box = CFloatRect(0, 0, static_cast<float>(200 * k * w / h), static_cast<float>(200 * k));

    CUndoStack& undo = view.GetUndoStack();
    undo.BeginUndoStep(false);
    if (view.IsUndoRecording())
        undo.AppendUndoItem(new CUndoAddSeg(seg));
    document->AddSeg(seg);
    undo.EndUndoStep();
    seg->InvalidateOnView(&view, true);
    document->SetModifiedFlag(true);
    return 1;
}

void RegisterGetImageCommand()
{
    SetImageFileService(&g_readerService);
    AddViewCommandExtension(&AddGetImageCommand);
}
