#pragma once
// A design view of a new document whose weld and cut commands load the real transform library
// by its path; GEOS (through the transform library's test helpers) judges the geometry.

#include <gtest/gtest.h>

#include <QApplication>
#include <string>
#include <vector>

#include "app/QUORVINXDoc.h"
#include "app/QUORVINXView.h"
#include "components/KestrelFixture.h"
#include "model/GlyphSeg.h"
#include "model/GroupSeg.h"
#include "model/SegArray.h"
#include "platform/CommandRouter.h"
#include "platform/Commands.h"
#include "platform/InputState.h"
#include "platform/MessageBox.h"
#include "resources/CommandIds.h"

namespace weldtest {

using kestreltest::Geos;

// A square glyph (one closed contour) from (x, y) with the side.
inline CGlyphSeg* NewSquare(float x, float y, float side)
{
    return kestreltest::Polygons({ kestreltest::Square(x, y, side) }).release();
}

inline std::vector<uint8_t> Records(CQUORVINXDoc& document)
{
    std::vector<uint8_t> bytes;
    document.GetSegArray().AppendToBuffer(bytes);
    return bytes;
}

// The pieces of a result: the separate areas of each of its glyphs.
inline int Pieces(const CSeg* seg)
{
    Geos geos;
    int count = 0;
    for (const CGlyphSeg* glyph : kestreltest::GlyphsOf(seg))
        count += GEOSGetNumGeometries_r(*geos, geos.EvenOdd(kestreltest::Contours(*glyph)));
    return count;
}

// The status texts sent to the main window while it lives.
class StatusTexts {
public:
    StatusTexts()
    {
        m_previous = SetMainWindowCommandSink([this](int id, const void* param) {
            if (id == 32850 && param && *static_cast<const char*>(param))
                texts.emplace_back(static_cast<const char*>(param));
        });
    }
    ~StatusTexts() { SetMainWindowCommandSink(m_previous); }
    StatusTexts(const StatusTexts&) = delete;
    StatusTexts& operator=(const StatusTexts&) = delete;
    std::vector<std::string> texts;

private:
    CommandSink m_previous;
};

class WeldViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetKeyStates();
        document.OnNewDocument();
        view.show();
        view.resize(400, 400);
        view.OnInitialUpdate();
        m_previousRoute = CommandRouter::Instance().SetRouteProvider(
            [this] { return std::vector<CCmdTarget*> { &view }; });
        CommandRouter::Instance().RunPosted();
        CQUORVINXView::s_weldLibraryFile = QVX_KESTREL_LIBRARY;
    }
    void TearDown() override
    {
        CQUORVINXView::s_weldLibraryFile = nullptr;
        CommandRouter::Instance().SetRouteProvider(m_previousRoute);
    }

    CSeg* Add(CSeg* seg, bool selected)
    {
        document.AddSeg(seg);
        if (selected)
            view.m_segTracker.SelectSeg(seg);
        return seg;
    }
    // The document as the command finds it: saved, no undo step.
    void Settle()
    {
        view.GetUndoStack().RemoveAll();
        document.SetModifiedFlag(false);
    }
    // An empty document again.
    void Clear()
    {
        view.GetUndoStack().RemoveAll();
        document.GetSegArray().DeleteAll();
        view.m_segTracker.Recalc(nullptr);
    }
    bool Run(int id) { return CommandRouter::Instance().Execute(id); }
    bool Enabled(int id) { return CommandRouter::Instance().Update(id).m_bEnabled; }
    CSeg* Last() { return document.GetSegAt(document.GetSegArray().GetSize() - 1); }
    int SelectedCount()
    {
        int n = 0;
        for (CSeg* seg : document.GetSegArray())
            n += seg && seg->m_selected ? 1 : 0;
        return n;
    }

    CQUORVINXDoc document;
    CQUORVINXView view { &document };
    CommandRouter::RouteProvider m_previousRoute;
};

} // namespace weldtest
