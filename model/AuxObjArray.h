#pragma once
// A list of auxiliary objects with its selection bookkeeping, and the blob in which a list
// travels: the document's guide lines (its section 4) and copied output areas (the
// "[OBJMULTI]" clipboard format). The blob:
//   u8 1, u32 total length T (through the final byte), the objects' records one after
//   another (each exactly its own stored length), 0xFE at T - 1.
//
// Selection and drawing operations take a device context, the page-to-device matrix and the
// visible page area, and draw with R2_NOTXORPEN (the context's raster operation is restored).

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "model/AuxObject.h"

class FileStream;

// The blob's first byte and its end byte.
constexpr uint8_t kAuxBlobStart = 0x01;
constexpr uint8_t kAuxBlobEnd = 0xFE;
// Header (start byte and total length) and a blob without records.
constexpr size_t kAuxBlobHeader = 5;
constexpr uint32_t kAuxBlobEmptyLength = 6;

class CAuxObjArray {
public:
    CAuxObjArray() = default;
    ~CAuxObjArray();
    CAuxObjArray(const CAuxObjArray&) = delete;
    CAuxObjArray& operator=(const CAuxObjArray&) = delete;

    // The list owns its objects.
    int GetSize() const { return static_cast<int>(m_objects.size()); }
    CAuxObject* GetAt(int index) const;
    // Appends and returns the index.
    int Add(std::unique_ptr<CAuxObject> object);
    // Takes the object out and hands it back; the list forgets it as first selected.
    std::unique_ptr<CAuxObject> RemoveAt(int index);
    // Takes over every object of the other list (which is left empty); returns the old size.
    int Append(CAuxObjArray& other);
    // Deletes every object and resets the selection bookkeeping.
    void DeleteAll();

    // The first object in list order that the point hits; none otherwise.
    CAuxObject* HitTest(float x, float y, float tolerance) const;

    void DeselectAll(DeviceContext& dc, const CMatrix& matrix, const CFloatRect* area);
    void DeselectAllInArea(DeviceContext& dc, const CMatrix& matrix, const CFloatRect& area);
    // Selects the object (selection 1) and draws its exclusive-or mark.
    void Select(DeviceContext& dc, const CMatrix& matrix, const CFloatRect* area, CAuxObject* object);
    void SelectInArea(DeviceContext& dc, const CMatrix& matrix, const CFloatRect& area, CAuxObject* object);
    // Exclusive-or marks of every selected object.
    void DrawSelected(DeviceContext& dc, const CMatrix& matrix, const CFloatRect* area);
    // For every object at rest (selection 1): its mark, then its normal drawing.
    void DrawSelectedTracking(DeviceContext& dc, const CMatrix& matrix, const CFloatRect* area);
    void ShowSelected(DeviceContext& dc, const CMatrix& matrix, const CFloatRect* area);
    void HideSelected(DeviceContext& dc, const CMatrix& matrix, const CFloatRect* area);
    void OffsetSelected(float dx, float dy);
    // Invalidates, deletes and removes every selected object; the whole view is invalidated
    // when the list is left empty.
    void DeleteSelected(CViewServices* view);

    // The first selected object's property page; false when none is selected.
    bool ShowSelectedProperties(CPropertyHost* window);
    bool ApplySelectedProperties(CPropertyHost* page);

    // The blob of all objects in new memory (out) and its length T; 0 and no memory when no
    // object writes a record.
    uint32_t WriteToMemory(MemoryHandle& out) const;
    // A new list from a blob of which `available` bytes are at hand, or none: a blob that
    // does not start with 1, whose total length is 6 or less or more than the bytes at hand,
    // or whose end byte is missing gives none; so does a blob that yields no object. The walk
    // stops at a record of another kind, a record shorter than its header or one reaching
    // past the end byte; the objects before it are kept.
    static std::unique_ptr<CAuxObjArray> ReadFromMemory(const uint8_t* blob, size_t available);
    // Writes the blob at the file's position; false when there is nothing to write or the
    // write failed.
    bool WriteToFile(FileStream& file) const;
    // A new list from the blob at the file's position (its total length bounded by the file),
    // or none; on success the position is just past the blob.
    static std::unique_ptr<CAuxObjArray> ReadFromFile(FileStream& file);

    // The objects at rest in selection (selection 1) on the clipboard as one "[OBJMULTI]" blob;
    // false, and the clipboard untouched, when there is none.
    bool CopySelectedToClipboard() const;
    // Appends the objects of the clipboard's "[OBJMULTI]" blob, unselected; false when there
    // is none.
    bool PasteFromClipboard();

    // The object selected first while nothing was selected; none when nothing is.
    CAuxObject* m_firstSelected = nullptr;
    int32_t m_selectedCount = 0;

private:
    // The blob of the objects that pass the filter; empty when none writes a record.
    template <typename Filter> std::vector<uint8_t> BuildBlob(Filter pass) const;

    std::vector<std::unique_ptr<CAuxObject>> m_objects;
};
