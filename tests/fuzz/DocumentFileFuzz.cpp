// The document file as the user opens it: read through the document, then every block drawn,
// cut and converted, the guide lines drawn, and the document saved, opened again and saved
// again (the two saves must agree byte for byte).

#include <memory>
#include <vector>

#include "FuzzSupport.h"
#include "app/DocumentFile.h"
#include "app/QUORVINXDoc.h"
#include "model/AuxObjArray.h"
#include "model/SegArray.h"
#include "platform/Bitmap.h"
#include "platform/DeviceContext.h"
#include "platform/FileStream.h"
#include "text/Language.h"

namespace {

// Enough to reach every kind; a file of thousands of blocks takes no new path after these.
constexpr int kBlocksExercised = 64;

std::vector<uint8_t> Save(CQUORVINXDoc& doc)
{
    DocumentParts parts;
    parts.pageInfo = &doc.GetPageInfo();
    parts.guides = &doc.GetGuideList();
    parts.segs = &doc.GetSegArray();
    parts.fonts = &g_Language;
    MemoryFile out;
    if (!WriteDocumentFile(out, parts))
        fuzz::Fail("a document that opened cannot be written");
    return out.Take();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::Init();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string path = fuzz::WriteScratchFile("document.qvx", data, size);
    CQUORVINXDoc doc;
    if (!doc.OnOpenDocument(path))
        return 0;

    CSegArray& segs = doc.GetSegArray();
    for (int i = 0; i < segs.GetSize() && i < kBlocksExercised; ++i)
        fuzz::ExerciseSeg(*segs.GetAt(i));
    CFloatRect box;
    (void)doc.GetSegsRect(&box);

    CAuxObjArray& guides = doc.GetGuideList();
    if (fuzz::Drawing()) {
        Bitmap bitmap(48, 48);
        DeviceContext dc(bitmap);
        const CMatrix toDevice(0.1f, 0, 0, 0.1f, 4, 4);
        const CFloatRect page { 0, 0, 400, 400 };
        for (int i = 0; i < guides.GetSize() && i < kBlocksExercised; ++i)
            guides.GetAt(i)->Draw(dc, toDevice, &page);
        (void)guides.HitTest(10, 10, 1);
    }

    const std::vector<uint8_t> first = Save(doc);
    const std::string again = fuzz::WriteScratchFile("document-again.qvx", first.data(), first.size());
    CQUORVINXDoc reopened;
    if (!reopened.OnOpenDocument(again))
        fuzz::Fail("a saved document does not open");
    if (Save(reopened) != first)
        fuzz::Fail("a document saved, opened and saved again changed");
    return 0;
}
