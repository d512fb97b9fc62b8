#pragma once
// A whole file held read-only in memory for the image decoders. Where the
// engine mapped a file view, this platform reads the file in one go.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace vorn::misc::imagelib {

class CMappedFile {
public:
    CMappedFile() = default;
    CMappedFile(const CMappedFile&) = delete;
    CMappedFile& operator=(const CMappedFile&) = delete;

    // Closes what is open, then reads the file; folders, devices and pipes
    // are refused. A failure is logged on "misc" and leaves the object closed.
    bool Open(const std::wstring& path);
    void Close();

    const uint8_t* GetData() const { return reinterpret_cast<const uint8_t*>(m_Bytes.data()); }
    size_t GetSize() const { return m_Bytes.size(); }

private:
    std::vector<char> m_Bytes;
};

}  // namespace vorn::misc::imagelib
