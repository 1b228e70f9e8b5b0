#include <gtest/gtest.h>

#include "text/BoxArray.h"
#include "text/Box.h"

TEST(CharItemList, DeleteBoxesEmptiesTheListAndSkipsEmptyEntries)
{
    CBoxArray list;
    DeleteBoxes(list);  // nothing to do
    EXPECT_EQ(list.GetSize(), 0);
    list.Add(new CCtrlBox);
    list.Add(nullptr);
    list.Add(new CCtrlBox);
    DeleteBoxes(list);  // the sanitizer build reports a leak or a bad delete
    EXPECT_EQ(list.GetSize(), 0);
}
