/*
 * Keeps an owning, ordered list of auxiliary objects, draws and erases their selection marks, and
 * turns the list into a length-prefixed blob and back. Each object carries its own m_selection,
 * while the list adds a count and a non-owning pointer to the first one selected. Marks are drawn
 * in a raster mode where a second drawing undoes the first, so selecting and deselecting must pair
 * up on the same screen content. File and clipboard output both go through BuildBlob, and both
 * inputs end in ReadFromMemory, which does the checking of records.
 */
#include "model/AuxObjArray.h"

#include <algorithm>

#include "model/DesignView.h"
#include "platform/ByteIO.h"
#include "platform/Clipboard.h"
#include "platform/DeviceContext.h"
#include "platform/FileStream.h"

namespace {

// R2_NOTXORPEN for the length of one list operation.
class NotXorScope {
public:
    // SetROP2 returns the mode it replaces, which the destructor puts back on every way out of the
    // scope. In R2_NOTXORPEN, drawing the same shape twice restores the pixels.
    explicit NotXorScope(DeviceContext& dc)
        : m_dc(dc)
        , m_rop(dc.SetROP2(R2_NOTXORPEN))
    {
    }
    ~NotXorScope() { m_dc.SetROP2(m_rop); }
    NotXorScope(const NotXorScope&) = delete;
    NotXorScope& operator=(const NotXorScope&) = delete;

private:
    DeviceContext& m_dc;
    int m_rop;
};

} // namespace

CAuxObjArray::~CAuxObjArray()
{
    DeleteAll();
}

CAuxObject* CAuxObjArray::GetAt(int index) const
{
    if (index < 0 || index >= GetSize())
        return nullptr;
    return m_objects[static_cast<size_t>(index)].get();
}

int CAuxObjArray::Add(std::unique_ptr<CAuxObject> object)
{
    m_objects.push_back(std::move(object));
    return GetSize() - 1;
}

// Ownership passes to the caller, and the objects behind move down one index. An index out of
// range gives null and changes nothing.
std::unique_ptr<CAuxObject> CAuxObjArray::RemoveAt(int index)
{
    if (index < 0 || index >= GetSize())
        return nullptr;
    auto it = m_objects.begin() + index;
    std::unique_ptr<CAuxObject> object = std::move(*it);
    m_objects.erase(it);
    // The caller may delete the object; the list must not keep pointing at it.
    if (m_firstSelected == object.get())
        m_firstSelected = nullptr;
    return object;
}

int CAuxObjArray::Append(CAuxObjArray& other)
{
    const int oldSize = GetSize();
    // Appending a list to itself would grow the vector while the loop below iterates over it, and
    // then clear it.
    if (&other == this)
        return oldSize;
    for (auto& object : other.m_objects)
        m_objects.push_back(std::move(object));
    other.m_objects.clear();
    other.m_firstSelected = nullptr;
    other.m_selectedCount = 0;
    return oldSize;
}

void CAuxObjArray::DeleteAll()
{
    m_objects.clear();
    m_firstSelected = nullptr;
    m_selectedCount = 0;
}

// Where objects overlap, the one earliest in the list wins.
CAuxObject* CAuxObjArray::HitTest(float x, float y, float tolerance) const
{
    for (const auto& object : m_objects)
        if (object->HitTest(x, y, tolerance))
            return object.get();
    return nullptr;
}

void CAuxObjArray::DeselectAll(DeviceContext& dc, const CMatrix& matrix, const CFloatRect* area)
{
    NotXorScope rop(dc);
    for (const auto& object : m_objects) {
        if (object->m_selection != 0) {
            // The mark is already on the screen, so drawing it again takes it off; this relies on
            // the same matrix and position it was drawn with.
            object->DrawXor(dc, matrix, area);
            object->m_selection = 0;
        }
    }
    m_selectedCount = 0;
    m_firstSelected = nullptr;
}

void CAuxObjArray::DeselectAllInArea(DeviceContext& dc, const CMatrix& matrix, const CFloatRect& area)
{
    const CFloatRect copy = area;
    DeselectAll(dc, matrix, &copy);
}

