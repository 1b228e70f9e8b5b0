#pragma once
// The started program with blocks to cut by the figure dialogs; the cuts load the real
// transform library by its path and GEOS (through the library's test helpers) judges the pieces.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <functional>
#include <vector>

#include "StartedProgram.h"
#include "app/CutFigureDlgs.h"
#include "app/QUORVINXDoc.h"
#include "app/QUORVINXView.h"
#include "components/KestrelFixture.h"
#include "model/SegArray.h"
#include "platform/CommandRouter.h"
#include "platform/DialogRunner.h"
#include "platform/MessageBox.h"
#include "platform/Profile.h"
#include "resources/CommandIds.h"

namespace cutfiguretest {

using kestreltest::Geos;

class CutFigureProgram : public StartedProgram {
protected:
    void SetUp() override
    {
        StartedProgram::SetUp();
        m_view = Frame()->GetActiveView();
        ASSERT_NE(m_view, nullptr);
        CQUORVINXView::s_weldLibraryFile = QVX_KESTREL_LIBRARY;
    }
    void TearDown() override
    {
        CQUORVINXView::s_weldLibraryFile = nullptr;
        StartedProgram::TearDown();
    }

    CQUORVINXDoc* Document() const { return m_view->GetDocument(); }
    CSegArray& Segs() const { return Document()->GetSegArray(); }
    std::vector<uint8_t> Bytes() const
    {
        std::vector<uint8_t> bytes;
        Segs().AppendToBuffer(bytes);
        return bytes;
    }
    CSeg* AddSelected(CSeg* seg)
    {
        Document()->AddSeg(seg);
        m_view->m_segTracker.SelectSeg(seg);
        return seg;
    }
    // The document as a command finds it: saved, no undo step.
    void Settle()
    {
        m_view->GetUndoStack().RemoveAll();
        Document()->SetModifiedFlag(false);
    }
    // Runs the command; the script fills its dialog and presses OK. True when the dialog ran.
    bool RunDialog(int command, const std::function<void(QDialog&)>& fill)
    {
        DialogScriptScope script([&](QDialog& dialog) {
            fill(dialog);
            dialog.findChild<QPushButton*>("1")->click();
            return dialog.result();
        });
        CommandRouter::Instance().Execute(command);
        return script.Runs() == 1;
    }
    static void SetText(QDialog& dialog, int id, const char* text)
    {
        dialog.findChild<QLineEdit*>(QString::number(id))->setText(QString::fromUtf8(text));
    }
    static void SetCheck(QDialog& dialog, int id, bool on)
    {
        dialog.findChild<QCheckBox*>(QString::number(id))->setChecked(on);
    }
    // The two results of a cut: together they are the cut blocks, and they do not overlap.
    void ExpectTiling(const std::vector<GEOSGeometry*>& passes, GEOSGeometry* whole, double area)
    {
        ASSERT_EQ(passes.size(), 2u);
        EXPECT_NEAR(m_geos.Area(passes[0]) + m_geos.Area(passes[1]), area, area * 1e-4);
        EXPECT_LT(m_geos.Area(m_geos.Keep(GEOSIntersection_r(*m_geos, passes[0], passes[1]))), area * 1e-5);
        GEOSGeometry* both = m_geos.Keep(GEOSUnion_r(*m_geos, passes[0], passes[1]));
        EXPECT_LT(m_geos.Mismatch(both, whole), area * 1e-4);
    }

    CQUORVINXView* m_view = nullptr;
    Geos m_geos;
};

} // namespace cutfiguretest
