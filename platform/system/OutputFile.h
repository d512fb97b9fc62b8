#pragma once
// A file being written whole: every write and the close are checked, and a
// file that could not be written completely does not stay behind half done.
// Files it creates are private to the user (mode 0600).
//
// Opened for replacing, it writes a temporary file beside the target and
// renames it over the target only when Close succeeds, so a failure leaves
// an existing target as it was.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/system/TemporaryFiles.h"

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
    // Opens a new temporary file beside the target (its folder must exist),
    // named and kept track of as TemporaryFiles.h says. Close gives it the
    // permission bits of an existing target and renames it over the target.
    // A target that is a symbolic link stays one: the file at the end of its
    // chain is the one replaced (FollowLinks in FileSystem.h). False when the
    // chain cannot be followed or the temporary file cannot be made.
    bool OpenReplacing(const std::string& path);
    // Writes all bytes; false on any failure, and every later call fails too.
    bool Write(const void* data, size_t size);

    // For a library that writes through a descriptor of its own (zlib's
    // gzdopen): a duplicate that the library closes, -1 when none can be
    // made. The file is finished with Close or Discard as usual.
    int DuplicateDescriptor() const;

    // Closes and keeps the file (a replacing one takes the target's place).
    // False when a write, the close or the rename failed; the file is then
    // discarded.
    bool Close();
    // Undoes the writing: a file that was created or emptied is removed, an
    // appended one is cut back to its old length, a replacing one goes and
    // the target stays. Only regular files are touched this way: a device or
    // pipe written to stays as it is.
    void Discard();

    // Why the file failed (its opening, a write, the close or taking its
    // target's place), in the system's words; empty while nothing failed.
    const std::string& GetFailure() const { return m_Failure; }

private:
    // Marks the file failed, keeping the system's reason for the first failure; false.
    bool Fail(int error);

    std::string m_Path;    // the file written to
    std::string m_Target;  // the file it replaces on Close; empty when not replacing
    TemporaryFile m_Temporary;
    int m_Fd = -1;
    bool m_Active = false;
    bool m_Failed = false;
    std::string m_Failure;
    bool m_Regular = false;
    bool m_Append = false;
    int64_t m_OldSize = 0;
};

}  // namespace platform