// A null object is ignored. The mark must not be on the screen yet, since a second DrawXor would
// erase it.
void CAuxObjArray::Select(
    DeviceContext& dc, const CMatrix& matrix, const CFloatRect* area, CAuxObject* object)
{
    if (!object)
        return;
    NotXorScope rop(dc);
    object->m_selection = 1;
    object->DrawXor(dc, matrix, area);
    // Only the first selection after an empty one sets the pointer; later ones just raise the
    // count.
    if (m_selectedCount == 0)
        m_firstSelected = object;
    ++m_selectedCount;
}

void CAuxObjArray::SelectInArea(
    DeviceContext& dc, const CMatrix& matrix, const CFloatRect& area, CAuxObject* object)
{
    const CFloatRect copy = area;
    Select(dc, matrix, &copy, object);
}

void CAuxObjArray::DrawSelected(DeviceContext& dc, const CMatrix& matrix, const CFloatRect* area)
{
    NotXorScope rop(dc);
    for (const auto& object : m_objects)
        if (object->m_selection != 0)
            object->DrawXor(dc, matrix, area);
}

void CAuxObjArray::DrawSelectedTracking(DeviceContext& dc, const CMatrix& matrix, const CFloatRect* area)
{
    NotXorScope rop(dc);
    for (const auto& object : m_objects) {
        // Takes only selection value 1, unlike DrawSelected, which accepts any non-zero value.
        if (object->m_selection == 1) {
            object->DrawXor(dc, matrix, area);
            object->Draw(dc, matrix, area);
        }
    }
}

void CAuxObjArray::ShowSelected(DeviceContext& dc, const CMatrix& matrix, const CFloatRect* area)
{
    NotXorScope rop(dc);
    for (const auto& object : m_objects)
        if (object->m_selection != 0)
            object->ShowSelection(dc, matrix, area);
}

void CAuxObjArray::HideSelected(DeviceContext& dc, const CMatrix& matrix, const CFloatRect* area)
{
    NotXorScope rop(dc);
    for (const auto& object : m_objects)
        if (object->m_selection != 0)
            object->HideSelection(dc, matrix, area);
}

void CAuxObjArray::OffsetSelected(float dx, float dy)
{
    for (const auto& object : m_objects)
        if (object->m_selection != 0)
            object->Offset(dx, dy);
}

void CAuxObjArray::DeleteSelected(CViewServices* view)
{
    for (size_t i = 0; i < m_objects.size();) {
        if (m_objects[i]->m_selection != 0) {
            // Must come before the erase, which destroys the object.
            m_objects[i]->Invalidate(view, false);
            // The next object slides into slot i, so i stays put; with the first two of three
            // selected, slot 0 is erased twice.
            m_objects.erase(m_objects.begin() + static_cast<std::ptrdiff_t>(i));
        } else {
            ++i;
        }
    }
    m_firstSelected = nullptr;
    m_selectedCount = 0;
    if (m_objects.empty() && view)
        view->Invalidate(false);
}

// With nothing selected the && stops before the call, and the result is false.
bool CAuxObjArray::ShowSelectedProperties(CPropertyHost* window)
{
    return m_firstSelected && m_firstSelected->ShowProperties(window);
}

bool CAuxObjArray::ApplySelectedProperties(CPropertyHost* page)
{
    return m_firstSelected && m_firstSelected->ApplyPage(page);
}

template <typename Filter> std::vector<uint8_t> CAuxObjArray::BuildBlob(Filter pass) const
{
    ByteWriter w;
    w.U8(kAuxBlobStart);
    // Holds the place of the total length, which is known only once the records are written.
    w.U32(0);
    bool any = false;
    for (const auto& object : m_objects) {
        if (!pass(*object))
            continue;
        MemoryHandle record;
        const uint32_t n = object->WriteRecord(record);
        if (n == 0 || !record)
            continue;
        w.Append(record->Data(), std::min<size_t>(n, record->Size()));
        any = true;
    }
    if (!any)
        return {};
    w.U8(kAuxBlobEnd);
    // Patched after the end byte so that the total includes it: one 20-byte record gives 5 + 20 +
    // 1 = 26, stored at offset 1.
    w.PatchU32(1, static_cast<uint32_t>(w.Size()));
    return w.Take();
}

