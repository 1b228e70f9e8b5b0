#pragma once
// The document of a design window: it owns the page's block list (front-most block first) and
// tells its views about changes through update hints. Every operation that adds blocks goes
// through it, marks it modified and tells the views; removing never deletes a block unless an
// operation says so.
//
// This is the document's block-list side; the page information, the guide-line and
// output-area lists and the document file join it with the application's own parts.

#include <cstdint>
#include <functional>
#include <vector>

#include "model/SegArray.h"

class CDURVENView;
class CQUORVINXView;
class CSeg;

// Update hints the document sends to its views.
constexpr int kHintSegAdded = 1; // one block added or inserted: the block
constexpr int kHintSegsAppended = 3; // blocks appended: the index of the first one as the value

// What a view is told: the hint, the block it concerns (or none) and a value.
struct DocUpdate {
    int hint = 0;
    CSeg* seg = nullptr;
    intptr_t value = 0;
};

class CQUORVINXDoc {
public:
    // A view's reaction to the document's hints (the design view repaints what changed).
    using UpdateHandler = std::function<void(CQUORVINXView* sender, const DocUpdate& update)>;

    CQUORVINXDoc();
    // Deletes every block.
    ~CQUORVINXDoc();
    CQUORVINXDoc(const CQUORVINXDoc&) = delete;
    CQUORVINXDoc& operator=(const CQUORVINXDoc&) = delete;

    CSegArray& GetSegArray() { return m_segs; }

    // Appends the block (the document owns it), marks the document modified and sends hint 1
    // with the block to every view.
    void AddSeg(CSeg* seg);
    // The same at the index (an index past the end appends).
    void InsertSegAt(CSeg* seg, int index);
    // Appends every block of the list (the list still names them; the caller empties it), marks
    // the document modified and sends hint 3 with the former block count; returns that count.
    int AppendSegs(const CSegArray& list);
    // The block at the index, none at or past the end.
    CSeg* GetSegAt(int index) const { return m_segs.GetAt(index); }
    int IndexOfSeg(const CSeg* seg) const { return m_segs.Find(seg); }
    // Takes the block out of the list without deleting it; its former index, or -1 when it is
    // not in the list. No modified mark, no hint.
    int RemoveSeg(CSeg* seg);
    // Takes out the block at the index (not deleted); none for an index out of range.
    CSeg* RemoveSegAt(int index);
    // Takes out every block of the list that the document holds; the list is left alone.
    void RemoveSegs(const CSegArray& list);
    // When the block is empty it is taken out and given up: to a delete record of the active
    // design view's open undo step when that view (of this document) records, so that older
    // records naming it stay valid, otherwise deleted. Returns whether it went.
    bool RemoveEmptySegs(CSeg* seg);
    // The union of all blocks' boxes; false (out untouched) without blocks.
    bool GetSegsRect(CFloatRect* out) const;

    bool IsModified() const { return m_modified; }
    void SetModifiedFlag(bool modified = true) { m_modified = modified; }

    // Views. A view's owner removes it before destroying it.
    void AddView(CQUORVINXView* view, UpdateHandler handler = {});
    void RemoveView(CQUORVINXView* view);
    bool HasView(const CDURVENView* view) const;
    // Tells every view but the sender.
    void UpdateAllViews(CQUORVINXView* sender, const DocUpdate& update);
    // The document a view shows, or none.
    static CQUORVINXDoc* FromView(const CDURVENView* view);

private:
    struct ViewEntry {
        CQUORVINXView* view;
        UpdateHandler handler;
    };

    CSegArray m_segs;
    std::vector<ViewEntry> m_views;
    bool m_modified = false;
};
