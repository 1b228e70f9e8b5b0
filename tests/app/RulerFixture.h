#pragma once
// A view with its ruler manager at a given client size. The window is not shown: nothing but
// the handlers a test calls draws into its picture. Its scroll bars are hidden, so the client
// area is the whole window.

#include <gtest/gtest.h>

#include <QScrollBar>

#include "app/DURVENView.h"
#include "app/RulerManager.h"
#include "platform/Bitmap.h"

class RulerView {
public:
    RulerView(int width, int height)
    {
        m_view.HorizontalScrollBar()->hide();
        m_view.VerticalScrollBar()->hide();
        m_manager = new CRulerManager(&m_view, 15);
        m_view.SetRulerManager(m_manager);
        m_view.resize(width, height);
        m_view.ResizeBackBuffer(width, height);
        m_view.BackBuffer().Fill(0xFFFFFF);
        m_manager->LayoutRulers();
    }

    RulerView(const RulerView&) = delete;
    RulerView& operator=(const RulerView&) = delete;

    CDURVENView& View() { return m_view; }
    CRulerManager& Manager() { return *m_manager; }
    Bitmap& Picture() { return m_view.BackBuffer(); }

private:
    CDURVENView m_view;
    CRulerManager* m_manager;
};
