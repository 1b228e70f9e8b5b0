#pragma once
// Shared pieces of the arc and arch layout tests: a text of items the test owns, the default
// text size set for one test, a property window with a bar of controls, a view of known scale,
// and the geometry the tests check placements with.

#include <cmath>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "BoxTestSupport.h"
#include "model/DesignView.h"
#include "model/Geometry.h"
#include "model/GuideLine.h"
#include "model/Seg.h"
#include "platform/ByteIO.h"
#include "text/TextAttr.h"
#include "text/TextLayout.h"

namespace arctest {

constexpr double kPi = 3.14159265358979323846;

// Items of the little texts: 'a' 10 by 10 with advance 5, 'W' advance 16, 'T' 20 high with
// advance 5, and '+' a box gap of 3 millimetres.
inline std::unique_ptr<CBox> MakeItem(char c)
{
    switch (c) {
    case '+': {
        auto gap = MakeCtrl(CTRL_CHAR_GAP);
        gap->SetGap(3);
        return gap;
    }
    case 'W': return MakeChar(0, 'W', 10, 10, 1.6f);
    case 'T': return MakeChar(0, 'T', 10, 20, 0.5f);
    default: return MakeChar(0, static_cast<uint16_t>(c), 10, 10, 0.5f);
    }
}

// A list of items and a block matrix for a layout to borrow.
class Items {
public:
    explicit Items(const std::string& text)
    {
        for (char c : text)
            boxes.Add(MakeItem(c).release());
    }
    ~Items() { boxes.DeleteAll(); }
    Items(const Items&) = delete;
    Items& operator=(const Items&) = delete;

    CCharBox* Char(int index) const { return dynamic_cast<CCharBox*>(boxes.GetAt(index)); }
    std::vector<CCharBox*> Chars() const
    {
        std::vector<CCharBox*> chars;
        for (int i = 0; i < boxes.GetSize(); ++i) {
            if (CCharBox* ch = Char(i))
                chars.push_back(ch);
        }
        return chars;
    }

    CMatrix matrix;
    CBoxArray boxes;
};

class DefaultSizeScope {
public:
    DefaultSizeScope(float width, float height)
    {
        g_DefaultTextAttr.m_Width = width;
        g_DefaultTextAttr.m_Height = height;
    }
    ~DefaultSizeScope()
    {
        g_DefaultTextAttr.m_Width = m_width;
        g_DefaultTextAttr.m_Height = m_height;
    }
    DefaultSizeScope(const DefaultSizeScope&) = delete;
    DefaultSizeScope& operator=(const DefaultSizeScope&) = delete;

private:
    float m_width = g_DefaultTextAttr.m_Width;
    float m_height = g_DefaultTextAttr.m_Height;
};

// The property window showing one page, with its controls: edit texts and checked buttons.
class FakeBarWindow : public CPropertyHost, public CPageControls {
public:
    bool HasWindow() const override { return true; }
    int PageId() const override { return page; }
    void DestroyPage() override { page = 0; }
    bool CreatePage(int templateId) override
    {
        page = templateId;
        ++created;
        return true;
    }
    void HidePage() override { }
    DeviceRect WindowRect() const override { return {}; }
    DevicePoint PageClientSize() const override { return {}; }
    void MoveWindow(int, int, int, int) override { }
    void ShowWindow() override { }
    void SetTitle(const std::string& text) override { title = text; }

    std::string GetItemText(int id) const override
    {
        auto it = texts.find(id);
        return it == texts.end() ? std::string() : it->second;
    }
    void SetItemText(int id, const std::string& text) override { texts[id] = text; }
    bool IsButtonChecked(int id) const override { return checked.count(id) != 0; }
    void CheckRadioButton(int first, int last, int id) override
    {
        for (int k = first; k <= last; ++k)
            checked.erase(k);
        if (id >= first && id <= last)
            checked.insert(id);
    }

    int page = 0;
    int created = 0;
    std::string title;
    std::map<int, std::string> texts;
    std::set<int> checked;
};

class FakeView : public CViewServices {
public:
    double GetScale() const override { return 0.5; }
};

inline std::vector<uint8_t> RecordOf(const CTextLayout& layout)
{
    MemoryHandle memory;
    const uint32_t length = layout.WriteRecord(memory);
    if (!length)
        return {};
    return std::vector<uint8_t>(memory->Data(), memory->Data() + length);
}

// A record read from exactly its own bytes.
inline std::unique_ptr<CTextLayout> ReadLayout(const std::vector<uint8_t>& record)
{
    auto copy = std::make_unique<uint8_t[]>(record.size() + 1);
    for (size_t i = 0; i < record.size(); ++i)
        copy[i] = record[i];
    return CTextLayout::CreateLayoutFromRecord(copy.get(), record.size());
}

inline FloatPoint Map(const CMatrix& m, float x, float y)
{
    return { m.MapX(x, y), m.MapY(x, y) };
}

inline bool IsFinite(const CMatrix& m)
{
    for (float v : { m.m11, m.m12, m.m21, m.m22, m.m31, m.m32 }) {
        if (!std::isfinite(v))
            return false;
    }
    return true;
}

// The point at an angle (radians, y up) and distance from a centre.
inline FloatPoint Polar(double cx, double cy, double r, double angle)
{
    return { static_cast<float>(cx + r * std::cos(angle)), static_cast<float>(cy - r * std::sin(angle)) };
}

} // namespace arctest
