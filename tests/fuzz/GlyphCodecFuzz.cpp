// The glyph codec: a record (packed, or the older format, chosen by the first byte) decoded,
// the outline drawn and cut, then encoded; the encoding decoded and encoded again must give
// the same bytes.

#include <memory>
#include <vector>

#include "FuzzSupport.h"
#include "model/Geometry.h"
#include "model/OutlinePath.h"
#include "platform/MovableMemory.h"
#include "text/GlyphCodec.h"

namespace {

std::vector<uint8_t> Encode(CGlyphCodec& codec, const COutlinePath& path)
{
    MemoryHandle record;
    const uint32_t size = codec.EncodeOutline(path, record);
    if (size == 0)
        return {};
    if (size < GlyphRecord::kSizeBytes || !record || record->Size() < size)
        fuzz::Fail("an encoded glyph record is shorter than its size word says");
    return std::vector<uint8_t>(record->Data(), record->Data() + size);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::Init();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const uint8_t mode = data[0];
    const float version = (mode & 1) ? 5.4f : GlyphRecord::kPackedVersion;
    // Font files move and scale their glyphs; half the inputs go through such a matrix.
    const CMatrix placement(0.5f, 0, 0, -0.5f, 12, 700);
    CGlyphCodec codec;
    std::unique_ptr<COutlinePath> path
        = codec.DecodeRecord(data + 1, size - 1, (mode & 2) ? &placement : nullptr, version);
    if (!path)
        return 0;
    fuzz::PlotPath(*path);

    std::unique_ptr<COutlinePath> flat = path->Clone(nullptr);
    flat->ApplyMatrix();
    const std::vector<uint8_t> first = Encode(codec, *flat);
    if (first.empty())
        return 0;
    std::unique_ptr<COutlinePath> decoded = codec.DecodeRecord(first.data() + GlyphRecord::kSizeBytes,
        first.size() - GlyphRecord::kSizeBytes, nullptr, GlyphRecord::kPackedVersion);
    if (!decoded)
        fuzz::Fail("an encoded glyph does not decode");
    if (Encode(codec, *decoded) != first)
        fuzz::Fail("a glyph decoded and encoded again changed");
    return 0;
}
