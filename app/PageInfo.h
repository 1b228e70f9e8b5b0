#pragma once
// The page information of a document: page size, the palette the palette bar offers, and the
// page's back and grid colours with the grid size. Colours are stored values 0x00RRGGBB.
//
// Stored form (the document file's first section, 32 bytes): u32 32 (the record's length),
// f32 width, f32 height, i32 palette type, u32 back colour, i32 grid size, u32 grid colour,
// u32 0. The record keeps grid size before grid colour, the reverse of the members' order; the
// reader maps the fields by name.

#include <cstdint>

class ByteReader;
class ByteWriter;

// Bytes of the stored record, and the part of it that the reader needs (length and six fields).
constexpr uint32_t kPageInfoRecordSize = 32;
constexpr uint32_t kPageInfoFieldsSize = 28;

class CPageInfo {
public:
    // Palette type, back colour, grid size and grid colour from section "SystemParam" of the
    // settings; the page size is left to the document (0 by 0 until it sets one).
    CPageInfo();

    // The settings of a new document: "PageWidth" and "PageHeight" of "SystemParam" (400 by 900
    // when absent), palette 0, white back, grid 50 in light grey.
    void SetNewDocumentDefaults();

    void WriteRecord(ByteWriter& out) const;
    // Reads the record's length and its six fields at the reader's position (the rest of the
    // record is the caller's to skip); false, and nothing changed, when the length does not
    // cover the six fields or they run past the data.
    bool ReadRecord(ByteReader& in);

    bool operator==(const CPageInfo&) const = default;

    float m_width = 0;
    float m_height = 0;
    int32_t m_paletteType = 0;
    uint32_t m_backColor = 0xFFFFFF;
    uint32_t m_gridColor = 0x808080;
    int32_t m_gridSize = 50;
};
