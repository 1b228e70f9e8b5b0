// Speed of the settings files at the size of a large device list: "Cutters.INI" with 80,000
// device keys in one section among 2,000 small sections, and the registry store with as many
// values. Reading, looking up every key, listing and appending should grow about linearly.

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/IniDocument.h"
#include "platform/IniFile.h"
#include "platform/RegistryStore.h"

namespace {

constexpr int kKeys = 80000;
constexpr int kSections = 2000;

std::string& Folder()
{
    static std::string folder;
    return folder;
}

std::string DeviceFileText()
{
    std::string text;
    for (int s = 0; s < kSections; ++s)
        text += "[Cutter" + std::to_string(s) + "]\r\nPort=COM1\r\nSpeed=30\r\n";
    text += "[Devices]\r\n";
    for (int i = 0; i < kKeys; ++i)
        text += "Device" + std::to_string(i) + "=IN;PA0,0;\\x1B.@;\r\n";
    return text;
}

// A file last changed long ago, so the shared copy is not compared byte for byte with the
// file on every look (that happens only within a moment of a change).
void WriteOldFile(const std::string& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
    const timespec times[2] = { { 1000000000, 0 }, { 1000000000, 0 } };
    utimensat(AT_FDCWD, path.c_str(), times, 0);
}

std::string DeviceKey(int i)
{
    return "DEVICE" + std::to_string(i);
}

void BM_ParseDeviceFile(benchmark::State& state)
{
    const std::string text = DeviceFileText();
    for (auto _ : state) {
        IniDocument doc;
        doc.Parse(text);
        benchmark::DoNotOptimize(doc.Empty());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(BM_ParseDeviceFile)->Unit(benchmark::kMillisecond);

// Opening the file fresh and reading every device key by name, as the device list does.
void BM_ReadEveryDeviceKey(benchmark::State& state)
{
    const std::string path = Folder() + "Cutters.INI";
    WriteOldFile(path, DeviceFileText());
    CIniFile ini(path);
    for (auto _ : state) {
        IniFileCache::Clear();
        size_t total = 0;
        for (int i = 0; i < kKeys; ++i)
            total += ini.GetCommandString("devices", DeviceKey(i)).size();
        benchmark::DoNotOptimize(total);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kKeys);
}
BENCHMARK(BM_ReadEveryDeviceKey)->Unit(benchmark::kMillisecond);

void BM_ListKeysAndSections(benchmark::State& state)
{
    const std::string path = Folder() + "Cutters.INI";
    WriteOldFile(path, DeviceFileText());
    CIniFile ini(path);
    for (auto _ : state) {
        benchmark::DoNotOptimize(ini.GetKeyNames("Devices").size());
        benchmark::DoNotOptimize(ini.GetSectionNames().size());
        benchmark::DoNotOptimize(ini.GetSection("Devices").size());
    }
}
BENCHMARK(BM_ListKeysAndSections)->Unit(benchmark::kMillisecond);

// Every key written anew in one batch: appends to a section in the middle of the file, then
// one write of the whole file.
void BM_WriteDeviceKeysInABatch(benchmark::State& state)
{
    const std::string path = Folder() + "Written.INI";
    const std::string text = DeviceFileText();
    CIniFile ini(path);
    for (auto _ : state) {
        state.PauseTiming();
        WriteOldFile(path, text);
        IniFileCache::Clear();
        state.ResumeTiming();
        ini.BeginBatch();
        for (int i = 0; i < kKeys; ++i)
            ini.WriteString("Cutter7", "Added" + std::to_string(i), "1");
        if (!ini.EndBatch())
            state.SkipWithError("the file could not be written");
    }
}
BENCHMARK(BM_WriteDeviceKeysInABatch)->Unit(benchmark::kMillisecond);

// The registry store reads through the same engine: every value of a large section.
void BM_ReadEveryRegistryValue(benchmark::State& state)
{
    RegistryStore store("BenchSoft", "Bench");
    std::filesystem::create_directories(Folder() + "BenchSoft");
    std::string text = "[Settings]\n";
    for (int i = 0; i < kKeys; ++i)
        text += "Value" + std::to_string(i) + "=int:" + std::to_string(i) + "\n";
    WriteOldFile(store.FilePath(), text);
    for (auto _ : state) {
        IniFileCache::Clear();
        int64_t total = 0;
        for (int i = 0; i < kKeys; ++i)
            total += store.GetInt("settings", "VALUE" + std::to_string(i)).value_or(0);
        benchmark::DoNotOptimize(total);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kKeys);
}
BENCHMARK(BM_ReadEveryRegistryValue)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // Settings and files go to a folder of the run's own.
    std::string pattern = (std::filesystem::temp_directory_path() / "qvx-bench-settings-XXXXXX").string();
    if (!mkdtemp(pattern.data()))
        return 1;
    Folder() = pattern + "/";
    setenv("QUORVINX_HOME", pattern.c_str(), 1);
    setenv("XDG_CONFIG_HOME", pattern.c_str(), 1);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::filesystem::remove_all(pattern);
    return 0;
}
