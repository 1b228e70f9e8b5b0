#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/MovableMemory.h"

namespace {

// Overwrites every byte, so that bytes a shrink drops are not zero when a growth brings them
// back into range.
void Scribble(MovableMemory& mem, std::vector<uint8_t>& model, uint8_t seed)
{
    for (size_t i = 0; i < model.size(); ++i)
        model[i] = static_cast<uint8_t>(seed + i * 7 + 1);
    if (!model.empty())
        std::memcpy(mem.MutableData(), model.data(), model.size());
}

void ExpectHolds(const MovableMemory& mem, const std::vector<uint8_t>& model)
{
    ASSERT_EQ(mem.Size(), model.size());
    if (!model.empty())
        EXPECT_EQ(std::memcmp(mem.Data(), model.data(), model.size()), 0);
}

} // namespace

// Growth and shrinking across the block's own room (a shrink keeps the room, a growth past the
// size moves the bytes elsewhere): the kept bytes survive and every new byte is zero, as a
// vector would have them.
TEST(MovableMemory, ReallocateKeepsContentsAndZeroFillsGrowth)
{
    const std::vector<std::vector<size_t>> cases = {
        { 0, 10, 0, 40 },
        { 144, 120, 144 },
        { 144, 145 },
        { 144, 200, 100, 300, 20 },
        { 30, 0, 30 },
        { 1224, 144, 156, 1224 },
        { 8, 24, 25, 4096 },
    };
    for (const auto& sizes : cases) {
        SCOPED_TRACE(::testing::PrintToString(sizes));
        MemoryHandle mem = MovableMemory::Allocate(sizes[0]);
        std::vector<uint8_t> model(sizes[0], 0);
        ExpectHolds(*mem, model);
        uint8_t seed = 0;
        for (size_t step = 1; step < sizes.size(); ++step) {
            Scribble(*mem, model, seed++);
            ASSERT_TRUE(mem->Reallocate(sizes[step]));
            model.resize(sizes[step], 0);
            ExpectHolds(*mem, model);
            // The locked pointer is the one reads see.
            MemoryLock lock(mem.get());
            EXPECT_EQ(lock.Data(), mem->Data());
            EXPECT_EQ(mem->LockCount(), 1);
        }
        EXPECT_EQ(mem->LockCount(), 0);
        Scribble(*mem, model, seed);
        MemoryHandle copy = mem->Duplicate();
        ExpectHolds(*copy, model);
        if (!model.empty()) {
            // The copy is its own.
            copy->MutableData()[0] ^= 0xFF;
            ExpectHolds(*mem, model);
        }
    }
}

TEST(MovableMemory, AdoptTakesTheBytesWithoutCopying)
{
    std::vector<uint8_t> bytes(1000, 0x5A);
    const uint8_t* where = bytes.data();
    MemoryHandle mem = MovableMemory::Adopt(std::move(bytes));
    EXPECT_EQ(mem->Data(), where);
    std::vector<uint8_t> model(1000, 0x5A);
    ExpectHolds(*mem, model);
    ASSERT_TRUE(mem->Reallocate(1500));
    model.resize(1500, 0);
    ExpectHolds(*mem, model);
    ASSERT_TRUE(mem->Reallocate(3));
    model.resize(3);
    ExpectHolds(*mem, model);
    ExpectHolds(*mem->Duplicate(), model);
}
