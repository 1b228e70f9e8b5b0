#pragma once
// Failures the readers of stored bytes meet (a damaged block list, a text block whose
// characters are cut short). A reader returns what it could read and notes why the rest is
// missing; it never shows anything itself, since it may run deep inside another record's reader
// where no failure can be returned. The code that owns the window opens a collector around the
// read and shows what it collected. A note made while no collector is open is dropped: nobody
// reads those bytes for a user.

#include <string>
#include <utility>
#include <vector>

struct ReadFailure {
    std::string caption;
    std::string text;
};

// Notes the failure for the innermost collector open on this thread.
void NoteReadFailure(const std::string& caption, const std::string& text);

class CReadFailureCollector {
public:
    CReadFailureCollector();
    ~CReadFailureCollector();
    CReadFailureCollector(const CReadFailureCollector&) = delete;
    CReadFailureCollector& operator=(const CReadFailureCollector&) = delete;

    const std::vector<ReadFailure>& Failures() const { return m_failures; }
    void Add(ReadFailure failure) { m_failures.push_back(std::move(failure)); }

private:
    std::vector<ReadFailure> m_failures;
    CReadFailureCollector* m_outer = nullptr;
};
