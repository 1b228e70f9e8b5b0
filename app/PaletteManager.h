#pragma once
// The named colour palettes of the palette file and the colours of the current one. Colours are
// kept in the stored form 0x00RRGGBB; the colour dialogs speak the reference form 0x00BBGGRR.
// Pens and brushes are made from stored colours. No Qt here.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/DeviceContext.h"

// A colour in the reference form 0x00BBGGRR (red in the low byte).
using ColorRef = uint32_t;

class CPaletteManager {
public:
    // The first colours of every palette are fixed and never read from the file.
    static constexpr int FixedColorCount = 16;
    // Names are kept to this many bytes, as the file's readers always did.
    static constexpr int NameLimit = 39;

    // An empty manager: no palettes until Open. The program's one instance is built before
    // start-up and opened by the start-up itself, so no file is touched while globals are made.
    CPaletteManager() = default;
    // A manager opened on a file of the palette folder ("PALETTE.INI", "PALETTE.TMP").
    explicit CPaletteManager(std::string_view fileName) { Open(fileName); }

    // Frees the tables, takes the file (a bare name stands for that file in the palette folder),
    // reads the names and loads palette 0.
    void Open(std::string_view fileName);
    void LoadIndex();
    // Makes palette i current; nothing when there is no palette i.
    void LoadPalette(int i);

    int GetCurrentPalette() const { return m_nCurPalette; }
    int GetColorCount() const { return static_cast<int>(m_Colors.size()); }
    int GetPaletteCount() const { return static_cast<int>(m_Names.size()); }
    bool GetPaletteName(int i, std::string& name) const;
    // The full path of the palette file.
    const std::string& GetPath() const { return m_strPath; }

    // Stored form of colour i; 0 when there is none.
    uint32_t GetColor(int i) const;
    ColorRef GetColorRGB(int i) const { return ColorToRGB(GetColor(i)); }
    // The index of the first equal colour of the current palette, -1 when absent.
    int FindColor(ColorRef color) const;

    // Replaces colour i in memory; false when there is no colour i.
    bool SetColor(int i, ColorRef color);
    // Replaces colour i and writes it. The fixed colours are refused: the file cannot keep them.
    bool SetColorAndSave(int i, ColorRef color);
    // Writes key "Color<i>" of the current palette; false for a fixed colour, when no palette
    // is current or when the file cannot be written.
    bool WriteColor(int i, ColorRef color);
    // Appends the colour and writes it when it is new; returns its index either way, -1 when no
    // palette is current.
    int AddColor(ColorRef color);
    // Removes colour i and writes the colours behind it under their new keys. The fixed colours
    // are refused.
    bool DeleteColor(int i);

    // Appends a palette of that name; returns the new palette count.
    int AddPalette(std::string_view name);
    // Gives palette i a new name.
    bool RenamePalette(int i, std::string_view name);
    // Rebuilds the file without palette i and drops its name; later palettes move down by one.
    bool DeletePalette(int i);

    static Pen CreatePenFromColor(uint32_t color, int style, int width);
    static Brush CreateBrushFromColor(uint32_t color, int style);
    // A brush of colour index of the current palette; none when there is no such colour.
    std::optional<Brush> CreateBrushFromIndex(uint16_t index, int style) const;

    static constexpr uint32_t MakeColor(int r, int g, int b)
    {
        return (static_cast<uint32_t>(r & 0xFF) << 16) | (static_cast<uint32_t>(g & 0xFF) << 8)
            | static_cast<uint32_t>(b & 0xFF);
    }
    // Both swap the red and blue bytes.
    static constexpr ColorRef ColorToRGB(uint32_t color)
    {
        return ((color & 0xFF) << 16) | (color & 0xFF00) | ((color >> 16) & 0xFF);
    }
    static constexpr uint32_t RGBToColor(ColorRef color) { return ColorToRGB(color); }

    // The folder of the palette files, with its trailing '/': key "PALETTE" of section "PATH"
    // of "QUORVINX.INI", else "PALETTE/" beside the program's folder.
    static std::string GetPaletteFolder();
    // The fixed colour i (0 to 15) in stored form.
    static uint32_t FixedColor(int i);
    // Reads "r,g,b" as the loader does: decimal fields, a missing one 0, each kept to 0..255.
    static uint32_t ParseColorText(std::string_view text);

private:
    std::string SectionOf(int palette) const;
    // Drops the colour index after the colours changed; FindColor builds it again.
    void ColorsChanged();

    std::string m_strPath;
    int m_nCurPalette = -1;
    std::vector<uint32_t> m_Colors;
    // The first index of each stored colour; empty until FindColor needs it.
    mutable std::unordered_map<uint32_t, int> m_colorIndex;
    std::vector<std::string> m_Names;
};

// The palettes of "PALETTE.INI" that the palette bar offers and drawing code uses.
extern CPaletteManager g_PaletteManager;
