/*
 * Maps a named file in the runtime folder into memory so that two processes can share it. Create
 * makes the file exclusively, sizes it with ftruncate and maps it; Open checks an existing file
 * and maps all of it. Both finish in Map, which closes the descriptor once the mapping exists.
 * Create and Open call Close first, so an object holds at most one mapping at a time.
 */
#include "platform/SharedMemory.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/NamedObjects.h"

namespace platform {

SharedMemory::~SharedMemory() { Close(); }

bool SharedMemory::Map(int fd, size_t size)
{
    void* p = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    // The mapping stays valid after its descriptor is closed, so the descriptor is closed whether
    // or not mmap worked.
    close(fd);
    if (p == MAP_FAILED) return false;
    m_Data = static_cast<unsigned char*>(p);
    m_Size = size;
    return true;
}

bool SharedMemory::Create(const std::string& name, size_t size)
{
    Close();
    const std::string path = ObjectPath(name);
    if (path.empty() || size == 0) return false;
    // O_EXCL makes Create fail on an existing name, and O_NOFOLLOW refuses a symbolic link in the
    // last part of the path.
    const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return false;
    if (ftruncate(fd, static_cast<off_t>(size)) != 0) {
        close(fd);
        // Removes the empty file so that a failed Create does not leave the name taken.
        unlink(path.c_str());
        return false;
    }
    return Map(fd, size);
}

bool SharedMemory::Open(const std::string& name)
{
    Close();
    const std::string path = ObjectPath(name);
    if (path.empty()) return false;
    const int fd = open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return false;
    struct stat st;
    // Only a non-empty regular file owned by this user is mapped; its current size becomes the
    // mapped size.
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != getuid() || st.st_size <= 0) {
        close(fd);
        return false;
    }
    return Map(fd, static_cast<size_t>(st.st_size));
}

void SharedMemory::Close()
{
    // Close can run again, for example from the destructor after an explicit Close, because the
    // fields are reset.
    if (m_Data) munmap(m_Data, m_Size);
    m_Data = nullptr;
    m_Size = 0;
}

}  // namespace platform
