// The auxiliary-object blob (guide lines of a document, copied output areas): read, every
// object drawn, selected, hit and moved, and the blob written, read back and written again.

#include <memory>
#include <vector>

#include "FuzzSupport.h"
#include "model/AuxObjArray.h"
#include "platform/Bitmap.h"
#include "platform/DeviceContext.h"
#include "platform/MovableMemory.h"

namespace {

// Caps the per-object drawing loop only; the write and read-back further down still cover the
// whole list.
constexpr int kObjectsExercised = 64;

// Copies the bytes out of the handle so that two writings can be compared as plain vectors. A
// total of 0 gives an empty vector, and the block is then not touched.
std::vector<uint8_t> Write(const CAuxObjArray& list)
{
    MemoryHandle blob;
    const uint32_t total = list.WriteToMemory(blob);
    if (total == 0)
        return {};
    return std::vector<uint8_t>(blob->Data(), blob->Data() + total);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::Init();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Input that the reader refuses ends the run normally; only a failed round trip counts as an
    // error.
    std::unique_ptr<CAuxObjArray> list = CAuxObjArray::ReadFromMemory(data, size);
    if (!list)
        return 0;
    if (fuzz::Drawing()) {
        Bitmap bitmap(48, 48);
        DeviceContext dc(bitmap);
        // Page coordinates 0 to 400 land on 4 to 44 of the 48-pixel bitmap (400 * 0.1 + 4 = 44).
        const CMatrix toDevice(0.1f, 0, 0, 0.1f, 4, 4);
        const CFloatRect page { 0, 0, 400, 400 };
        for (int i = 0; i < list->GetSize() && i < kObjectsExercised; ++i) {
            CAuxObject* object = list->GetAt(i);
            object->Draw(dc, toDevice, &page);
            CFloatRect rect;
            (void)object->GetRect(&rect);
            (void)object->GetBounds(&rect);
            list->Select(dc, toDevice, &page, object);
        }
        list->DrawSelectedTracking(dc, toDevice, &page);
        // Has to come before DeselectAll, since it moves what the loop selected. The blob written
        // below is taken from the list after this move.
        list->OffsetSelected(3, -2);
        list->DeselectAll(dc, toDevice, &page);
        (void)list->HitTest(10, 10, 1);
    }

    const std::vector<uint8_t> first = Write(*list);
    if (first.empty())
        return 0;
    std::unique_ptr<CAuxObjArray> reread = CAuxObjArray::ReadFromMemory(first.data(), first.size());
    if (!reread || reread->GetSize() != list->GetSize())
        fuzz::Fail("a written auxiliary-object blob does not read back whole");
    // Compares with the first writing, not with the fuzzer's input, so input that the writer would
    // lay out differently is no failure.
    if (Write(*reread) != first)
        fuzz::Fail("an auxiliary-object blob read back and written again changed");
    return 0;
}
