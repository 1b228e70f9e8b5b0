// Writes small valid inputs for every harness, made by the program's own writers, into
// <folder>/<harness>/ (the build's seed corpora): fuzz_seeds <folder>.

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "TtfFontTestSupport.h"
#include "app/PageInfo.h"
#include "app/PaletteManager.h"
#include "app/QUORVINXDoc.h"
#include "model/AuxObjArray.h"
#include "model/AuxObject.h"
#include "model/CircleSeg.h"
#include "model/GlyphSeg.h"
#include "model/GroupSeg.h"
#include "model/GuideLine.h"
#include "model/LineSeg.h"
#include "model/OutlinePath.h"
#include "model/RectangleSeg.h"
#include "model/RegularPolygonSeg.h"
#include "model/SegArray.h"
#include "output/OdsInfo.h"
#include "platform/ByteIO.h"
#include "platform/MovableMemory.h"
#include "platform/RegistryStore.h"
#include "text/Box.h"
#include "text/BoxArray.h"
#include "text/CftFontFile.h"
#include "text/CharBox.h"
#include "text/GlyphCodec.h"
#include "text/TextAttr.h"
#include "text/TtfFont.h"

namespace {

// Set once by main before any seed is made; Put builds its paths from it.
std::string g_root;

// The harness name becomes the folder name. The stream is a temporary, so the file is flushed and
// closed when the statement ends; an existing seed of the same name is replaced.
void Put(const std::string& harness, const std::string& name, const std::vector<uint8_t>& bytes)
{
    const std::string folder = g_root + "/" + harness;
    std::filesystem::create_directories(folder);
    std::ofstream(folder + "/" + name, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Copies only the size the writer reported, not the block's own size. A zero size or an empty
// handle gives an empty vector, which Put then stores as an empty file.
std::vector<uint8_t> Bytes(const MemoryHandle& block, uint32_t size)
{
    if (size == 0 || !block)
        return {};
    return std::vector<uint8_t>(block->Data(), block->Data() + size);
}

// A file that cannot be opened yields an empty vector, not an error.
std::vector<uint8_t> FileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// One closed and one open contour in a single block. For (10, 10) the rectangle spans 10 to 30 by
// 10 to 20, and the curve runs from (15, 40) to (30, 40) with control points (20, 45) and (25,
// 45).
CGlyphSeg* NewGlyph(float x, float y)
{
    auto* glyph = new CGlyphSeg;
    glyph->AddRectangle(x, y, x + 20, y + 10);
    glyph->AddPoint(x + 5, y + 30, OF_MOVE);
    glyph->AddPoint(x + 10, y + 35, OF_CONTROL);
    glyph->AddPoint(x + 15, y + 35, OF_CONTROL);
    glyph->AddPoint(x + 20, y + 30, OF_OPEN_POINT);
    glyph->AddEnd();
    glyph->m_color = 0x00FF0000;
    return glyph;
}

CLineSeg* NewLine(float x1, float y1, float x2, float y2)
{
    auto* line = new CLineSeg;
    line->m_start = { x1, y1 };
    line->m_end = { x2, y2 };
    line->m_color = 0x00FF8000;
    line->RecalcBox();
    return line;
}

// Two loose blocks and a group of a glyph and a line.
void FillSegs(CSegArray& segs)
{
    segs.Add(NewGlyph(10, 10));
    segs.Add(NewLine(0, 0, 50, 40));
    auto* group = new CGroupSeg;
    group->AddChild(NewGlyph(60, 60));
    group->AddChild(NewLine(60, 60, 90, 70));
    segs.Add(group);
}

std::vector<uint8_t> SegBuffer(const CSegArray& segs)
{
    MemoryHandle buffer;
    const uint32_t total = segs.WriteToMemory(buffer);
    return Bytes(buffer, total);
}

// Both documents are saved to the same scratch path, so the empty one has to be read back into its
// seed before the second save overwrites it.
void Documents()
{
    const std::string path = fuzz::ScratchFolder() + "seed.qvx";
    {
        CQUORVINXDoc empty;
        empty.OnNewDocument();
        empty.OnSaveDocument(path);
        Put("document", "empty.qvx", FileBytes(path));
    }
    CQUORVINXDoc doc;
    doc.OnNewDocument();
    FillSegs(doc.GetSegArray());
    doc.GetGuideList().Add(std::make_unique<CGuideLine>(12.5f, -4, 30));
    doc.GetGuideList().Add(std::make_unique<CGuideLine>(100, 0, 90));
    doc.OnSaveDocument(path);
    Put("document", "blocks-and-guides.qvx", FileBytes(path));
}

void SegBuffers()
{
    CSegArray segs;
    FillSegs(segs);
    Put("seg_buffer", "three-blocks", SegBuffer(segs));
    // The same blocks again, one record per seed, so mutation can start from a single record
    // without the list around it. The names run from record-0 to record-2.
    for (int i = 0; i < segs.GetSize(); ++i) {
        MemoryHandle record;
        const uint32_t size = segs.GetAt(i)->WriteRecord(record);
        Put("seg_buffer", "record-" + std::to_string(i), Bytes(record, size));
    }

    // The shape blocks: a rounded rectangle, a ring segment and a star with a border.
    CSegArray shapes;
    auto* rect = new CRectangleSeg;
    rect->m_rect = CFloatRect(5, 5, 60, 40);
    rect->m_ratioX = 0.5f;
    rect->m_ratioY = 0.25f;
    shapes.Add(rect);
    auto* circle = new CCircleSeg;
    circle->m_rect = CFloatRect(10, 10, 90, 50);
    circle->m_start = 0.5f;
    circle->m_end = 4.0f;
    circle->m_arcStyle = 6;
    shapes.Add(circle);
    auto* star = new CRightPolygonSeg;
    star->m_centre = { 50, 50 };
    star->m_innerRadius = 40;
    star->m_innerOffset = 0.6283185f;
    star->m_borderWidth = 8;
    shapes.Add(star);
    // The outlines themselves are dropped; the calls come before writing, so the seeds hold the
    // shapes as GetOutline leaves them.
    for (int i = 0; i < shapes.GetSize(); ++i)
        shapes.GetAt(i)->GetOutline(nullptr, nullptr);
    Put("seg_buffer", "shapes", SegBuffer(shapes));
    for (int i = 0; i < shapes.GetSize(); ++i) {
        MemoryHandle record;
        const uint32_t size = shapes.GetAt(i)->WriteRecord(record);
        Put("seg_buffer", "shape-record-" + std::to_string(i), Bytes(record, size));
    }
}

// The guide sits between two areas, so a reader of this seed has to change object type and change
// back.
void AuxBlobs()
{
    CAuxObjArray list;
    list.Add(std::make_unique<COutArea>(10, 20, 110, 70));
    list.Add(std::make_unique<CGuideLine>(12.5f, -4, 30));
    list.Add(std::make_unique<COutArea>(0, 0, 5, 5));
    MemoryHandle blob;
    const uint32_t size = list.WriteToMemory(blob);
    Put("aux_blob", "areas-and-guide", Bytes(blob, size));
}

void BoxBlobs()
{
    CTextAttr attr;
    attr.SetCharset(134);
    CBoxArray list;
    CCharBox a(0, 'A', attr), b(134, 0xB0A1, attr);
    CCtrlBox line;
    line.m_Code = CTRL_LINE_GAP;
    line.m_Value = 0x40200000;
    list.Add(&a);
    list.Add(&line);
    list.Add(&b);
    MemoryHandle blob;
    const uint32_t size = list.WriteToMemory(blob);
    Put("box_array", "two-chars-and-control", Bytes(blob, size));
    // The list holds addresses of local boxes, and being declared before them it is destroyed
    // after them. Emptying it here leaves no pointers to dead objects for its destructor.
    list.RemoveAll();
}

// A closed triangle 400 by 300, then an open curve from (100, 500) to (400, 500), so both ways of
// ending a contour occur in one path. The glyph codec and font seeds share it.
std::unique_ptr<COutlinePath> SamplePath()
{
    auto path = std::make_unique<COutlinePath>();
    path->AddPoint(0, 0, OF_MOVE);
    path->AddPoint(400, 0, OF_ONCURVE);
    path->AddPoint(400, 300, OF_ONCURVE);
    path->AddPoint(0, 0, OF_CLOSE_POINT);
    path->AddPoint(100, 500, OF_MOVE);
    path->AddPoint(200, 700, OF_CONTROL);
    path->AddPoint(300, 700, OF_CONTROL);
    path->AddPoint(400, 500, OF_OPEN_POINT);
    path->AddEnd();
    return path;
}

// The result still starts with the record's size word; GlyphRecords strips it, while CftFiles
// passes it on to the font writer.
std::vector<uint8_t> GlyphRecordOf(const COutlinePath& path)
{
    CGlyphCodec codec;
    MemoryHandle record;
    const uint32_t size = codec.EncodeOutline(path, record);
    return Bytes(record, size);
}

void GlyphRecords()
{
    const std::vector<uint8_t> record = GlyphRecordOf(*SamplePath());
    // The harness reads this first byte as flags: bit 0 selects the older format and bit 1 applies
    // a placement matrix. So 0 and 2 are both packed, without and with the matrix.
    for (uint8_t mode : { 0, 2 }) {
        std::vector<uint8_t> seed { mode };
        // The harness hands the bytes after the mode straight to DecodeRecord, which expects the
        // record without its size word.
        seed.insert(seed.end(), record.begin() + GlyphRecord::kSizeBytes, record.end());
        Put("glyph_codec", "packed-mode" + std::to_string(mode), seed);
    }
}

void CftFiles()
{
    CftHeader header;
    header.chineseName = "Song";
    header.englishName = "Song";
    header.thirdName = ScrambleCftName("song");
    // Two rows by four columns make 8 codes, 0xB0A1 being row 0xB0, column 0xA1. Two codes get a
    // glyph, one is marked missing and five are left untouched, so a reader meets all three cases.
    header.firstRow = 0xB0;
    header.lastRow = 0xB1;
    header.firstColumn = 0xA1;
    header.lastColumn = 0xA4;
    CCftFileWriter writer(header);
    const std::vector<uint8_t> record = GlyphRecordOf(*SamplePath());
    writer.AddGlyph(0xB0A1, record.data(), record.size());
    writer.AddGlyph(0xB0A3, record.data(), record.size());
    writer.MarkMissing(0xB0A2);
    Put("cft_font", "two-glyphs.cft", writer.Bytes());
}

void TtfFiles()
{
    using namespace ttftest;
    // The first list holds the index of each contour's last point: 3 for these four points, 2 for
    // the curve's three. The flag tells on-curve points from control points, such as (250, 600)
    // below.
    const std::vector<uint8_t> square
        = SimpleGlyph({ 3 }, { { 0, 0, true }, { 500, 0, true }, { 500, 500, true }, { 0, 500, true } });
    const std::vector<uint8_t> curve
        = SimpleGlyph({ 2 }, { { 0, 0, true }, { 250, 600, false }, { 500, 0, true } });
    // The components refer to glyphs by their place in the font: 1 is the square and 2 the curve,
    // moved by (100, 50). Both fonts must therefore keep the order empty, square, curve,
    // composite.
    const std::vector<uint8_t> composite = CompositeGlyph({ { 1, 0, 0 }, { 2, 100, 50 } });
    Put("ttf_font", "three-glyphs.ttf", BuildFont({ {}, square, curve, composite }).bytes);
    FontOptions options;
    // Format 0 is the short loca table, which stores offsets divided by two in 16 bits.
    options.locaFormat = 0;
    options.name = NameTable(1, kTtfLanguagePrc);
    Put("ttf_font", "short-loca-named.ttf", BuildFont({ {}, square, curve, composite }, options).bytes);
}

std::vector<uint8_t> TextBytes(const std::string& text)
{
    return std::vector<uint8_t>(text.begin(), text.end());
}

void IniFiles()
{
    for (const char* name : { "Cutters.INI", "PALETTE.INI", "Port.INI" })
        Put("ini_document", name, FileBytes(std::string(QVX_SOURCE_DIR) + "/resources/" + name));
    // Mixes a comment, blanks around the equals sign, a hexadecimal number and names in different
    // case. The last value is the four characters \r\n spelled out, followed by a real line end.
    Put("ini_document", "crlf-and-comments.ini",
        TextBytes("; comment\r\n[Section]\r\nKey = value \r\nnumber=0x1F\r\n\r\n[other]\r\nKEY=\\r\\n\r\n"));

    // Relies on fuzz::Init having pointed the configuration variables into the scratch folder
    // before the store is opened.
    RegistryStore store("DurvenSoft", "QUORVINX");
    store.WriteInt("SystemParam", "PageWidth", 400);
    store.WriteString("SystemParam", "LastFile", "/home/user/sign.qvx");
    store.WriteString("Recent File List", "File1", "a\\b");
    Put("registry_store", "three-values.ini", FileBytes(store.FilePath()));
    // The same palette file was stored above as plain INI text; here it seeds the palette reader.
    Put("palette_file", "PALETTE.INI", FileBytes(std::string(QVX_SOURCE_DIR) + "/resources/PALETTE.INI"));
}

void PageInfos()
{
    CPageInfo page;
    page.SetNewDocumentDefaults();
    ByteWriter out;
    page.WriteRecord(out);
    Put("page_info", "new-document", out.Bytes());
}

void OdsInfos()
{
    COdsInfo info;
    info.Port = "COM1";
    info.Title = "Sign 1";
    info.CommandFile = "/tmp/job.plt";
    Put("ods_info", "job.osi", info.Encode());
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: fuzz_seeds <folder>\n");
        return 2;
    }
    g_root = argv[1];
    // Has to run before the generators: they construct program objects that expect the prepared
    // process, and Documents saves into the scratch folder.
    fuzz::Init();
    Documents();
    SegBuffers();
    AuxBlobs();
    BoxBlobs();
    GlyphRecords();
    CftFiles();
    TtfFiles();
    IniFiles();
    PageInfos();
    OdsInfos();
    return 0;
}
