#pragma once
// The text tool's tests: a shown design view of a new 400 by 900 document with the text tool
// current, view timers ticked by hand, and mouse helpers in document units.

#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTest>
#include <memory>
#include <vector>

#include "app/QUORVINXDoc.h"
#include "app/QUORVINXView.h"
#include "app/ViewTimers.h"
#include "model/SegArray.h"
#include "platform/CommandRouter.h"
#include "platform/InputState.h"
#include "platform/SettingsFixture.h"
#include "resources/CommandIds.h"
#include "text/CharBox.h"
#include "text/TextLayout.h"
#include "text/TextSeg.h"
#include "text/TextSegTimer.h"

namespace {

// View timers the test ticks by hand; a tick goes the program's way, through the view.
class ManualViewTimers : public CViewTimers {
public:
    ManualViewTimers() { m_previous = SetViewTimers(this); }
    ~ManualViewTimers() override { SetViewTimers(m_previous); }

    void SetTimer(CDesignViewServices* view, int id, int interval) override
    {
        m_view = view;
        m_id = id;
        running = interval > 0;
    }
    void KillTimer(CDesignViewServices* view, int id) override
    {
        if (view == m_view && id == m_id)
            running = false;
    }
    void Tick()
    {
        if (running)
            DeliverViewTimerTick(m_view, m_id);
    }

    bool running = false;

private:
    CViewTimers* m_previous = nullptr;
    CDesignViewServices* m_view = nullptr;
    int m_id = 0;
};

// Counts the reflows of the text it lays out.
class CountingLayout : public CTextLayout {
public:
    void Reflow(int from) override { reflows.push_back(from); }
    std::vector<int> reflows;
};

// A shown design view of a new 400 by 900 document, the text tool current.
class TextToolTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        RegisterTextSegKind();
        ResetKeyStates();
        g_DragState = DragState {};
        document.OnNewDocument();
        document.GetPageInfo().m_width = 400;
        document.GetPageInfo().m_height = 900;
        document.GetPageInfo().m_gridSize = 0;
        view.show();
        view.resize(315 + view.VerticalScrollBar()->sizeHint().width(),
            565 + view.HorizontalScrollBar()->sizeHint().height());
        view.OnInitialUpdate();
        m_previousRoute = CommandRouter::Instance().SetRouteProvider(
            [this] { return std::vector<CCmdTarget*> { &view }; });
        CommandRouter::Instance().RunPosted();
        ASSERT_TRUE(CommandRouter::Instance().Execute(ID_TOOL_TEXT));
        CommandRouter::Instance().RunPosted();
        // The tool change is not what the tests undo.
        view.GetUndoStack().RemoveAll();
    }
    void TearDown() override
    {
        CommandRouter::Instance().SetRouteProvider(m_previousRoute);
        ResetKeyStates();
        g_DragState = DragState {};
    }

    QPoint Pixel(float x, float y)
    {
        FloatPoint p { x, y };
        DevicePoint d;
        view.GetViewMatrix()->TransformToIntPoint(p, &d);
        return QPoint(d.x, d.y);
    }
    FloatPoint Doc(QPoint pixel)
    {
        float p[2];
        view.DeviceToDoc(pixel.x(), pixel.y(), p);
        return { p[0], p[1] };
    }
    void Press(QPoint at, Qt::KeyboardModifiers keys = {})
    {
        QTest::mousePress(&view, Qt::LeftButton, keys, at);
    }
    void Move(QPoint to)
    {
        QMouseEvent move(QEvent::MouseMove, to, view.mapToGlobal(to), Qt::NoButton, Qt::LeftButton, {});
        QApplication::sendEvent(&view, &move);
    }
    void Release(QPoint at, Qt::KeyboardModifiers keys = {})
    {
        QTest::mouseRelease(&view, Qt::LeftButton, keys, at);
    }
    void Click(QPoint at)
    {
        Press(at);
        Release(at);
    }
    std::vector<uint8_t> Records()
    {
        std::vector<uint8_t> bytes;
        document.GetSegArray().AppendToBuffer(bytes);
        return bytes;
    }
    int Count() { return document.GetSegArray().GetSize(); }
    void Undo() { view.OnEditUndo(); }

    // A text of n characters, each 10 by 10 mm side by side from (x, y), in the document.
    CTextSeg* AddText(float x, float y, int n)
    {
        auto* text = new CTextSeg(0, x, y, x + 200, y);
        for (int i = 0; i < n; ++i) {
            auto* item = new CCharBox;
            item->m_Code = static_cast<uint16_t>('A' + i);
            item->m_Width = item->m_Height = 10;
            item->m_Box = CFloatRect(
                x + 10.0f * static_cast<float>(i), y, x + 10.0f * static_cast<float>(i + 1), y + 10);
            text->Boxes().Add(item);
        }
        text->RecalcBounds();
        document.AddSeg(text);
        return text;
    }

    SettingsFolders m_folders;
    CQUORVINXDoc document;
    CQUORVINXView view { &document };
    CommandRouter::RouteProvider m_previousRoute;
};

} // namespace
