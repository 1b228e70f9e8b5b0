/*
 * Drives dialog commands end to end and compares the document before and after as bytes. A test
 * fills the page through the Add helpers, takes Records and Steps, then calls RunCommand, whose
 * script reads and sets controls while the dialog is shown. ExpectUndoRestores comes last, because
 * it runs Undo and so takes the result away. The free functions at the end work out and compare
 * expected boxes.
 */
#pragma once
// The started program with a small selection in its design view, the arranging dialogs run
// through their commands and scripted by control id.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QTransform>
#include <functional>
#include <string>
#include <vector>

#include "StartedProgram.h"
#include "app/QUORVINXView.h"
#include "model/GlyphSeg.h"
#include "model/LineSeg.h"
#include "model/SegArray.h"
#include "platform/Clipboard.h"
#include "platform/DialogRunner.h"
#include "platform/InputState.h"
#include "resources/CommandIds.h"

class ArrangeDialogs : public StartedProgram {
protected:
    void SetUp() override
    {
        StartedProgram::SetUp();
        ResetKeyStates();
        m_view = Frame()->GetActiveView();
        ASSERT_NE(m_view, nullptr);
        m_doc = m_view->GetDocument();
        // A fixed page size keeps grid counts predictable: cells of 24 by 14 fit 16 times across
        // (384 of 400) and 64 times down (896 of 900).
        m_doc->GetPageInfo().m_width = 400;
        m_doc->GetPageInfo().m_height = 900;
    }
    void TearDown() override
    {
        ResetKeyStates();
        StartedProgram::TearDown();
    }

    CSeg* Add(CSeg* seg, bool selected)
    {
        m_doc->AddSeg(seg);
        if (selected)
            m_view->m_segTracker.SelectSeg(seg);
        // Runs for unselected segs too, after any selection, so the tracker is up to date before a
        // command starts.
        m_view->m_segTracker.Recalc(nullptr);
        return seg;
    }
    CGlyphSeg* AddSquare(const CFloatRect& r, bool selected = true)
    {
        auto* glyph = new CGlyphSeg;
        glyph->AddRectangle(r.left, r.top, r.right, r.bottom);
        glyph->AddEnd();
        Add(glyph, selected);
        return glyph;
    }
    CLineSeg* AddLine(const CFloatRect& r, bool selected = true)
    {
        auto* line = new CLineSeg;
        line->m_start = { r.left, r.top };
        line->m_end = { r.right, r.bottom };
        // The end points were written directly, so the box is computed from them before the line
        // is added.
        line->RecalcBox();
        Add(line, selected);
        return line;
    }

    // Widgets are found by object name, which is the control id in decimal. A function that
    // returns a value can't use ASSERT, so a missing id is reported and null still returned;
    // callers must pass an id the dialog has.
    template <typename Widget> static Widget* Find(QDialog& dlg, int id)
    {
        auto* widget = dlg.findChild<Widget*>(QString::number(id));
        EXPECT_NE(widget, nullptr) << id;
        return widget;
    }
    static void SetText(QDialog& dlg, int id, const char* text)
    {
        // In Qt, setText emits textChanged but not textEdited.
        Find<QLineEdit>(dlg, id)->setText(QString::fromUtf8(text));
    }
    static QString Text(QDialog& dlg, int id)
    {
        // Looks for a label directly, since Find would record a failure for an id that belongs to
        // an edit field.
        if (auto* label = dlg.findChild<QLabel*>(QString::number(id)))
            return label->text();
        return Find<QLineEdit>(dlg, id)->text();
    }
    // A checkable button toggles, so a second click on a check box undoes the first.
    static void Click(QDialog& dlg, int id) { Find<QAbstractButton>(dlg, id)->click(); }
    static void Choose(QDialog& dlg, int id, int index) { Find<QComboBox>(dlg, id)->setCurrentIndex(index); }

    // Runs the command; its dialog goes through the script, which leaves it open unless it
    // pressed OK or CANCEL. True when OK closed it.
    bool RunCommand(int id, const std::function<void(QDialog&)>& script)
    {
        bool accepted = false;
        DialogScriptScope scope([&](QDialog& shown) {
            script(shown);
            // A dialog that refused OK still has result 0, which is Rejected, so it reads the same
            // as a cancelled one.
            accepted = shown.result() == QDialog::Accepted;
            return shown.result();
        });
        EXPECT_TRUE(Execute(id)) << id;
        // Exactly one dialog must have appeared; a second one would run the script again.
        EXPECT_EQ(scope.Runs(), 1) << id;
        return accepted;
    }

    std::vector<uint8_t> Records() const
    {
        std::vector<uint8_t> bytes;
        m_doc->GetSegArray().AppendToBuffer(bytes);
        return bytes;
    }
    int Blocks() const { return m_doc->GetSegArray().GetSize(); }
    CFloatRect BoxAt(int index) const { return m_doc->GetSegAt(index)->m_box; }
    CFloatRect SelectionBox()
    {
        CFloatRect box;
        m_view->m_segTracker.Recalc(&box);
        return box;
    }
    int Steps() const { return m_view->GetUndoStack().GetSize(); }

    // One step was made since `steps`, and Undo gives the record bytes back.
    void ExpectUndoRestores(int steps, const std::vector<uint8_t>& before, const std::string& where)
    {
        EXPECT_EQ(Steps(), steps + 1) << where;
        ASSERT_TRUE(Execute(ID_EDIT_UNDO)) << where;
        EXPECT_EQ(Records(), before) << where;
    }

    // Plain text the user put on the clipboard before a command.
    static void PutUserText(const std::string& text)
    {
        // With its terminating zero.
        const auto* first = reinterpret_cast<const uint8_t*>(text.c_str());
        const std::vector<uint8_t> bytes(first, first + text.size() + 1);
        ASSERT_TRUE(SetClipboardData({ { CF_TEXT, bytes } }));
    }
    static std::string ClipboardText()
    {
        const std::vector<uint8_t> bytes = GetClipboardData(CF_TEXT);
        std::string text(bytes.begin(), bytes.end());
        // Cuts at the first zero byte; without one, find gives npos and the whole text is kept.
        return text.substr(0, text.find('\0'));
    }

    CQUORVINXView* m_view = nullptr;
    CQUORVINXDoc* m_doc = nullptr;
};

// Gives the bounding box of the mapped corners: x' = 105 - y, y' = x - 15 takes (10, 20)-(40, 50)
// to (55, -5)-(85, 25).
inline CFloatRect Mapped(const QTransform& t, const CFloatRect& r)
{
    const QRectF q = t.mapRect(QRectF(r.left, r.top, r.right - r.left, r.bottom - r.top));
    return CFloatRect(static_cast<float>(q.left()), static_cast<float>(q.top()),
        static_cast<float>(q.right()), static_cast<float>(q.bottom()));
}

inline void ExpectBox(const CFloatRect& actual, const CFloatRect& expected, const std::string& where)
{
    EXPECT_NEAR(actual.left, expected.left, 0.01) << where;
    EXPECT_NEAR(actual.top, expected.top, 0.01) << where;
    EXPECT_NEAR(actual.right, expected.right, 0.01) << where;
    EXPECT_NEAR(actual.bottom, expected.bottom, 0.01) << where;
}
