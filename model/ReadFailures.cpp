#include "model/ReadFailures.h"

namespace {

// Readers may run on a worker thread: each thread has its own innermost collector.
thread_local CReadFailureCollector* t_innermost = nullptr;

} // namespace

void NoteReadFailure(const std::string& caption, const std::string& text)
{
    if (t_innermost)
        t_innermost->Add(ReadFailure { caption, text });
}

CReadFailureCollector::CReadFailureCollector()
    : m_outer(t_innermost)
{
    t_innermost = this;
}

CReadFailureCollector::~CReadFailureCollector()
{
    t_innermost = m_outer;
}
