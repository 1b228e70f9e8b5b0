/*
 * Packs a text as a counted, NUL-ended block in memory and hands it to the file in a single write.
 */
#include "text/TextSection.h"

#include <cstdint>
#include <limits>

#include "platform/ByteIO.h"
#include "platform/FileStream.h"

int WriteTextSection(FileStream& file, const std::string& text)
{
    ByteWriter out;
    if (text.empty() || text.size() >= std::numeric_limits<uint32_t>::max()) {
        out.U32(0);
        file.Write(out.Bytes());
        return 0;
    }
    // The count includes the NUL: "abc" stores 4.
    out.U32(static_cast<uint32_t>(text.size() + 1));
    out.CString(text);
    return file.Write(out.Bytes()) ? 1 : 0;
}
