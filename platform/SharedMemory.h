#pragma once
// A named block of memory shared with another process (a mapped file of mode
// 0600 in the runtime folder; see NamedObjects.h).
#include <cstddef>
#include <string>

namespace platform {

class SharedMemory {
public:
    SharedMemory() = default;
    ~SharedMemory();
    SharedMemory(const SharedMemory&) = delete;
    SharedMemory& operator=(const SharedMemory&) = delete;

    // Creates a new zero-filled block; fails when the name exists already.
    bool Create(const std::string& name, size_t size);
    // Maps an existing block whole.
    bool Open(const std::string& name);
    void Close();

    unsigned char* Data() const { return m_Data; }
    size_t Size() const { return m_Size; }

private:
    bool Map(int fd, size_t size);

    unsigned char* m_Data = nullptr;
    size_t m_Size = 0;
};

}  // namespace platform
