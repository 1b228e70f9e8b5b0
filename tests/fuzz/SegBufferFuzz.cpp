// The block-list buffer (document body, clipboard, Group children): read, each block drawn,
// cut and converted, the list moved and written, and the written buffer read and written again
// (the two writes must agree). The buffer's first record also goes through the record factory
// alone, as the clipboard's single blocks do.

#include <memory>
#include <vector>

#include "FuzzSupport.h"
#include "model/GroupSeg.h"
#include "model/Seg.h"
#include "model/SegArray.h"
#include "platform/MovableMemory.h"

namespace {

constexpr int kBlocksExercised = 64;

std::vector<uint8_t> Write(const CSegArray& segs)
{
    MemoryHandle buffer;
    const uint32_t total = segs.WriteToMemory(buffer);
    if (total == 0)
        return {};
    return std::vector<uint8_t>(buffer->Data(), buffer->Data() + total);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::Init();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (std::unique_ptr<CSeg> single = CSeg::CreateFromRecord(data, size)) {
        fuzz::ExerciseSeg(*single);
        (void)single->Clone();
    }

    SegBufferStatus status;
    std::unique_ptr<CSegArray> segs = CSegArray::ReadFromMemory(data, size, &status, true);
    if (!segs)
        return 0;
    for (int i = 0; i < segs->GetSize() && i < kBlocksExercised; ++i) {
        CSeg* seg = segs->GetAt(i);
        fuzz::ExerciseSeg(*seg);
        if (std::unique_ptr<CSeg> copy = seg->Clone())
            fuzz::ExerciseSeg(*copy);
    }
    CFloatRect box;
    (void)segs->GetBoundingBox(&box, false);
    std::vector<std::string> colors;
    segs->RegisterColors(colors);
    std::string text;
    segs->GetTextLines(text);
    (void)segs->ClipToRect(CFloatRect { 0, 0, 100, 100 });

    const std::vector<uint8_t> first = Write(*segs);
    if (first.empty())
        return 0;
    SegBufferStatus again;
    std::unique_ptr<CSegArray> reread = CSegArray::ReadFromMemory(first.data(), first.size(), &again, true);
    if (!reread || !again.complete)
        fuzz::Fail("a written block buffer does not read back whole");
    if (Write(*reread) != first)
        fuzz::Fail("a block buffer read back and written again changed");

    segs->ApplyMatrix(CMatrix(2, 0, 0, 2, 5, 5), false);
    (void)Write(*segs);
    return 0;
}
