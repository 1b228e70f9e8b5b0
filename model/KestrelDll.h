#pragma once
// The bindings of the transform library's welds, cuts and outline offsets. Unlike the transform
// binding, each lives for one command only: the command makes one on the stack, loads it, calls
// and lets it go, so the library is loaded and released once per command whatever path the
// command takes. An entry point the library lacks stays null; the operations below test the one
// they call and give no result without it.

#include <cstdint>
#include <memory>

#include "platform/DllLoader.h"
#include "plugin/KestrelApi.h"

class CSeg;

// A block on its way to the library: its record in the program's memory table and its box
// twice. The record is freed when the reference goes.
class CSegRecordRef {
public:
    explicit CSegRecordRef(CSeg& seg);
    ~CSegRecordRef();
    CSegRecordRef(const CSegRecordRef&) = delete;
    CSegRecordRef& operator=(const CSegRecordRef&) = delete;
    // False when the block wrote no record.
    bool Valid() const { return m_ref.length != 0 && m_ref.record != 0; }
    const SegRecordRef* Get() const { return &m_ref; }

private:
    SegRecordRef m_ref {};
};

// The block of a result handle the library gave (the memory is freed here); none for 0 or a
// record the program cannot read.
std::unique_ptr<CSeg> TakeLibraryResult(uint32_t handle);

class CWeldDll : public CDllLoader {
public:
    CWeldDll();
    ~CWeldDll() override;
    // As the transform binding: at once when loaded, else loads and fetches every entry point.
    void* Load(const char* fileName = nullptr) override;

    KestrelBooleanFn dllWeld = nullptr;
    KestrelBooleanFn dllWeldCut = nullptr;
    KestrelBooleanFn dllWeldAnd = nullptr;
    KestrelBooleanFn dllWeldXor = nullptr;
    KestrelLineCutFn dllLineCut = nullptr;
    KestrelFigureCutFn dllFigureCut = nullptr;
    KestrelSelfWeldFn dllSelfWeld = nullptr;

    // The operations on blocks (a Glyph block, or a Group block of Glyph blocks): a new block of
    // the result, or none when the library is not loaded, lacks the entry point or gives none.
    std::unique_ptr<CSeg> Weld(CSeg& a, CSeg& b) { return Boolean(dllWeld, a, b); }
    std::unique_ptr<CSeg> WeldCut(CSeg& a, CSeg& b) { return Boolean(dllWeldCut, a, b); }
    std::unique_ptr<CSeg> WeldAnd(CSeg& a, CSeg& b) { return Boolean(dllWeldAnd, a, b); }
    std::unique_ptr<CSeg> WeldXor(CSeg& a, CSeg& b) { return Boolean(dllWeldXor, a, b); }
    std::unique_ptr<CSeg> LineCut(CSeg& a, float x1, float y1, float x2, float y2);
    std::unique_ptr<CSeg> FigureCut(CSeg& a, CSeg& b, int32_t mode);
    // The library's answer as the record it is: a caller that wants one outline record reads
    // it itself; none without the entry point.
    uint32_t SelfWeld(CSeg& a);

protected:
    void OnRelease() override;

private:
    std::unique_ptr<CSeg> Boolean(KestrelBooleanFn fn, CSeg& a, CSeg& b);
};

class CExpandDll : public CDllLoader {
public:
    CExpandDll();
    ~CExpandDll() override;
    void* Load(const char* fileName = nullptr) override;

    KestrelExpandFn dllExpand = nullptr;
    KestrelExpandFn dllExpandOutLine = nullptr;

    // The offset outline of a Group block (outline: of all its glyphs together): a new Group
    // block, or none when the library is not loaded, lacks the entry point, or gives anything
    // but a group.
    std::unique_ptr<CSeg> Expand(CSeg& group, bool outline, double thickness, double threshold,
        double angleLimit, double accuracy, int32_t mode);

protected:
    void OnRelease() override;
};
