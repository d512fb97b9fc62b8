#pragma once
// While one lives, the file at the path fails as a bad sector or a file the
// user may not read does, for root too: its opening fails with openError, or,
// with 0, it opens and every read past failAt bytes fails with EIO
// (FailingReads.c). Only calls through the C library's open, fopen and read
// meet the fault; one file at a time.
#include <string>

extern "C" void vorn_fail_reads(const char* path, int openError, long long failAt);

namespace vorn::test {

class FailingReads {
public:
    FailingReads(const std::string& path, int openError, long long failAt)
    {
        vorn_fail_reads(path.c_str(), openError, failAt);
    }
    ~FailingReads() { vorn_fail_reads(nullptr, 0, 0); }
    FailingReads(const FailingReads&) = delete;
    FailingReads& operator=(const FailingReads&) = delete;
};

}  // namespace vorn::test
