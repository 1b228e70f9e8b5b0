/*
 * Loads shared libraries under their Windows-style names, looks up their entries, and checks the
 * handle tables that pass objects and memory blocks around as numbers. The test library's call
 * counter is the main probe: a count back at 1 proves that a fresh copy was loaded, a higher one
 * that the old copy still runs. StillMapped asks the dynamic linker itself, and SystemReason
 * repeats a failing load to get the text a captured message box must hold.
 */
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <string>

#include "platform/DeviceContext.h"
#include "platform/DllLoader.h"
#include "platform/HandleTable.h"
#include "platform/MessageBox.h"

namespace {

// The test library is built beside the test programs as libqvxloadertest.so.
const char kTestLibrary[] = "QvxLoaderTest.dll";

using CountFn = int (*)();

// Each call raises the count inside the library, so the order of calls matters. Real counts start
// at 1, which leaves -1 free to mean that the entry was not found.
int CallCount(const CDllLoader& loader)
{
    auto count = reinterpret_cast<CountFn>(loader.GetProc("qvxLoaderCallCount"));
    return count ? count() : -1;
}

bool StillMapped(const char* path)
{
    // RTLD_NOLOAD finds only a library that is already mapped, but success still adds a reference.
    // Without the dlclose the probe itself would keep the library loaded.
    void* module = dlopen(path, RTLD_NOW | RTLD_NOLOAD);
    if (module)
        dlclose(module);
    return module != nullptr;
}

// What the system says when the library cannot be found, in whatever language it speaks.
std::string SystemReason(const std::string& file)
{
    void* module = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    EXPECT_EQ(module, nullptr);
    // dlerror reports the latest failure and then forgets it, so nothing may come between it and
    // the dlopen.
    const char* text = dlerror();
    return text ? text : "";
}

} // namespace

TEST(DllLoader, ProgramNamesMapToLinuxLibraries)
{
    // A .dll ending in any letter case is replaced by .so, with the stem in lower case behind
    // "lib"; an empty stem gives "lib.so". Other names pass unchanged.
    const std::pair<const char*, const char*> cases[]
        = { { "Kestrel.dll", "libkestrel.so" }, { "ImgTrace.DLL", "libimgtrace.so" },
              { "/opt/x/libk.so", "/opt/x/libk.so" }, { "libm.so.6", "libm.so.6" }, { ".dll", "lib.so" } };
    for (auto [name, file] : cases)
        EXPECT_EQ(LibraryFileName(name), file) << name;
}

TEST(DllLoader, FindsTheLibraryBesideTheProgramAndItsEntries)
{
    MessageBoxCapture capture;
    CDllLoader loader(kTestLibrary);
    EXPECT_FALSE(loader.IsLoaded());
    EXPECT_EQ(loader.GetProc("qvxLoaderCallCount"), nullptr);
    ASSERT_NE(loader.Load(), nullptr);
    EXPECT_TRUE(loader.IsLoaded());
    // A first count of 1 needs the library to be unmapped before this test.
    EXPECT_EQ(CallCount(loader), 1);
    EXPECT_EQ(CallCount(loader), 2);
    // A failed lookup gives null without a message box, as the empty capture below confirms.
    EXPECT_EQ(loader.GetProc("dllNoSuchEntry"), nullptr);
    EXPECT_EQ(loader.GetProc(nullptr), nullptr);
    EXPECT_TRUE(capture.Shown().empty());
    EXPECT_EQ(ProgramBinaryFolder() + "libqvxloadertest.so", std::string(QVX_LOADER_TEST_LIBRARY));
}

TEST(DllLoader, MissingLibraryShowsOneMessageAndStaysUnloaded)
{
    MessageBoxCapture capture;
    CDllLoader loader("NoSuchLib.dll");
    EXPECT_EQ(loader.Load(), nullptr);
    EXPECT_FALSE(loader.IsLoaded());
    ASSERT_EQ(capture.Shown().size(), 1u);
    const MessageBoxRequest& box = capture.Shown()[0];
    EXPECT_EQ(box.title, "QUORVINX");
    EXPECT_EQ(box.buttons, MB_BUTTONS_OK);
    std::string reason = SystemReason("libnosuchlib.so");
    // rfind with position 0 tests for a prefix only.
    EXPECT_EQ(reason.rfind("libnosuchlib.so", 0), 0u);
    EXPECT_EQ(box.text, " [NoSuchLib.dll] Open failed!\n" + reason);
    EXPECT_EQ(loader.GetProc("qvxLoaderCallCount"), nullptr);
}

