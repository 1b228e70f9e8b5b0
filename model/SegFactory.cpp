// The block factory: records are dispatched by their first character to the reader that the
// record's kind entered in the table. The factory knows no kind itself, so kinds of every
// subsystem join by registering.

#include "model/Seg.h"

#include "platform/ByteIO.h"

namespace {

constinit SegRecordReader g_recordReaders[256] = {};

void EnsureModelKinds()
{
    static bool registered = false;
    if (!registered) {
        registered = true;
        RegisterModelSegKinds();
    }
}

} // namespace

void CSeg::RegisterRecordReader(uint8_t character, SegRecordReader reader)
{
    g_recordReaders[character] = reader;
}

std::unique_ptr<CSeg> CSeg::CreateFromRecord(const uint8_t* record, size_t size)
{
    EnsureModelKinds();
    if (!record || size < kSegRecordHeader)
        return nullptr;
    // The record's own length bounds the reader: it must hold the header and fit the data.
    const uint32_t length = LoadU32(record + 1);
    if (length < kSegRecordHeader || length > size)
        return nullptr;
    const SegRecordReader reader = g_recordReaders[record[0]];
    if (!reader)
        return nullptr;
    return reader(record, length);
}
