// The document's block list: removing a list takes out only the blocks the document holds, and
// the union of the blocks' boxes.

#include <gtest/gtest.h>

#include <algorithm>

#include "app/QUORVINXDoc.h"
#include "model/LineSeg.h"
#include "model/SegArray.h"

namespace {

CLineSeg* NewLine(float x1, float y1, float x2, float y2)
{
    auto* line = new CLineSeg;
    line->m_start = { x1, y1 };
    line->m_end = { x2, y2 };
    line->RecalcBox();
    return line;
}

} // namespace

TEST(DocBlockListTest, RemovingAListTakesOutOnlyTheBlocksTheDocumentHolds)
{
    CQUORVINXDoc doc;
    CLineSeg* a = NewLine(0, 0, 1, 1);
    CLineSeg* b = NewLine(2, 2, 3, 3);
    CLineSeg* c = NewLine(4, 4, 5, 5);
    doc.AddSeg(a);
    doc.AddSeg(b);
    doc.AddSeg(c);
    CLineSeg outsider;

    CSegArray list;
    list.Add(c);
    list.Add(&outsider);
    list.Add(a);
    doc.RemoveSegs(list);
    ASSERT_EQ(doc.GetSegArray().GetSize(), 1);
    EXPECT_EQ(doc.GetSegAt(0), b);
    EXPECT_EQ(doc.GetSegAt(1), nullptr);
    // The given list is left as it was; its blocks are the caller's again.
    EXPECT_EQ(list.GetSize(), 3);
    list.RemoveAll();
    delete a;
    delete c;

    EXPECT_EQ(doc.RemoveSegAt(5), nullptr);
    EXPECT_EQ(doc.RemoveSegAt(-1), nullptr);
    EXPECT_EQ(doc.GetSegArray().GetSize(), 1);
}

TEST(DocBlockListTest, TheBlocksRectangleIsTheUnionOfTheirBoxes)
{
    CQUORVINXDoc doc;
    CFloatRect rect(-1, -2, -3, -4);
    EXPECT_FALSE(doc.GetSegsRect(&rect));
    EXPECT_EQ(rect, CFloatRect(-1, -2, -3, -4));

    doc.AddSeg(NewLine(10, 20, 30, 25));
    doc.AddSeg(NewLine(5, 40, 12, 22));
    ASSERT_TRUE(doc.GetSegsRect(&rect));
    const CFloatRect first = doc.GetSegAt(0)->m_box;
    const CFloatRect second = doc.GetSegAt(1)->m_box;
    EXPECT_EQ(rect.left, std::min(first.left, second.left));
    EXPECT_EQ(rect.top, std::min(first.top, second.top));
    EXPECT_EQ(rect.right, std::max(first.right, second.right));
    EXPECT_EQ(rect.bottom, std::max(first.bottom, second.bottom));
    EXPECT_LT(rect.left, first.left);
    EXPECT_GT(rect.bottom, first.bottom);
}

TEST(DocBlockListTest, RemovingABlockMarksTheDocumentModified)
{
    CQUORVINXDoc doc;
    CLineSeg* a = NewLine(0, 0, 1, 1);
    CLineSeg* b = NewLine(2, 2, 3, 3);
    doc.AddSeg(a);
    doc.AddSeg(b);
    doc.SetModifiedFlag(false);  // as after a save
    CLineSeg outsider;
    EXPECT_EQ(doc.RemoveSeg(&outsider), -1);
    EXPECT_FALSE(doc.IsModified());  // nothing was removed
    EXPECT_EQ(doc.RemoveSeg(a), 0);
    EXPECT_TRUE(doc.IsModified());   // a weld-style removal must ask to save
    delete a;
    doc.SetModifiedFlag(false);
    EXPECT_EQ(doc.RemoveSegAt(0), b);
    EXPECT_TRUE(doc.IsModified());
    delete b;
}
