#include <gtest/gtest.h>

#include "platform/Clipboard.h"

TEST(Clipboard, PrivateFormatAndTextTravelTogether)
{
    RegisterPrivateClipboardFormats();
    EXPECT_EQ(ClipboardFormatName(g_ClipboardFormats.segMulti), "Brantwell V60 - [SEGMULTI]");
    EXPECT_EQ(RegisterClipboardFormat("Brantwell V60 - [SEGMULTI]"), g_ClipboardFormats.segMulti);
    EXPECT_NE(g_ClipboardFormats.segMulti, g_ClipboardFormats.objMulti);
    EXPECT_EQ(ClipboardMimeType(g_ClipboardFormats.segMulti), "application/x-quorvinx-brantwell-v60-segmulti");

    const std::vector<uint8_t> blob = {2, 7, 0, 0, 0, 0, 0xFE};
    ASSERT_TRUE(SetClipboardData({{g_ClipboardFormats.segMulti, blob}, {CF_TEXT, {'A', 'B', 0}}}));
    EXPECT_TRUE(IsClipboardFormatAvailable(g_ClipboardFormats.segMulti));
    EXPECT_FALSE(IsClipboardFormatAvailable(g_ClipboardFormats.objMulti));
    EXPECT_EQ(GetClipboardData(g_ClipboardFormats.segMulti), blob);
    EXPECT_EQ(GetClipboardData(CF_TEXT), (std::vector<uint8_t>{'A', 'B', 0}));
    EXPECT_TRUE(GetClipboardData(g_ClipboardFormats.objMulti).empty());
}
