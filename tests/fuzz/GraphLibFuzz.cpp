// Graph library files: the library loaded from the bytes, each symbol of its first kinds decoded
// and cut; a library that loads as version 6.0 takes one more symbol, which reads back.

#include <algorithm>
#include <memory>
#include <string>

#include "FuzzSupport.h"
#include "library/GraphLib.h"
#include "model/OutlinePath.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::Init();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string path = fuzz::WriteScratchFile("fuzz.LIB", data, size);
    CGraphLib lib;
    if (!lib.Load(path))
        return 0;
    // At most four kinds are walked, which bounds the work when a damaged file claims many.
    const size_t kinds = std::min<size_t>(lib.Kinds().size(), 4);
    for (size_t kind = 0; kind < kinds; ++kind) {
        for (uint16_t index = 0; index < CGraphLib::kMaxSymbols; ++index) {
            // A zero offset ends this kind, so symbols behind a gap are not visited. A symbol that
            // merely fails to decode is passed over below.
            if (lib.GetSymbolOffset(static_cast<uint16_t>(kind), index) == 0)
                break;
            if (std::unique_ptr<COutlinePath> glyph
                = lib.GetGlyph(static_cast<uint16_t>(kind), index, nullptr))
                fuzz::PlotPath(*glyph);
        }
    }
    if (kinds == 0 || lib.Header().Version != CGraphLib::kCurrentVersion)
        return 0;
    // Three corners and a closing point back at the start, so the contour is a triangle 100 units
    // wide and high.
    auto square = std::make_unique<COutlinePath>();
    square->AddPoint(0, 0, OF_MOVE);
    square->AddPoint(100, 0, OF_ONCURVE);
    square->AddPoint(100, 100, OF_ONCURVE);
    square->AddPoint(0, 0, OF_CLOSE_POINT);
    square->AddEnd();
    const int32_t slot = lib.GetFreeSlotOffset(0);
    if (slot <= 0 || !lib.AppendGlyph(0, *square))
        return 0;
    // A second object loads the file again, so the checks see what reached the disk and not what
    // lib holds in memory.
    CGraphLib reopened;
    if (!reopened.Load(path))
        fuzz::Fail("a library that took a symbol no longer loads");
    GraphKindRecord record;
    // The new symbol is expected at the last index: a count of 3 reads index 2. Testing for 0
    // first keeps Count - 1 from wrapping to 65535.
    if (!reopened.ReadKindRecord(0, record) || record.Count == 0
        || !reopened.GetGlyph(0, static_cast<uint16_t>(record.Count - 1), nullptr))
        fuzz::Fail("an appended symbol does not read back");
    return 0;
}
