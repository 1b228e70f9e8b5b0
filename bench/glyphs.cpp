// Glyph blocks in bulk: building 100,000 blocks of about 100 points each (10^7 points),
// drawing them offscreen and writing their records into one buffer.

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "model/GlyphSeg.h"
#include "model/SegArray.h"
#include "platform/Bitmap.h"
#include "platform/ByteIO.h"
#include "platform/DeviceContext.h"

namespace {

constexpr int kBlocks = 100000;

// A closed star-like contour of 12 lines and 12 curves and a run of short lines (100 records
// with the end record),
// placed on a 320 x 320 grid of 1 mm cells.
void BuildGlyph(CGlyphSeg& glyph, int index)
{
    // Cells fill row by row: index 321 gives column 1, row 1 and the centre (1.5, 1.5). The
    // 102,400 cells outnumber kBlocks, so no two blocks share one.
    const float cx = static_cast<float>(index % 320) + 0.5f;
    const float cy = static_cast<float>(index / 320 % 320) + 0.5f;
    constexpr int kCorners = 24;
    glyph.AddPoint(cx + 0.45f, cy, OF_MOVE);
    for (int k = 1; k <= kCorners; ++k) {
        const float a = 6.2831853f * static_cast<float>(k) / kCorners;
        // Odd corners sit on the inner radius and even ones on the outer, which makes the points
        // of the star.
        const float r = (k % 2) ? 0.25f : 0.45f;
        const float x = cx + r * std::cos(a);
        const float y = cy + r * std::sin(a);
        if (k % 2) {
            glyph.AddPoint(x, y, OF_ONCURVE);
        } else {
            // Both controls go in before the on-curve point they belong to, 0.2 and 0.1 radians
            // short of the corner's angle; corners are about 0.26 radians apart.
            glyph.AddPoint(cx + 0.3f * std::cos(a - 0.2f), cy + 0.3f * std::sin(a - 0.2f), OF_CONTROL);
            glyph.AddPoint(cx + 0.3f * std::cos(a - 0.1f), cy + 0.3f * std::sin(a - 0.1f), OF_CONTROL);
            // kCorners is even, so the last corner takes this branch and carries the closing flag,
            // at the full turn where the contour began.
            glyph.AddPoint(x, y, k == kCorners ? OF_CLOSE_POINT : OF_ONCURVE);
        }
    }
    // 49 records so far; a run of short lines brings the block to 100 with its end record.
    glyph.ReopenSubpath();
    // The run goes left from cx + 0.45 to cx + 0.352, less than half a pixel at the drawing
    // benchmark's 5 pixels per millimetre, so these lines add records but hardly any ink.
    for (int k = 1; k <= 49; ++k)
        glyph.AddPoint(cx + 0.45f - 0.002f * static_cast<float>(k), cy, OF_ONCURVE);
    glyph.CloseSubpath();
    glyph.AddEnd();
}

std::vector<std::unique_ptr<CGlyphSeg>> BuildAll()
{
    std::vector<std::unique_ptr<CGlyphSeg>> blocks;
    blocks.reserve(kBlocks);
    for (int i = 0; i < kBlocks; ++i) {
        auto glyph = std::make_unique<CGlyphSeg>();
        BuildGlyph(*glyph, i);
        blocks.push_back(std::move(glyph));
    }
    return blocks;
}

// The blocks are built on the first call and kept until the program ends. Callers fetch them
// before their timed loop, so that the building is not measured.
const std::vector<std::unique_ptr<CGlyphSeg>>& SharedBlocks()
{
    static const std::vector<std::unique_ptr<CGlyphSeg>> blocks = BuildAll();
    return blocks;
}

void BM_BuildGlyphs(benchmark::State& state)
{
    int64_t points = 0;
    for (auto _ : state) {
        // The vector dies at the end of the loop body, so the time covers freeing the blocks as
        // well as building them.
        std::vector<std::unique_ptr<CGlyphSeg>> blocks = BuildAll();
        points = 0;
        for (const auto& b : blocks)
            points += b->Count();
        benchmark::DoNotOptimize(blocks.data());
    }
    state.counters["points"] = static_cast<double>(points);
}
BENCHMARK(BM_BuildGlyphs)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_DrawGlyphs(benchmark::State& state)
{
    const auto& blocks = SharedBlocks();
    Bitmap target(1600, 1600);
    // The 320 mm grid times 5 fills the 1600-pixel bitmap exactly.
    const CMatrix view(5, 0, 0, 5, 0, 0); // 5 pixels per millimetre
    for (auto _ : state) {
        // Setting up and tearing down the context is part of the measured pass.
        DeviceContext dc(target);
        for (const auto& b : blocks)
            b->Draw(dc, &view, nullptr);
    }
    state.counters["ink"] = static_cast<double>(target.CountPixelsNot(0xFFFFFF));
}
BENCHMARK(BM_DrawGlyphs)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_WriteGlyphRecords(benchmark::State& state)
{
    const auto& blocks = SharedBlocks();
    std::vector<uint8_t> buffer;
    for (auto _ : state) {
        // Clearing keeps the capacity, so the passes after the first append without growing the
        // buffer, and the "bytes" counter holds one pass's size.
        buffer.clear();
        for (const auto& b : blocks) {
            MemoryHandle record;
            const uint32_t length = b->WriteRecord(record);
            // With a length of zero the handle is not dereferenced.
            if (length)
                buffer.insert(buffer.end(), record->Data(), record->Data() + length);
        }
        benchmark::DoNotOptimize(buffer.data());
    }
    state.counters["bytes"] = static_cast<double>(buffer.size());
}
BENCHMARK(BM_WriteGlyphRecords)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ReadGlyphRecords(benchmark::State& state)
{
    const auto& blocks = SharedBlocks();
    std::vector<uint8_t> buffer;
    // The records are laid end to end once, outside the timing; the loop below measures only
    // reading.
    for (const auto& b : blocks) {
        MemoryHandle record;
        const uint32_t length = b->WriteRecord(record);
        buffer.insert(buffer.end(), record->Data(), record->Data() + length);
    }
    for (auto _ : state) {
        size_t at = 0;
        int read = 0;
        // Stops once less than a record header is left, before the length is loaded from it.
        while (at + kSegRecordHeader <= buffer.size()) {
            // The record's length is stored one byte into it and is the step to the next record.
            const uint32_t length = LoadU32(buffer.data() + at + 1);
            std::unique_ptr<CSeg> seg = CSeg::CreateFromRecord(buffer.data() + at, buffer.size() - at);
            // A zero length would leave the position where it is and repeat the same record
            // forever.
            if (!seg || length == 0)
                break;
            ++read;
            at += length;
        }
        benchmark::DoNotOptimize(read);
        state.counters["blocks"] = read;
    }
}
BENCHMARK(BM_ReadGlyphRecords)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

BENCHMARK_MAIN();

// The same blocks as one block list: its record buffer (the body of a document) and back.
void BM_BlockListBuffer(benchmark::State& state)
{
    CSegArray list;
    for (int i = 0; i < kBlocks; ++i) {
        auto* glyph = new CGlyphSeg;
        BuildGlyph(*glyph, i);
        list.Add(glyph);
    }
    uint32_t length = 0;
    // Each pass writes the whole list and reads it back, so the time is the sum of both
    // directions.
    for (auto _ : state) {
        MemoryHandle buffer;
        length = list.WriteToMemory(buffer);
        std::unique_ptr<CSegArray> back = CSegArray::ReadFromMemory(buffer->Data(), length);
        benchmark::DoNotOptimize(back.get());
    }
    state.counters["bytes"] = static_cast<double>(length);
}
// Registration happens during static initialisation, before main runs, so this benchmark is listed
// although it stands below BENCHMARK_MAIN.
BENCHMARK(BM_BlockListBuffer)->Unit(benchmark::kMillisecond)->Iterations(1);
