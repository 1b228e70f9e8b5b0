#pragma once
// The document of a design window: it owns the page's block list (front-most block first) and
// tells its views about changes through update hints. Every operation that adds blocks goes
// through it, marks it modified and tells the views; removing never deletes a block unless an
// operation says so.
//
// It also owns the page information, the guide lines (saved with the document) and the output
// areas (never saved), and reads and writes the document file (app/DocumentFile.h).

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "app/PageInfo.h"
#include "model/AuxObjArray.h"
#include "model/SegArray.h"

struct DocumentParts;
class CViewServices;
class CDesignViewServices;
class CSeg;

// Update hints the document sends to its views.
constexpr int kHintSegAdded = 1; // one block added or inserted: the block
constexpr int kHintSegsAppended = 3; // blocks appended: the index of the first one as the value
constexpr int kHintNewDocument = static_cast<int>(0x80000001u); // the views take the page's palette

// What a view is told: the hint, the block it concerns (or none) and a value.
struct DocUpdate {
    int hint = 0;
    CSeg* seg = nullptr;
    intptr_t value = 0;
};

class CQUORVINXDoc {
public:
    // A view's reaction to the document's hints (the design view repaints what changed).
    using UpdateHandler = std::function<void(CDesignViewServices* sender, const DocUpdate& update)>;

    // Every new document starts from the current settings: the page information and the
    // default text attributes are read again.
    CQUORVINXDoc();
    // Deletes every guide line, every block and every output area.
    ~CQUORVINXDoc();
    CQUORVINXDoc(const CQUORVINXDoc&) = delete;
    CQUORVINXDoc& operator=(const CQUORVINXDoc&) = delete;

    // The page of a new document: size from the settings, fixed colours and grid; the views
    // are told with hint 0x80000001. Always true.
    bool OnNewDocument();
    // Writes the document file beside the path and renames it into place, so a failed save
    // leaves the previous file whole. On failure the message " File Create Failed!" (caption
    // "Error") is shown with the file, its folder and the reason on the lines below, the
    // document stays modified and the result is false.
    bool OnSaveDocument(const std::string& path);
    // Reads the document file and appends what it holds to this document (page information
    // replaced). A file that cannot be opened, is not a version 6.0 document or is damaged
    // anywhere is refused with its message, and the document is left exactly as it was; only
    // damaged guide lines are left out, with a warning, and the rest opens. A damaged block
    // record after at least one sound block opens the blocks before it with the message
    // "Invalidate CSegArray Data Structure!", as a modified rescued copy (IsRescuedCopy).
    bool OnOpenDocument(const std::string& path);
    // Tells the main window that a document closed (command 49003, parameter 0); the owner
    // destroys the document.
    void OnCloseDocument();

    CSegArray& GetSegArray() { return m_segs; }
    CAuxObjArray& GetOutAreaList() { return m_outAreas; }
    CAuxObjArray& GetGuideList() { return m_guides; }
    CPageInfo& GetPageInfo() { return m_pageInfo; }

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
    // When the block is empty it is taken out and given to a delete record in the undo stack of
    // the active design view (or else the first view) of this document: in the open step, else
    // in the newest one, so that older records naming it stay valid. Without a step (or a view)
    // it is deleted. Returns whether it went.
    bool RemoveEmptySegs(CSeg* seg);
    // The union of all blocks' boxes; false (out untouched) without blocks.
    bool GetSegsRect(CFloatRect* out) const;

    bool IsModified() const { return m_modified; }
    void SetModifiedFlag(bool modified = true) { m_modified = modified; }
    // The file opened had a damaged block record: the document holds the blocks read before
    // it, is modified, and must be saved under a name the user chooses (the damaged file is
    // never written over without asking).
    bool IsRescuedCopy() const { return m_rescuedCopy; }

    // Views. A view's owner removes it before destroying it.
    void AddView(CDesignViewServices* view, UpdateHandler handler = {});
    void RemoveView(CDesignViewServices* view);
    bool HasView(const CViewServices* view) const;
    // Tells every view but the sender.
    void UpdateAllViews(CDesignViewServices* sender, const DocUpdate& update);
    // The document a view shows, or none.
    static CQUORVINXDoc* FromView(const CViewServices* view);

    // The document's text (the text editor pane's notes beside the drawing).
    std::string& GetDocumentText() { return m_text; }

private:
    // The parts the document file holds.
    DocumentParts Parts();

    struct ViewEntry {
        CDesignViewServices* view;
        UpdateHandler handler;
    };

    CSegArray m_segs;
    CAuxObjArray m_outAreas;
    CAuxObjArray m_guides;
    CPageInfo m_pageInfo;
    // The document's text, saved as its text section; the text editor pane shows and edits it.
    std::string m_text;
    std::vector<ViewEntry> m_views;
    bool m_modified = false;
    bool m_rescuedCopy = false;
};