uint32_t CAuxObjArray::WriteToMemory(MemoryHandle& out) const
{
    // Cleared first, so the caller never keeps an older blob when the result is 0.
    out.reset();
    const std::vector<uint8_t> blob = BuildBlob([](const CAuxObject&) { return true; });
    if (blob.empty())
        return 0;
    out = MovableMemory::Allocate(blob.size());
    std::copy(blob.begin(), blob.end(), out->MutableData());
    return static_cast<uint32_t>(blob.size());
}

std::unique_ptr<CAuxObjArray> CAuxObjArray::ReadFromMemory(const uint8_t* blob, size_t available)
{
    if (!blob || available < kAuxBlobHeader || blob[0] != kAuxBlobStart)
        return nullptr;
    const uint32_t total = LoadU32(blob + 1);
    // The order matters: blob[total - 1] is read only once total is known to lie within the
    // available bytes.
    if (total <= kAuxBlobEmptyLength || total > available || blob[total - 1] != kAuxBlobEnd)
        return nullptr;
    // Records lie between the header and the end byte; the walk never leaves that range and
    // always moves forward, whatever the length fields say.
    const size_t recordsEnd = total - 1;
    std::unique_ptr<CAuxObjArray> list;
    size_t i = kAuxBlobHeader;
    while (i + 1 < recordsEnd) {
        const uint8_t kind = blob[i];
        if (kind != AUX_GUIDE_LINE && kind != AUX_OUT_AREA)
            break;
        // The kind byte and the four length bytes must all lie before the end byte for LoadU32 to
        // stay in range.
        if (recordsEnd - i < 5)
            break;
        const uint32_t length = LoadU32(blob + i + 1);
        // The length counts its own 5-byte header, so a smaller one could stall the walk. In a
        // 26-byte blob with one 20-byte record, i = 5 and recordsEnd = 25, so exactly 20 is the
        // largest length accepted.
        if (length < 5 || length > recordsEnd - i)
            break;
        // A record that yields no object is skipped and the walk goes on. The list is created with
        // the first object, so null means that none was read.
        if (auto object = CAuxObject::CreateFromRecord(blob + i, length)) {
            if (!list)
                list = std::make_unique<CAuxObjArray>();
            list->Add(std::move(object));
        }
        i += length;
    }
    return list;
}

bool CAuxObjArray::WriteToFile(FileStream& file) const
{
    MemoryHandle blob;
    const uint32_t total = WriteToMemory(blob);
    if (total == 0)
        return false;
    return file.Write(blob->Data(), total);
}

std::unique_ptr<CAuxObjArray> CAuxObjArray::ReadFromFile(FileStream& file)
{
    const uint64_t start = file.Position();
    uint8_t header[kAuxBlobHeader];
    if (!file.ReadExact(header, sizeof header))
        return nullptr;
    const uint32_t total = LoadU32(header + 1);
    const uint64_t length = file.Length();
    // The stored length is believed only as far as the file reaches.
    if (total <= kAuxBlobEmptyLength || start > length || total > length - start)
        return nullptr;
    std::vector<uint8_t> blob(total);
    // Goes back to the start because ReadFromMemory expects the header along with the records.
    if (!file.Seek(start) || !file.ReadExact(blob.data(), blob.size()))
        return nullptr;
    return ReadFromMemory(blob.data(), blob.size());
}

bool CAuxObjArray::CopySelectedToClipboard() const
{
    // A format id of 0 counts as no format, here and in PasteFromClipboard.
    if (m_objects.empty() || g_ClipboardFormats.objMulti == 0)
        return false;
    // Built before the clipboard is touched: a copy with nothing to copy keeps what is there.
    std::vector<uint8_t> blob = BuildBlob([](const CAuxObject& object) { return object.m_selection == 1; });
    if (blob.empty())
        return false;
    return SetClipboardData({ { g_ClipboardFormats.objMulti, std::move(blob) } });
}

bool CAuxObjArray::PasteFromClipboard()
{
    if (g_ClipboardFormats.objMulti == 0 || !IsClipboardFormatAvailable(g_ClipboardFormats.objMulti))
        return false;
    const std::vector<uint8_t> data = GetClipboardData(g_ClipboardFormats.objMulti);
    // Empty clipboard data fails the length check there and gives null.
    std::unique_ptr<CAuxObjArray> list = ReadFromMemory(data.data(), data.size());
    if (!list)
        return false;
    // Moves the objects over, so the temporary list is empty when it is destroyed.
    Append(*list);
    return true;
}
