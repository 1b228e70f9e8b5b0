// Speed of saving and opening a large document (100,000 Glyph blocks), next to copying the
// same file, which is what the disk alone allows.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/QUORVINXDoc.h"
#include "model/GlyphSeg.h"
#include "platform/FileStream.h"

namespace {

constexpr int kBlocks = 100000;

std::string& Folder()
{
    static std::string folder;
    return folder;
}

std::string DocumentPath()
{
    return Folder() + "large.qvx";
}

// A page of small outlines, as a large traced or typeset sign has: each block a rectangle and
// a curved stroke.
std::unique_ptr<CQUORVINXDoc> LargeDocument()
{
    auto doc = std::make_unique<CQUORVINXDoc>();
    doc->OnNewDocument();
    for (int i = 0; i < kBlocks; ++i) {
        const float x = static_cast<float>(i % 400), y = static_cast<float>(i / 400);
        auto* glyph = new CGlyphSeg;
        glyph->AddRectangle(x, y, x + 0.8f, y + 0.6f);
        glyph->AddPoint(x, y + 0.7f, OF_MOVE);
        glyph->AddPoint(x + 0.2f, y + 0.9f, OF_CONTROL);
        glyph->AddPoint(x + 0.6f, y + 0.9f, OF_CONTROL);
        glyph->AddPoint(x + 0.8f, y + 0.7f, OF_OPEN_POINT);
        glyph->AddEnd();
        glyph->m_color = static_cast<uint32_t>(i);
        doc->GetSegArray().Add(glyph);
    }
    return doc;
}

void SetCounters(benchmark::State& state)
{
    const auto bytes = std::filesystem::file_size(DocumentPath());
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes));
    state.counters["blocks"] = kBlocks;
}

void BM_SaveDocument(benchmark::State& state)
{
    std::unique_ptr<CQUORVINXDoc> doc = LargeDocument();
    for (auto _ : state) {
        if (!doc->OnSaveDocument(DocumentPath()))
            state.SkipWithError("save failed");
    }
    SetCounters(state);
}
BENCHMARK(BM_SaveDocument)->Unit(benchmark::kMillisecond);

void BM_OpenDocument(benchmark::State& state)
{
    LargeDocument()->OnSaveDocument(DocumentPath());
    for (auto _ : state) {
        CQUORVINXDoc doc;
        if (!doc.OnOpenDocument(DocumentPath()) || doc.GetSegArray().GetSize() != kBlocks)
            state.SkipWithError("open failed");
    }
    SetCounters(state);
}
BENCHMARK(BM_OpenDocument)->Unit(benchmark::kMillisecond);

// The same bytes read whole and written beside and renamed, as a save writes them.
void BM_CopyDocumentFile(benchmark::State& state)
{
    LargeDocument()->OnSaveDocument(DocumentPath());
    for (auto _ : state) {
        std::vector<uint8_t> bytes;
        if (!ReadWholeFile(DocumentPath(), bytes)
            || !WriteWholeFileAtomically(Folder() + "copy.qvx", bytes.data(), bytes.size()))
            state.SkipWithError("copy failed");
    }
    SetCounters(state);
}
BENCHMARK(BM_CopyDocumentFile)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // Settings and files go to a folder of the run's own.
    std::string pattern = (std::filesystem::temp_directory_path() / "qvx-bench-document-XXXXXX").string();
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
