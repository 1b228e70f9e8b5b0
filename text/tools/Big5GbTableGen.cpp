// Writes the BIG5/GB2312 code tables "BIG52GB.DAT" and "GB2BIG5.DAT" into a folder. A character
// is decoded with iconv, turned traditional to simplified (or back) with OpenCC and encoded in
// the other set; where OpenCC gives nothing the other set can hold, the character itself is
// tried, and failing that the entry is 0 (no equivalent).
//
// Usage: Big5GbTableGen <output folder> [OpenCC configuration folder]
//
// BIG52GB.DAT: 2 bytes (GB2312 lead, trail) per BIG5 cell; lead bytes 0xA1..0xFE, 157 cells per
// lead: trail bytes 0x40..0x7E, then 0xA1..0xFE.
// GB2BIG5.DAT: 2 bytes (BIG5 lead, trail) per GB2312 cell; rows 0xA1..0xA9 then 0xB0..0xFE,
// 95 cells per row, cell = trail - 0xA1 (the 95th cell of a row is always 0).

#include <iconv.h>
#include <opencc.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

const char kBig5[] = "CP950";
const char kGb2312[] = "GB2312";

// The whole of in converted, or an empty string when iconv refuses any of it.
std::string Convert(const char* to, const char* from, const std::string& in)
{
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1))
        return {};
    std::string out(in.size() * 4 + 16, '\0');
    char* inPtr = const_cast<char*>(in.data());
    size_t inLeft = in.size();
    char* outPtr = out.data();
    size_t outLeft = out.size();
    // A non-zero count means an approximate conversion, which is no equivalent either.
    bool ok = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft) == 0 && inLeft == 0
        && iconv(cd, nullptr, nullptr, &outPtr, &outLeft) == 0;
    iconv_close(cd);
    if (!ok)
        return {};
    out.resize(out.size() - outLeft);
    return out;
}

// Number of code points in a UTF-8 string.
size_t CodePoints(const std::string& utf8)
{
    size_t count = 0;
    for (char c : utf8)
        count += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return count;
}

class Converter {
public:
    Converter(const std::string& configFolder, const char* config)
    {
        std::string path = configFolder.empty() ? std::string(config) : configFolder + "/" + config;
        m_od = opencc_open(path.c_str());
        if (m_od == reinterpret_cast<opencc_t>(-1) && configFolder.empty())
            m_od = opencc_open((std::string("/usr/share/opencc/") + config).c_str());
        if (m_od == reinterpret_cast<opencc_t>(-1))
            std::fprintf(stderr, "OpenCC cannot open %s: %s\n", path.c_str(), opencc_error());
    }
    ~Converter()
    {
        if (Ok())
            opencc_close(m_od);
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    bool Ok() const { return m_od != reinterpret_cast<opencc_t>(-1); }

    std::string Run(const std::string& utf8) const
    {
        char* converted = opencc_convert_utf8(m_od, utf8.c_str(), utf8.size());
        if (!converted)
            return {};
        std::string result(converted);
        opencc_convert_utf8_free(converted);
        return result;
    }

private:
    opencc_t m_od;
};

// The code of one character of set `from` in set `to`, as its two bytes, or two zeros.
void MapCell(const Converter& opencc, const char* from, const char* to, unsigned char lead,
    unsigned char trail, std::vector<unsigned char>& table, size_t offset)
{
    std::string source { static_cast<char>(lead), static_cast<char>(trail) };
    std::string utf8 = Convert("UTF-8", from, source);
    if (CodePoints(utf8) != 1)
        return;
    std::string candidates[2] = { opencc.Run(utf8), utf8 };
    for (const std::string& candidate : candidates) {
        if (CodePoints(candidate) != 1)
            continue;
        std::string code = Convert(to, "UTF-8", candidate);
        if (code.size() == 2 && static_cast<unsigned char>(code[0]) >= 0x80) {
            table[offset] = static_cast<unsigned char>(code[0]);
            table[offset + 1] = static_cast<unsigned char>(code[1]);
            return;
        }
    }
}

bool WriteFile(const std::string& path, const std::vector<unsigned char>& bytes)
{
    std::string temporary = path + ".tmp";
    FILE* f = std::fopen(temporary.c_str(), "wb");
    if (!f)
        return false;
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    ok = std::fclose(f) == 0 && ok;
    if (ok)
        ok = std::rename(temporary.c_str(), path.c_str()) == 0;
    if (!ok)
        std::remove(temporary.c_str());
    return ok;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <output folder> [OpenCC configuration folder]\n", argv[0]);
        return 2;
    }
    std::string folder = argv[1];
    std::string configFolder = argc > 2 ? argv[2] : "";

    Converter toSimplified(configFolder, "t2s.json");
    Converter toTraditional(configFolder, "s2t.json");
    if (!toSimplified.Ok() || !toTraditional.Ok())
        return 1;

    const int big5Leads = 0xFE - 0xA1 + 1;
    std::vector<unsigned char> big5ToGb(big5Leads * 157 * 2, 0);
    for (int lead = 0xA1; lead <= 0xFE; ++lead) {
        for (int cell = 0; cell < 157; ++cell) {
            int trail = cell < 63 ? 0x40 + cell : 0xA1 + cell - 63;
            size_t offset = 2 * static_cast<size_t>((lead - 0xA1) * 157 + cell);
            MapCell(toSimplified, kBig5, kGb2312, static_cast<unsigned char>(lead),
                static_cast<unsigned char>(trail), big5ToGb, offset);
        }
    }

    const int gbRows = (0xA9 - 0xA1 + 1) + (0xFE - 0xB0 + 1);
    std::vector<unsigned char> gbToBig5(gbRows * 95 * 2, 0);
    for (int lead = 0xA1; lead <= 0xFE; ++lead) {
        if (lead >= 0xAA && lead <= 0xAF)
            continue;
        int row = lead <= 0xA9 ? lead - 0xA1 : lead - 0xA7;
        for (int trail = 0xA1; trail <= 0xFE; ++trail) {
            size_t offset = 2 * static_cast<size_t>(row * 95 + trail - 0xA1);
            MapCell(toTraditional, kGb2312, kBig5, static_cast<unsigned char>(lead),
                static_cast<unsigned char>(trail), gbToBig5, offset);
        }
    }

    if (!WriteFile(folder + "/BIG52GB.DAT", big5ToGb) || !WriteFile(folder + "/GB2BIG5.DAT", gbToBig5)) {
        std::fprintf(
            stderr, "cannot write the code tables into %s: %s\n", folder.c_str(), std::strerror(errno));
        return 1;
    }
    return 0;
}
