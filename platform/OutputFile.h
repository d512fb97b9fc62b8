#pragma once
// A file being written whole: every write and the close are checked, and a
// file that could not be written completely does not stay behind half done.
// Files it creates are private to the user (mode 0600).
#include <cstddef>
#include <cstdint>
#include <string>

namespace platform {

class OutputFile {
public:
    OutputFile() = default;
    // A file still open is discarded.
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // Opens the file for writing, creating it when missing; without append
    // its old contents are dropped. False when it cannot be opened.
    bool Open(const std::string& path, bool append);
    // Writes all bytes; false on any failure, and every later call fails too.
    bool Write(const void* data, size_t size);

    // For a library that writes through a descriptor itself (zlib's gzdopen).
    // After ReleaseDescriptor the library owns it and closes it; Close and
    // Discard still finish or undo the file.
    int Descriptor() const { return m_Fd; }
    void ReleaseDescriptor() { m_Fd = -1; }

    // Closes and keeps the file. False when a write or the close failed; the
    // file is then discarded.
    bool Close();
    // Undoes the writing: a file that was created or emptied is removed, an
    // appended one is cut back to its old length. Only regular files are
    // touched this way: a device or pipe written to stays as it is.
    void Discard();

private:
    std::string m_Path;
    int m_Fd = -1;
    bool m_Active = false;
    bool m_Failed = false;
    bool m_Regular = false;
    bool m_Append = false;
    int64_t m_OldSize = 0;
};

}  // namespace platform
