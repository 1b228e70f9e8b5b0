/*
 * Checks that what ByteWriter lays down as little-endian bytes comes back unchanged through
 * ByteReader, and that reads or patches outside the data are refused. A refused read leaves the
 * reader failed for good, so a caller can read a run of fields and ask Ok() once at the end.
 */
#include <gtest/gtest.h>

#include "platform/ByteIO.h"

TEST(ByteIO, RoundTripsLittleEndianFields)
{
    ByteWriter w;
    w.U8(0x12);
    w.U16(0x3456);
    w.U32(0x789ABCDE);
    w.F32(-1.5f);
    w.F64(2.25);
    w.CString("abc");
    w.FixedString("toolongname", 6);
    // Only the first 11 bytes are compared, up to the float: -1.5f is 0xBFC00000, stored as 00 00
    // C0 BF.
    const std::vector<uint8_t> expected = {0x12, 0x56, 0x34, 0xDE, 0xBC, 0x9A, 0x78, 0x00, 0x00, 0xC0, 0xBF};
    ASSERT_GE(w.Size(), expected.size());
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), w.Bytes().begin()));

    ByteReader r(w.Bytes());
    EXPECT_EQ(r.U8(), 0x12);
    EXPECT_EQ(r.U16(), 0x3456);
    EXPECT_EQ(r.U32(), 0x789ABCDEu);
    EXPECT_EQ(r.F32(), -1.5f);
    EXPECT_EQ(r.F64(), 2.25);
    EXPECT_EQ(r.CString(), "abc");
    // A field of 6 keeps 5 characters and a closing zero.
    EXPECT_EQ(r.FixedString(6), "toolo");
    EXPECT_TRUE(r.Ok());
    EXPECT_TRUE(r.AtEnd());
}

TEST(ByteIO, ReadPastTheEndFailsAndStaysFailed)
{
    const uint8_t data[] = {1, 2, 3};
    ByteReader r(data, sizeof data);
    EXPECT_EQ(r.U16(), 0x0201);
    EXPECT_EQ(r.U32(), 0u);  // only one byte left
    EXPECT_FALSE(r.Ok());
    EXPECT_EQ(r.U8(), 0);  // failed readers yield zeros, even where data remains
    EXPECT_EQ(r.Remaining(), 0u);
}

TEST(ByteIO, RefusesHugeLengthsAndUnterminatedStrings)
{
    const uint8_t data[] = {'a', 'b'};
    ByteReader r(data, sizeof data);
    EXPECT_FALSE(r.Skip(SIZE_MAX));
    ByteReader s(data, sizeof data);
    EXPECT_EQ(s.CString(), "");
    EXPECT_FALSE(s.Ok());
    ByteReader t(data, sizeof data);
    EXPECT_FALSE(t.Seek(3));
    ByteReader u(data, sizeof data);
    EXPECT_TRUE(u.Seek(2));
    EXPECT_TRUE(u.AtEnd());
    // From position 2, adding SIZE_MAX wraps round to 1, so a bounds check made by addition would
    // wrongly pass.
    EXPECT_TRUE(u.ByteVector(SIZE_MAX).empty());
    EXPECT_FALSE(u.Ok());
}

TEST(ByteIO, PatchesEarlierFields)
{
    ByteWriter w;
    w.U8('#');
    w.U32(0);
    w.U8(0xFE);
    w.PatchU32(1, static_cast<uint32_t>(w.Size()));
    ByteReader r(w.Bytes());
    r.Skip(1);
    EXPECT_EQ(r.U32(), 6u);
    w.PatchU32(4, 1);  // would run past the end: ignored
    EXPECT_EQ(w.Size(), 6u);
}
