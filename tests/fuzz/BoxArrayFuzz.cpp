// The character items blob (a Text block's record, the "[TextBoxes]" clipboard format): read,
// every item measured, copied, applied to an attribute record or given its glyph, drawn, and
// the blob written, read back and written again.

#include <memory>
#include <vector>

#include "FuzzSupport.h"
#include "model/OutlinePath.h"
#include "platform/Bitmap.h"
#include "platform/DeviceContext.h"
#include "platform/MovableMemory.h"
#include "text/Box.h"
#include "text/BoxArray.h"
#include "text/CharBox.h"
#include "text/TextAttr.h"

namespace {

// Limits the work on single items; the line metrics and the round trip still take the whole list.
constexpr int kItemsExercised = 64;

// Returns exactly as many bytes as WriteToMemory reports, so any spare room in the block stays out
// of the comparison. Empty means that nothing was written.
std::vector<uint8_t> Write(const CBoxArray& list)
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
    OwnedBoxArray list = CBoxArray::ReadFromMemory(data, size);
    if (!list)
        return 0;
    // The index calls below start at 0 and at the size minus one, so an empty list passes them 0
    // and -1.
    float length = 0, height = 0;
    int count = 0;
    (void)list->GetLineMetrics(&length, &height, &count, true);
    (void)list->NextCharIndex(0);
    (void)list->PrevCharIndex(list->GetSize() - 1);
    // One record serves the whole loop: each control item is applied on top of what the earlier
    // ones left in it.
    CTextAttr attr;
    {
        Bitmap bitmap(48, 48);
        DeviceContext dc(bitmap);
        const CMatrix toDevice(0.1f, 0, 0, 0.1f, 4, 4);
        for (int i = 0; i < list->GetSize() && i < kItemsExercised; ++i) {
            CBox* item = list->GetAt(i);
            // The copy is dropped at the end of each pass, so cloning and destroying are both
            // exercised, also for items that match neither cast below.
            std::unique_ptr<CBox> copy = item->Clone();
            if (auto* control = dynamic_cast<CCtrlBox*>(item)) {
                control->ApplyTo(&attr);
            } else if (auto* character = dynamic_cast<CCharBox*>(item)) {
                (void)character->GetAdvance(0);
                // An item may give no outline. One that does is plotted whether or not drawing is
                // on; only Draw depends on that switch.
                if (std::unique_ptr<COutlinePath> glyph = character->PlaceOutline(nullptr))
                    fuzz::PlotPath(*glyph);
                if (fuzz::Drawing())
                    character->Draw(dc, &toDevice);
            }
        }
    }

    const std::vector<uint8_t> first = Write(*list);
    if (first.empty())
        return 0;
    OwnedBoxArray reread = CBoxArray::ReadFromMemory(first.data(), first.size());
    // The null test comes first so that GetSize is not called on a list that failed to read.
    if (!reread || reread->GetSize() != list->GetSize())
        fuzz::Fail("a written character-item blob does not read back whole");
    // The first writing is the reference: reading it and writing it again must give the same
    // bytes, whatever form the original input had.
    if (Write(*reread) != first)
        fuzz::Fail("a character-item blob read back and written again changed");
    return 0;
}
