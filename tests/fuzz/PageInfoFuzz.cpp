// The page information record: read at the start of the bytes, written, and the written record
// read and written again to the same bytes.

#include <vector>

#include "FuzzSupport.h"
#include "app/PageInfo.h"
#include "platform/ByteIO.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::Init();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ByteReader in(data, size);
    CPageInfo page;
    const CPageInfo before = page;
    if (!page.ReadRecord(in)) {
        if (!(page == before))
            fuzz::Fail("a refused page record changed the page information");
        return 0;
    }
    ByteWriter out;
    page.WriteRecord(out);
    const std::vector<uint8_t> first = out.Bytes();
    ByteReader again(first);
    CPageInfo reread;
    if (!reread.ReadRecord(again))
        fuzz::Fail("a written page record does not read back");
    ByteWriter second;
    reread.WriteRecord(second);
    if (second.Bytes() != first)
        fuzz::Fail("a page record read back and written again changed");
    return 0;
}
