#pragma once

#include <sys/resource.h>

// While alive, no file of the process can grow past limit bytes. The signal
// the kernel sends for a write beyond is left as the program set it: the code
// under test must ignore it itself, or the test process dies.
class FileSizeLimit
{
public:
    explicit FileSizeLimit(rlim_t limit)
    {
        ::getrlimit(RLIMIT_FSIZE, &m_saved);
        rlimit reduced = m_saved;
        reduced.rlim_cur = limit;
        ::setrlimit(RLIMIT_FSIZE, &reduced);
    }
    ~FileSizeLimit() { ::setrlimit(RLIMIT_FSIZE, &m_saved); }

private:
    rlimit m_saved{};
};
