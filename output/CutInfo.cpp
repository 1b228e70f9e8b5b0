/*
 * Holds the one global set of cutting options and carries it between memory and its section of the
 * ini file. Load fills the members, taking a default for what is absent, and then repairs the
 * accuracy and the zoom if their stored numbers are unusable. Save writes the members back between
 * BeginBatch and EndBatch, and the result of EndBatch is its own result.
 */
#include "output/CutInfo.h"

#include <cmath>

#include "platform/IniFile.h"

CCutInfo g_CutInfo;

namespace {

constexpr const char* Section = "CutInfo";
constexpr size_t PortLength = 4;

} // namespace

CCutInfo::CCutInfo()
    : PaperRect(0, 0, 0, 0)
    , ColorFilterOn(0)
    , FilterColor(-1)
{
}

void CCutInfo::Load()
{
    CIniFile& ini = g_CuttersIni;
    Port = ini.ReadString(Section, "Port", "COM2").substr(0, PortLength);
    PaperRect.SetWidth(static_cast<float>(ini.GetInt(Section, "PaperWidth", 400)));
    PaperRect.SetHeight(static_cast<float>(ini.GetInt(Section, "PaperHeight", 900)));
    TestWidth = ini.GetInt(Section, "TestWidth", 18);
    PageRect = ini.GetInt(Section, "PageRect", 0);
    AutoFeed = ini.GetInt(Section, "AutoFeed", 1);
    TextLine = ini.GetInt(Section, "TextLine", 1);
    Sort = ini.GetInt(Section, "Sort", 1);
    Mirror = ini.GetInt(Section, "Mirror", 0);
    CurveAccurate = ini.GetFloat(Section, "CurveAccurate", 2.0f);
    RemoteCut = ini.GetInt(Section, "RemoteCut", 0);
    PauseCut = ini.GetInt(Section, "PauseCut", 1);
    SavePaper = ini.GetInt(Section, "SavePaper", 1);
    PageGaps = ini.GetInt(Section, "PageGaps", 10);
    ZoomCut = ini.GetFloat(Section, "ZoomCut", 1.0f);
    PenSpeed = static_cast<uint16_t>(ini.GetInt(Section, "PenSpeed", 60));
    PenForce = static_cast<uint16_t>(ini.GetInt(Section, "PenForce", 60));
    // The filter colour is not kept in the file: after a load -1 stands, while ColorFilterOn is
    // left as it was.
    FilterColor = -1;

    // Written this way, a damaged value ("nan") takes the floor too.
    if (!(CurveAccurate >= 0.5f))
        CurveAccurate = 0.5f;
    // Zero, a negative factor and nan fail the comparison; infinity passes it and is caught by
    // isfinite. All of them become 1.
    if (!(ZoomCut > 0.0f) || !std::isfinite(ZoomCut))
        ZoomCut = 1.0f;
}

bool CCutInfo::Save()
{
    CIniFile& ini = g_CuttersIni;
    ini.BeginBatch();
    ini.WriteString(Section, "Port", Port.substr(0, PortLength));
    // The paper is stored in whole millimetres, so a fraction of its width or height is lost.
    ini.WriteInt(Section, "PaperWidth", TruncateToInt(PaperRect.Width()));
    ini.WriteInt(Section, "PaperHeight", TruncateToInt(PaperRect.Height()));
    ini.WriteInt(Section, "TestWidth", TestWidth);
    ini.WriteInt(Section, "PageRect", PageRect);
    ini.WriteInt(Section, "AutoFeed", AutoFeed);
    ini.WriteInt(Section, "TextLine", TextLine);
    ini.WriteInt(Section, "Sort", Sort);
    ini.WriteFloat(Section, "CurveAccurate", CurveAccurate);
    ini.WriteInt(Section, "RemoteCut", RemoteCut);
    ini.WriteInt(Section, "PauseCut", PauseCut);
    ini.WriteInt(Section, "SavePaper", SavePaper);
    ini.WriteInt(Section, "PageGaps", PageGaps);
    ini.WriteFloat(Section, "ZoomCut", ZoomCut);
    ini.WriteInt(Section, "Mirror", Mirror);
    return ini.EndBatch();
}
