#pragma once

#include <sys/resource.h>

// Makes writes beyond maxBytes fail for this process (root ignores file permissions,
// not RLIMIT_FSIZE); SIGXFSZ is ignored so the write returns an error instead.
class FileSizeLimit
{
public:
    explicit FileSizeLimit(rlim_t maxBytes);
    ~FileSizeLimit();
    FileSizeLimit(const FileSizeLimit &) = delete;
    FileSizeLimit &operator=(const FileSizeLimit &) = delete;

private:
    rlimit m_previous {};
    void (*m_previousHandler)(int) = nullptr;
};