TEST(DllLoader, TheSystemsReasonIsCutTo99Characters)
{
    MessageBoxCapture capture;
    // The mapped file name alone has 3 + 120 + 3 = 126 characters, so a reason that starts with it
    // passes the limit of 99.
    std::string name(120, 'L');
    CDllLoader loader((name + ".dll").c_str());
    EXPECT_EQ(loader.Load(), nullptr);
    ASSERT_EQ(capture.Shown().size(), 1u);
    std::string head = " [" + name + ".dll] Open failed!\n";
    ASSERT_EQ(capture.Shown()[0].text.substr(0, head.size()), head);
    EXPECT_EQ(capture.Shown()[0].text.substr(head.size()),
        SystemReason(LibraryFileName(name + ".dll")).substr(0, 99));
    EXPECT_EQ(capture.Shown()[0].text.size(), head.size() + 99);
}

TEST(DllLoader, LoadingAgainReleasesTheFirstModule)
{
    MessageBoxCapture capture;
    {
        CDllLoader loader(kTestLibrary);
        ASSERT_NE(loader.Load(), nullptr);
        EXPECT_EQ(CallCount(loader), 1);
        EXPECT_EQ(CallCount(loader), 2);
        // Load without a name takes the stored one again.
        ASSERT_NE(loader.Load(), nullptr);
        EXPECT_EQ(CallCount(loader), 1); // a fresh copy: the first was unloaded

        // Even a failing load first releases the old module, and its name replaces the stored one.
        EXPECT_EQ(loader.Load("NoSuchLib.dll"), nullptr);
        EXPECT_FALSE(loader.IsLoaded());
        EXPECT_FALSE(StillMapped(QVX_LOADER_TEST_LIBRARY));
        EXPECT_EQ(loader.FileName(), "NoSuchLib.dll");

        ASSERT_NE(loader.Load(QVX_LOADER_TEST_LIBRARY), nullptr); // a path loads as it is
        EXPECT_TRUE(StillMapped(QVX_LOADER_TEST_LIBRARY));
    }
    EXPECT_FALSE(StillMapped(QVX_LOADER_TEST_LIBRARY)); // the destructor released it
    EXPECT_EQ(capture.Shown().size(), 1u);
}

TEST(HandleTable, HandlesAreSmallKeysThatGoStale)
{
    HandleTable<int> table;
    int a = 1, b = 2;
    EXPECT_EQ(table.Add(nullptr), 0u);
    uint32_t ha = table.Add(&a);
    uint32_t hb = table.Add(&b);
    EXPECT_NE(ha, 0u);
    EXPECT_NE(ha, hb);
    EXPECT_EQ(table.Get(ha), &a);
    EXPECT_EQ(table.Remove(ha), &a);
    EXPECT_EQ(table.Get(ha), nullptr);
    EXPECT_EQ(table.Remove(ha), nullptr);
    uint32_t hc = table.Add(&a);
    EXPECT_NE(hc, ha); // a stale handle does not find the new object
    EXPECT_EQ(table.Get(0), nullptr);

    Bitmap bitmap(4, 4);
    DeviceContext dc(bitmap);
    {
        ScopedHandle<DeviceContext> lent(DeviceContextHandles(), &dc);
        EXPECT_EQ(DeviceContextHandles().Get(lent.Value()), &dc);
    }
    // The scope's end took the lent handle out of the shared table.
    EXPECT_EQ(DeviceContextHandles().Count(), 0u);
}

TEST(HandleTable, MemoryBlocksCrossTheLibraryBoundaryByHandle)
{
    // The table is shared by the whole process, so the end is compared with this count and not
    // with zero.
    size_t before = GlobalMemoryHandles().Count();
    EXPECT_EQ(QvxGlobalAlloc(0), 0u);
    uint32_t handle = QvxGlobalAlloc(6);
    ASSERT_NE(handle, 0u);
    EXPECT_EQ(QvxGlobalSize(handle), 6u);
    auto* bytes = static_cast<uint8_t*>(QvxGlobalLock(handle));
    ASSERT_NE(bytes, nullptr);
    EXPECT_EQ(bytes[5], 0); // zero-filled
    bytes[0] = 'R';
    EXPECT_EQ(QvxGlobalUnlock(handle), 0);
    MovableMemory* block = GlobalMemoryHandles().Get(handle);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(block->Data()[0], 'R');
    // Success gives 0, failure gives the handle back.
    EXPECT_EQ(QvxGlobalFree(handle), 0u);
    EXPECT_EQ(QvxGlobalFree(handle), handle); // freeing twice is refused
    EXPECT_EQ(QvxGlobalLock(handle), nullptr);
    EXPECT_EQ(QvxGlobalSize(handle), 0u);

    uint32_t owned = GlobalMemoryHandles().Add(MovableMemory::Allocate(3));
    // Take removes the entry but hands over the block, which stays readable through the new owner.
    MemoryHandle taken = GlobalMemoryHandles().Take(owned);
    ASSERT_NE(taken, nullptr);
    EXPECT_EQ(taken->Size(), 3u);
    EXPECT_EQ(GlobalMemoryHandles().Get(owned), nullptr);
    EXPECT_EQ(GlobalMemoryHandles().Count(), before);
}
