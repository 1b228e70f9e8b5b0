#pragma once
// Graph libraries built for a test in a MOUNTLIB folder of its own, through CGraphLib itself:
// kinds of symbols given as point lists.

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "library/GraphLib.h"
#include "model/OutlinePath.h"
#include "platform/IniFile.h"

namespace graphlibtest {

using Points = std::vector<OutlinePoint>;
using Kind = std::pair<std::string, std::vector<Points>>;

inline const Points kSquare = { { 0, 0, OF_MOVE }, { 400, 0, OF_ONCURVE }, { 400, 300, OF_ONCURVE },
    { 0, 300, OF_ONCURVE }, { 0, 0, OF_CLOSE_POINT } };
inline const Points kArrow = { { 10, 10, OF_MOVE }, { 500, 250, OF_ONCURVE }, { 10, 490, OF_ONCURVE },
    { 100, 300, OF_CONTROL }, { 100, 200, OF_CONTROL }, { 10, 10, OF_CLOSE_POINT } };
// Symbols without width or without height.
inline const Points kDash = { { 100, 200, OF_MOVE }, { 600, 200, OF_ONCURVE }, { 100, 200, OF_CLOSE_POINT } };
inline const Points kBar = { { 300, 50, OF_MOVE }, { 300, 850, OF_ONCURVE }, { 300, 50, OF_CLOSE_POINT } };

inline std::unique_ptr<COutlinePath> MakePath(const Points& points)
{
    auto path = std::make_unique<COutlinePath>();
    for (const OutlinePoint& p : points)
        path->AddPoint(p);
    path->AddEnd();
    return path;
}

// Points up to the end record.
inline Points PointsOf(const COutlinePath& path)
{
    Points out;
    for (int32_t i = 0; i < path.Count() && path.Points()[i].flag != OF_END; ++i)
        out.push_back(path.Points()[i]);
    return out;
}

inline void ExpectSamePoints(const Points& got, const Points& want)
{
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < got.size(); ++i) {
        EXPECT_FLOAT_EQ(got[i].x, want[i].x) << i;
        EXPECT_FLOAT_EQ(got[i].y, want[i].y) << i;
        EXPECT_EQ(got[i].flag, want[i].flag) << i;
    }
}

// A MOUNTLIB folder below the given settings home, named in the program's settings.
class MountFolder {
public:
    explicit MountFolder(const std::string& home)
        : m_folder(home + "mountlib/")
    {
        std::filesystem::create_directories(m_folder);
        EXPECT_TRUE(g_ProgramIni.WriteString("PATH", "MOUNTLIB", m_folder));
    }
    const std::string& Folder() const { return m_folder; }

    // A 6.0 library of the kinds, listed under the English name.
    std::string Make(
        const std::string& fileName, const std::string& name, const std::vector<Kind>& kinds) const
    {
        const std::string path = m_folder + fileName;
        EXPECT_TRUE(CGraphLib::WriteHeader(path, GraphLibHeader::MakeNew(name, name)));
        CGraphLib lib;
        EXPECT_TRUE(lib.Load(path)) << lib.ErrorText();
        for (size_t k = 0; k < kinds.size(); ++k) {
            GraphKindRecord record;
            const std::string& kindName = kinds[k].first;
            std::memcpy(record.CName.data(), kindName.data(), kindName.size());
            std::memcpy(record.EName.data(), kindName.data(), kindName.size());
            EXPECT_TRUE(lib.AddKind(record)) << lib.ErrorText();
            for (const Points& symbol : kinds[k].second)
                EXPECT_TRUE(lib.AppendGlyph(static_cast<uint16_t>(k), *MakePath(symbol))) << lib.ErrorText();
        }
        return path;
    }

private:
    std::string m_folder;
};

} // namespace graphlibtest
