/*
 * Checks how the transform binding gets and loses its entry points: before a load, after a failed
 * one, after a good one, and when the module is released. A small test library supplies a few
 * exports, so both bound and null pointers can be seen on one binding. Failed loads report through
 * a message box, which the tests capture and inspect.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "model/TransformDll.h"
#include "platform/HandleTable.h"
#include "platform/MessageBox.h"

namespace {

// The stand-in library built beside the test programs exports three of the transform entries.
const char kTestLibrary[] = "QvxLoaderTest.dll";

// Looks the counter up on each call and returns -1 if the export is missing. Reading it advances
// it, so successive reads of one loaded module give 1, then 2.
int CallCount(const CDllLoader& loader)
{
    auto count = reinterpret_cast<int (*)()>(loader.GetProc("qvxLoaderCallCount"));
    return count ? count() : -1;
}

// One bound pointer makes this false. An entry added to the binding must be added here too, or a
// stale address in it goes unnoticed.
bool NoEntryPoints(const CTransformDll& dll)
{
    return !dll.dllGetTransformInfo && !dll.dllInitTransformSeg && !dll.dllDrawTransform
        && !dll.dllSetGlobalVarPointer && !dll.dllDoMouseCmd && !dll.dllMoveSegHandle
        && !dll.dllIsPointInSegHandle && !dll.dllTFTransSegData && !dll.dllDoCommand && !dll.dllTFKeyDown
        && !dll.dllTFOnChar && !dll.dllTFGetNewGlyph && !dll.dllDoTransform && !dll.dllTFGetOutRect
        && !dll.dllDeleteTransform && !dll.dllTFCreateData && !dll.dllTFCreateTransformFromData
        && !dll.dllTFMatrixTransformSeg && !dll.dllTFGetTransformMatrix;
}

} // namespace

TEST(TransformDll, TheGlobalBindingStartsUnloaded)
{
    CreateTransformDll();
    ASSERT_NE(g_TransformDll, nullptr);
    EXPECT_EQ(g_TransformDll->FileName(), "Kestrel.dll");
    EXPECT_FALSE(g_TransformDll->IsLoaded());
    EXPECT_TRUE(NoEntryPoints(*g_TransformDll));
    DestroyTransformDll();
    EXPECT_EQ(g_TransformDll, nullptr);
}

TEST(TransformDll, MissingLibraryLeavesEveryEntryNullAndTheProgramGoesOn)
{
    // Must exist before Load, so that the failure message lands in it.
    MessageBoxCapture capture;
    CTransformDll dll;
    EXPECT_EQ(dll.Load("NoSuchTransform.dll"), nullptr);
    EXPECT_FALSE(dll.IsLoaded());
    EXPECT_TRUE(NoEntryPoints(dll));
    ASSERT_EQ(capture.Shown().size(), 1u);
    EXPECT_EQ(capture.Shown()[0].title, "QUORVINX");
    // rfind with position 0 matches only at the start, so whatever follows the library file name
    // is left open.
    EXPECT_EQ(
        capture.Shown()[0].text.rfind(" [NoSuchTransform.dll] Open failed!\nlibnosuchtransform.so", 0), 0u);
}

TEST(TransformDll, EntriesAreBoundByNameAndCalled)
{
    MessageBoxCapture capture;
    CTransformDll dll;
    ASSERT_NE(dll.Load(kTestLibrary), nullptr);
    EXPECT_TRUE(capture.Shown().empty());

    ASSERT_NE(dll.dllInitTransformSeg, nullptr);
    // The sum matches 3 * 100000 + (60 - 10) * 100 + (45 - 20), so swapped or badly passed
    // arguments would show.
    EXPECT_EQ(dll.dllInitTransformSeg(3, 10.0f, 20.0f, 60.0f, 45.0f), 300000u + 5000u + 25u);

    ASSERT_NE(dll.dllGetTransformInfo, nullptr);
    EXPECT_EQ(dll.dllGetTransformInfo(0, nullptr, 0, nullptr), 2);
    char name[40];
    // Preset to a nonzero value so that the 0 expected below proves the call wrote it.
    uint32_t picture = 99;
    EXPECT_EQ(dll.dllGetTransformInfo(2, name, sizeof name, &picture), 1);
    EXPECT_STREQ(name, "Test wave 2");
    EXPECT_EQ(picture, 0u);

    // Memory the library allocates comes back as a handle of the program's table.
    ASSERT_NE(dll.dllTFCreateData, nullptr);
    uint32_t memory = 0;
    EXPECT_EQ(dll.dllTFCreateData(0x01020304, &memory), 8u);
    MemoryHandle block = GlobalMemoryHandles().Take(memory);
    ASSERT_NE(block, nullptr);
    ASSERT_EQ(block->Size(), 8u);
    // The low byte of 0x01020304 comes first; the number fills bytes 0 to 3 and the tag bytes 4 to
    // 7.
    EXPECT_EQ(block->Data()[0], 0x04);
    EXPECT_EQ(std::memcmp(block->Data() + 4, "DATA", 4), 0);

    // Entries the library lacks stay null.
    EXPECT_EQ(dll.dllDrawTransform, nullptr);
    EXPECT_EQ(dll.dllDoTransform, nullptr);
    EXPECT_EQ(dll.dllTFGetTransformMatrix, nullptr);
}

TEST(TransformDll, LoadingALoadedBindingKeepsTheModule)
{
    CTransformDll dll;
    void* module = dll.Load(kTestLibrary);
    ASSERT_NE(module, nullptr);
    EXPECT_EQ(CallCount(dll), 1);
    EXPECT_EQ(dll.Load(), module);
    EXPECT_EQ(CallCount(dll), 2); // not reloaded
}

TEST(TransformDll, ReleasingTheModuleDropsItsEntryPoints)
{
    MessageBoxCapture capture;
    CTransformDll dll;
    ASSERT_NE(dll.Load(kTestLibrary), nullptr);
    ASSERT_NE(dll.dllInitTransformSeg, nullptr);
    // Loading another library through the base releases this one; its addresses must go too.
    CDllLoader& loader = dll;
    // The qualified name calls the base version even if Load is virtual. This load fails, so no
    // new addresses can replace the old ones.
    EXPECT_EQ(loader.CDllLoader::Load("NoSuchTransform.dll"), nullptr);
    EXPECT_TRUE(NoEntryPoints(dll));
}
