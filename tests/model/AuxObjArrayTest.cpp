/*
 * Checks CAuxObjArray against byte blobs built here by hand, so that the stored format is pinned
 * by the tests and not only by a writer and reader that agree with each other. The record helpers
 * feed Blob, whose bytes go through Read into a list, and BlobOf turns a list back into bytes for
 * comparison. Memory, file and clipboard transfer are all measured against that same frame. The
 * later tests cover the selection state, which lies both in each object's m_selection and in the
 * list's m_firstSelected and m_selectedCount, and the redraw requests sent to a view.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/AuxObjArray.h"
#include "model/DesignView.h"
#include "model/GuideLine.h"
#include "platform/Bitmap.h"
#include "platform/ByteIO.h"
#include "platform/Clipboard.h"
#include "platform/DeviceContext.h"
#include "platform/FileStream.h"

namespace {

// The stored length counts the whole record, kind byte and closing bytes included: 1 + 4 + 2 + 16
// + 2 = 25. A field added here must change that number too.
std::vector<uint8_t> AreaRecord(float l, float t, float r, float b)
{
    ByteWriter w;
    w.U8('B');
    w.U32(25);
    w.U16(0x100);
    for (float v : { l, t, r, b })
        w.F32(v);
    w.U8(0xF0);
    w.U8(0xFE);
    return w.Take();
}

// Counted like the area record: 1 + 4 + 2 + 12 + 1 = 20, with a single closing byte. The angle
// comes first here, while the CGuideLine constructor takes it last.
std::vector<uint8_t> GuideRecord(float angle, float x, float y)
{
    ByteWriter w;
    w.U8('A');
    w.U32(20);
    w.U16(0);
    for (float v : { angle, x, y })
        w.F32(v);
    w.U8(0xF0);
    return w.Take();
}

// The blob frame around records; the total length is counted unless one is given.
std::vector<uint8_t> Blob(const std::vector<std::vector<uint8_t>>& records, int64_t total = -1)
{
    ByteWriter w;
    w.U8(1);
    // Holds the place of the total, which is known only once the records and the end byte are in.
    w.U32(0);
    for (const auto& r : records)
        w.Append(r);
    w.U8(0xFE);
    // The total counts the whole frame, so a blob without records says 6. The parameter is 64 bits
    // wide so that -1 can mean "count it" while 0xFFFFFFFF still passes as a given length.
    w.PatchU32(1, total < 0 ? static_cast<uint32_t>(w.Size()) : static_cast<uint32_t>(total));
    return w.Take();
}

// Gives an empty vector when the list writes nothing, since the handle holds no data to copy then.
// The copied length is the returned total, not the size of the handle.
std::vector<uint8_t> BlobOf(const CAuxObjArray& list)
{
    MemoryHandle out;
    const uint32_t total = list.WriteToMemory(out);
    if (!total)
        return {};
    return std::vector<uint8_t>(out->Data(), out->Data() + total);
}

std::unique_ptr<CAuxObjArray> Read(const std::vector<uint8_t>& bytes)
{
    // An exact-size copy on the heap, so a read past it is caught by the sanitizers.
    std::vector<uint8_t> data(bytes);
    return CAuxObjArray::ReadFromMemory(data.data(), data.size());
}

// A list of two output areas and a guide line between them.
void Fill(CAuxObjArray& list)
{
    list.Add(std::make_unique<COutArea>(10, 20, 110, 70));
    // Arguments are x, y and angle, so this matches GuideRecord(30, 12.5f, -4).
    list.Add(std::make_unique<CGuideLine>(12.5f, -4, 30));
    list.Add(std::make_unique<COutArea>(0, 0, 5, 5));
}

// Two pixels per unit, so kArea of 100 by 75 units covers exactly the 200 by 150 bitmap used
// below.
const CMatrix kMatrix(2, 0, 0, 2, 0, 0);
const CFloatRect kArea(0, 0, 100, 75);

// Keeps the redraw requests instead of acting on them: the erase flag of each whole-view request,
// and the rectangle of each partial one.
class RecordingView : public CDesignViewServices {
public:
    void Invalidate(bool erase) override { wholeView.push_back(erase); }
    void InvalidateRect(const DeviceRect& rect, bool) override { rects.push_back(rect); }
    std::vector<bool> wholeView;
    std::vector<DeviceRect> rects;
};

} // namespace

// The size follows from the frame: 5 bytes of header, two records of 25 and one end byte make 56.
// The handle must have exactly that size, with no spare byte behind the blob.
TEST(AuxObjArray, TwoAreasMakeABlobOf56Bytes)
{
    CAuxObjArray list;
    list.Add(std::make_unique<COutArea>(10, 20, 110, 70));
    list.Add(std::make_unique<COutArea>(0, 0, 5, 5));
    const std::vector<uint8_t> expected = Blob({ AreaRecord(10, 20, 110, 70), AreaRecord(0, 0, 5, 5) });
    ASSERT_EQ(expected.size(), 56u);
    MemoryHandle out;
    ASSERT_EQ(list.WriteToMemory(out), 56u);
    ASSERT_TRUE(out);
    ASSERT_EQ(out->Size(), 56u);
    EXPECT_EQ(std::vector<uint8_t>(out->Data(), out->Data() + 56), expected);
}

TEST(AuxObjArray, BlobRoundTripsThroughMemory)
{
    const std::vector<uint8_t> blob
        = Blob({ AreaRecord(10, 20, 110, 70), GuideRecord(30, 12.5f, -4), AreaRecord(0, 0, 5, 5) });
    auto list = Read(blob);
    ASSERT_TRUE(list);
    ASSERT_EQ(list->GetSize(), 3);
    // The kind byte tells which class an object has, and the static casts below depend on it.
    EXPECT_EQ(list->GetAt(0)->m_kind, 'B');
    EXPECT_EQ(list->GetAt(1)->m_kind, 'A');
    EXPECT_EQ(static_cast<CGuideLine*>(list->GetAt(1))->m_angle, 30.0);
    EXPECT_EQ(static_cast<COutArea*>(list->GetAt(2))->m_rect, CFloatRect(0, 0, 5, 5));
    EXPECT_EQ(BlobOf(*list), blob);

    // The same objects made through the constructors must give the same bytes, so reading adds
    // nothing that the writer would store differently.
    CAuxObjArray built;
    Fill(built);
    EXPECT_EQ(BlobOf(built), blob);
}

TEST(AuxObjArray, BlobRoundTripsThroughAFileAtItsSection)
{
    CAuxObjArray list;
    Fill(list);
    const std::string path = ::testing::TempDir() + "/auxobj-section.bin";
    // Foreign bytes on both sides show that the section is read from the current position and that
    // reading ends with it. The blob has 5 + 25 + 20 + 25 + 1 = 76 bytes, so the position
    // afterwards must be 176, not the end of the file.
    const std::vector<uint8_t> before(100, 0x5A), after = { 1, 2, 3 };
    {
        DiskFile file;
        ASSERT_TRUE(file.Open(path, DiskFile::Create));
        ASSERT_TRUE(file.Write(before));
        ASSERT_TRUE(list.WriteToFile(file));
        ASSERT_TRUE(file.Write(after));
        ASSERT_TRUE(file.Close());
    }
    DiskFile file;
    ASSERT_TRUE(file.Open(path, DiskFile::ReadOnly));
    ASSERT_TRUE(file.Seek(100));
    auto read = CAuxObjArray::ReadFromFile(file);
    ASSERT_TRUE(read);
    const std::vector<uint8_t> blob = BlobOf(list);
    EXPECT_EQ(file.Position(), 100 + blob.size());
    EXPECT_EQ(BlobOf(*read), blob);

    // An empty list writes nothing.
    CAuxObjArray empty;
    MemoryFile memory;
    EXPECT_FALSE(empty.WriteToFile(memory));
    EXPECT_EQ(memory.Length(), 0u);
    MemoryHandle out;
    EXPECT_EQ(empty.WriteToMemory(out), 0u);
    EXPECT_FALSE(out);
}

// A fault in the frame or in the first record gives no list at all. A fault in a later record ends
// the reading there and keeps the objects before it, so a caller can get a shorter list without
// any error.
TEST(AuxObjArray, DamagedBlobsAreRefusedOrCutShort)
{
    const auto area = AreaRecord(10, 20, 110, 70);
    const auto guide = GuideRecord(30, 12.5f, -4);
    // Takes the record by value, so the good one stays unchanged for the other cases. The length
    // starts at offset 1, behind the kind byte.
    auto withLength = [](std::vector<uint8_t> record, uint32_t length) {
        StoreU32(record.data() + 1, length);
        return record;
    };
    // Only the last byte of the frame is cleared; the closing bytes of the record inside stay as
    // they are.
    std::vector<uint8_t> noEnd = Blob({ area });
    noEnd.back() = 0;
    std::vector<uint8_t> unknown = area;
    unknown[0] = 'C';
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        int objects; // -1: no list
    };
    // The lengths sit close to the limits. One area makes 31 bytes, so a total of 32 is one too
    // many. In the 51-byte blob of guide and area, the area starts at 25, and a length of 26 would
    // reach 51 and swallow the end byte.
    const std::vector<Case> cases = {
        { "empty", {}, -1 },
        { "header only", { 1, 6, 0, 0 }, -1 },
        { "first byte not 1",
            [&] {
                auto b = Blob({ area });
                b[0] = 2;
                return b;
            }(),
            -1 },
        { "total length 6", Blob({}), -1 },
        { "total length 5", Blob({ area }, 5), -1 },
        { "total length 0", Blob({ area }, 0), -1 },
        { "total length past the data", Blob({ area }, 32), -1 },
        { "total length 4 GB", Blob({ area }, 0xFFFFFFFF), -1 },
        { "missing end byte", noEnd, -1 },
        { "record length 0", Blob({ withLength(area, 0) }), -1 },
        { "record length 0 after a good one", Blob({ guide, withLength(area, 0) }), 1 },
        { "record length past the end", Blob({ guide, withLength(area, 26) }), 1 },
        { "record length 4 GB", Blob({ withLength(area, 0xFFFFFFF0) }), -1 },
        { "record shorter than its fields", Blob({ withLength(area, 20), guide }), -1 },
        { "short record after a good one", Blob({ guide, withLength(area, 20) }), 1 },
        { "unknown kind first", Blob({ unknown, area }), -1 },
        { "unknown kind after a good one", Blob({ area, unknown, guide }), 1 },
        { "record cut by the end byte", Blob({ area, std::vector<uint8_t>(guide.begin(), guide.end() - 3) }),
            1 },
    };
    for (const Case& c : cases) {
        auto list = Read(c.bytes);
        // A missing list counts as -1, which keeps it apart from a list with no objects.
        EXPECT_EQ(list ? list->GetSize() : -1, c.objects) << c.what;
    }
}

// Here the total has to be checked against the file itself, as no buffer size is passed in. The
// good blob has 31 bytes, so the nearest bad total is 32.
TEST(AuxObjArray, FileReaderBelievesNoLengthPastTheFile)
{
    const std::vector<uint8_t> good = Blob({ AreaRecord(10, 20, 110, 70) });
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        bool reads;
    };
    std::vector<uint8_t> longer = good;
    StoreU32(longer.data() + 1, static_cast<uint32_t>(good.size() + 1));
    std::vector<uint8_t> huge = good;
    StoreU32(huge.data() + 1, 0x7FFFFFFF);
    const std::vector<Case> cases = {
        { "good", good, true },
        { "empty file", {}, false },
        { "shorter than the header", { 1, 31, 0 }, false },
        { "total length 6", Blob({}), false },
        { "one byte past the file", longer, false },
        { "2 GB", huge, false },
    };
    for (const Case& c : cases) {
        MemoryFile file(c.bytes);
        EXPECT_EQ(static_cast<bool>(CAuxObjArray::ReadFromFile(file)), c.reads) << c.what;
    }
}

TEST(AuxObjArray, ClipboardCarriesTheObjectsAtRest)
{
    // Comes first because the format id in g_ClipboardFormats is used from here on.
    RegisterPrivateClipboardFormats();
    CAuxObjArray list;
    Fill(list);
    list.GetAt(0)->m_selection = 1;
    list.GetAt(1)->m_selection = 2; // picked, not at rest: stays behind
    list.GetAt(2)->m_selection = 1;
    ASSERT_TRUE(list.CopySelectedToClipboard());
    EXPECT_EQ(GetClipboardData(g_ClipboardFormats.objMulti),
        Blob({ AreaRecord(10, 20, 110, 70), AreaRecord(0, 0, 5, 5) }));

    // Pasting adds to the list and does not replace it: two pastes of two objects make four. The
    // pasted objects arrive unselected although their originals were selected.
    CAuxObjArray target;
    ASSERT_TRUE(target.PasteFromClipboard());
    ASSERT_TRUE(target.PasteFromClipboard());
    ASSERT_EQ(target.GetSize(), 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(target.GetAt(i)->m_selection, 0);
    EXPECT_EQ(static_cast<COutArea*>(target.GetAt(3))->m_rect, CFloatRect(0, 0, 5, 5));

    // Nothing at rest in selection: false, and what the clipboard held stays there.
    const std::vector<uint8_t> text = { 'k', 'e', 'e', 'p', 0 };
    // The clipboard now holds text only, so the failed copy can be seen to leave it alone, and the
    // paste after it finds no objects.
    ASSERT_TRUE(SetClipboardData({ { CF_TEXT, text } }));
    list.GetAt(0)->m_selection = 2;
    list.GetAt(2)->m_selection = 0;
    EXPECT_FALSE(list.CopySelectedToClipboard());
    EXPECT_EQ(GetClipboardData(CF_TEXT), text);
    EXPECT_FALSE(target.PasteFromClipboard());
    EXPECT_EQ(target.GetSize(), 4);

    // Damaged clipboard data pastes nothing.
    ASSERT_TRUE(SetClipboardData({ { g_ClipboardFormats.objMulti, Blob({ AreaRecord(1, 2, 3, 4) }, 99) } }));
    // The blob claims 99 bytes but has 31; the four objects already in the target must survive the
    // refusal.
    EXPECT_FALSE(target.PasteFromClipboard());
    EXPECT_EQ(target.GetSize(), 4);
}

TEST(AuxObjArray, SelectionBookkeepingAndMarks)
{
    CAuxObjArray list;
    Fill(list);
    // Overlapping objects: the earlier one in the list is hit.
    list.Add(std::make_unique<COutArea>(10, 20, 110, 70));
    EXPECT_EQ(list.HitTest(10, 45, 1), list.GetAt(0));
    // The middle of both equal areas, far from their frames and from the guide line, so nothing is
    // hit.
    EXPECT_EQ(list.HitTest(60, 45, 0.1f), nullptr);

    Bitmap bitmap(200, 150);
    DeviceContext dc(bitmap);
    const Bitmap blank = bitmap;
    // The guide line is selected first and stays m_firstSelected when the area joins it; only the
    // count goes up.
    list.Select(dc, kMatrix, &kArea, list.GetAt(1));
    list.SelectInArea(dc, kMatrix, kArea, list.GetAt(0));
    EXPECT_EQ(list.m_firstSelected, list.GetAt(1));
    EXPECT_EQ(list.m_selectedCount, 2);
    EXPECT_FALSE(bitmap.SamePixels(blank));
    EXPECT_EQ(dc.GetROP2(), R2_COPYPEN);

    // The marks drawn twice more leave the image as it was; deselecting takes them off.
    const Bitmap marked = bitmap;
    // The marks are drawn by exclusive or, so a second drawing cancels the first. An odd number of
    // calls would leave them off the image while the objects are still selected.
    list.DrawSelected(dc, kMatrix, &kArea);
    list.DrawSelected(dc, kMatrix, &kArea);
    EXPECT_TRUE(bitmap.SamePixels(marked));
    list.OffsetSelected(1, 2);
    EXPECT_EQ(static_cast<CGuideLine*>(list.GetAt(1))->m_x, 13.5f);
    EXPECT_EQ(static_cast<COutArea*>(list.GetAt(2))->m_rect, CFloatRect(0, 0, 5, 5));
    // The objects must be back in place before DeselectAll, because it removes the marks by
    // drawing them again. Drawn at the moved position, they would leave the old marks and add new
    // ones.
    list.OffsetSelected(-1, -2);
    list.DeselectAll(dc, kMatrix, &kArea);
    EXPECT_TRUE(bitmap.SamePixels(blank));
    EXPECT_EQ(list.m_firstSelected, nullptr);
    EXPECT_EQ(list.m_selectedCount, 0);
    EXPECT_EQ(list.GetAt(0)->m_selection, 0);

    // Taking the first selected object out makes the list forget it.
    list.Select(dc, kMatrix, &kArea, list.GetAt(2));
    // The caller owns the object from here on, so a pointer kept in m_firstSelected could outlive
    // it. An index past the end, such as 7 below, gives an empty result.
    auto taken = list.RemoveAt(2);
    EXPECT_TRUE(taken);
    EXPECT_EQ(list.m_firstSelected, nullptr);
    EXPECT_FALSE(list.ShowSelectedProperties(nullptr));
    EXPECT_FALSE(list.ApplySelectedProperties(nullptr));
    EXPECT_FALSE(list.RemoveAt(7));
}

TEST(AuxObjArray, DeleteSelectedInvalidatesAndEmptiesTheView)
{
    RecordingView view;
    CAuxObjArray list;
    Fill(list);
    list.GetAt(0)->m_selection = 1;
    list.GetAt(1)->m_selection = 2;
    // The selection is set directly on the objects here, so the count has to be set by hand as
    // well.
    list.m_selectedCount = 2;
    list.DeleteSelected(&view);
    ASSERT_EQ(list.GetSize(), 1);
    EXPECT_EQ(static_cast<COutArea*>(list.GetAt(0))->m_rect, CFloatRect(0, 0, 5, 5));
    // Both selected states are deleted, the object at rest and the picked one, but the guide line
    // adds no rectangle.
    EXPECT_EQ(view.rects.size(), 1u); // only the area has a screen rectangle
    EXPECT_TRUE(view.wholeView.empty());
    EXPECT_EQ(list.m_selectedCount, 0);

    // The count is still 0 here, yet the object goes: deletion follows m_selection and not
    // m_selectedCount. Once the list is empty, the whole view is invalidated once, without
    // erasing.
    list.GetAt(0)->m_selection = 1;
    list.DeleteSelected(&view);
    EXPECT_EQ(list.GetSize(), 0);
    EXPECT_EQ(view.wholeView, std::vector<bool> { false });

    // Appending takes the objects over.
    CAuxObjArray other;
    Fill(other);
    EXPECT_EQ(list.Append(other), 0);
    EXPECT_EQ(list.GetSize(), 3);
    EXPECT_EQ(other.GetSize(), 0);
}
