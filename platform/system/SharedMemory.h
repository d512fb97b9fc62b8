#pragma once
// A named block of memory shared with another process (a mapped file of mode
// 0600 in the runtime folder; see NamedObjects.h).
//
// The creator holds its block's file locked (flock) for as long as the block
// is open, so that a file nobody holds is known to be left by a process that
// ended without removing it (RemoveStaleObjects).
//
// The process that opens a block it did not create must survive its creator
// cutting the file short, which would make a plain mapping fault (SIGBUS).
// It either opens the block for reading only through Read(), where a short
// file is a failed read, or maps it guarded: a fault in a guarded mapping
// puts zero pages in place of the lost ones and marks the block broken.
#include <cstddef>
#include <functional>
#include <string>

namespace platform {

// Removes the blocks of the runtime folder whose names ours accepts and that
// no living process holds: what a creator killed before it removed its names
// left behind, empty or not. Only regular files of this user are touched.
// Returns how many were removed.
unsigned RemoveStaleObjects(const std::function<bool(const std::string& name)>& ours);

class SharedMemory {
public:
    SharedMemory() = default;
    ~SharedMemory();
    SharedMemory(const SharedMemory&) = delete;
    SharedMemory& operator=(const SharedMemory&) = delete;

    // Creates a new zero-filled block; fails when the name exists already.
    bool Create(const std::string& name, size_t size);
    // Maps an existing block whole; guarded as above when asked (false when
    // too many guarded mappings exist already).
    bool Open(const std::string& name, bool guarded = false);
    // Opens an existing block without mapping it; Data() stays null.
    bool OpenForReading(const std::string& name);
    void Close();

    // Reads bytes of a block opened for reading; false when the file no
    // longer holds all of them.
    bool Read(size_t offset, void* out, size_t size) const;
    // True once a guarded mapping lost pages to a shrunk file.
    bool IsBroken() const;
    // Marks the block broken (an operation on it found it cut short).
    void SetBroken();

    unsigned char* Data() const { return m_Data; }
    size_t Size() const { return m_Size; }

private:
    bool Map(int fd, size_t size, bool guarded);
    int OpenExisting(const std::string& name, size_t& size);

    unsigned char* m_Data = nullptr;
    size_t m_Size = 0;
    int m_Fd = -1;     // blocks opened for reading
    int m_LockFd = -1; // blocks created here: held locked while open
    int m_Guard = -1;  // slot of a guarded mapping
    bool m_Broken = false;
};

}  // namespace platform
