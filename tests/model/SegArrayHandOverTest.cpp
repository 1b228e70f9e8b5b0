#include <gtest/gtest.h>

#include <vector>

#include "model/LineSeg.h"
#include "model/SegArray.h"

// TakeAll hands the blocks over whole: an empty list takes the other's storage, a list with
// blocks appends them; either way the other list ends empty and owns nothing.
TEST(SegArray, TakeAllAppendsAndEmptiesTheOtherList)
{
    for (int before : { 0, 2 }) {
        SCOPED_TRACE(before);
        CSegArray list, other;
        std::vector<CSeg*> expected;
        for (int i = 0; i < before + 3; ++i) {
            CSeg* seg = new CLineSeg;
            (i < before ? list : other).Add(seg);
            expected.push_back(seg);
        }
        EXPECT_EQ(list.TakeAll(other), before);
        EXPECT_TRUE(other.IsEmpty());
        EXPECT_EQ(std::vector<CSeg*>(list.begin(), list.end()), expected);
        EXPECT_EQ(list.TakeAll(list), before + 3);
        EXPECT_EQ(list.GetSize(), before + 3);
    }
}
