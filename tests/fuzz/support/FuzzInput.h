#pragma once
// What the fuzz targets share: a reader that splits one input into typed
// pieces, and scratch files for readers that only take a path.
#include <unistd.h>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>

namespace vorn::fuzz {

// Takes values off the front of the input; once it is used up every value is
// zero or empty, so a target never has to check the length itself.
class FuzzInput {
public:
    FuzzInput(const uint8_t* data, size_t size) : m_Data(data), m_Size(size) {}

    bool Empty() const { return m_Size == 0; }
    size_t Remaining() const { return m_Size; }

    uint8_t Byte()
    {
        if (m_Size == 0) return 0;
        --m_Size;
        return *m_Data++;
    }

    template <class T>
    T Value()
    {
        T value{};
        const size_t n = m_Size < sizeof(T) ? m_Size : sizeof(T);
        std::memcpy(&value, m_Data, n);
        m_Data += n;
        m_Size -= n;
        return value;
    }

    // Bytes up to the next terminator (dropped), or all that is left.
    std::string TextUntil(char terminator)
    {
        const void* end = m_Size ? std::memchr(m_Data, terminator, m_Size) : nullptr;
        const size_t n = end ? static_cast<size_t>(static_cast<const uint8_t*>(end) - m_Data) : m_Size;
        std::string text(reinterpret_cast<const char*>(m_Data), n);
        const size_t used = end ? n + 1 : n;
        m_Data += used;
        m_Size -= used;
        return text;
    }

    std::string Rest() { return TextUntil('\0'); }

    std::string AllBytes()
    {
        std::string text(reinterpret_cast<const char*>(m_Data), m_Size);
        m_Data += m_Size;
        m_Size = 0;
        return text;
    }

private:
    const uint8_t* m_Data;
    size_t m_Size;
};

inline std::set<std::string>& ScratchFiles()
{
    static std::set<std::string>* const paths = new std::set<std::string>;
    return *paths;
}

// A folder of this process's own, removed at exit with every file named
// through ScratchPath.
inline const std::string& ScratchFolder()
{
    static const std::string folder = [] {
        const char* base = std::getenv("TMPDIR");
        std::string pattern = std::string(base && *base ? base : "/tmp") + "/vorn-fuzz-XXXXXX";
        if (!mkdtemp(pattern.data())) std::abort();
        return pattern;
    }();
    static const bool cleanupRegistered = std::atexit([] {
                                              for (const std::string& path : ScratchFiles()) std::remove(path.c_str());
                                              rmdir(folder.c_str());
                                          }) == 0;
    (void)cleanupRegistered;
    return folder;
}

inline std::string ScratchPath(const std::string& name)
{
    const std::string path = ScratchFolder() + "/" + name;
    ScratchFiles().insert(path);
    return path;
}

// Writes the bytes to a scratch file of that name.
inline std::string WriteScratchFile(const std::string& name, const uint8_t* data, size_t size)
{
    const std::string path = ScratchPath(name);
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) std::abort();
    if (size && std::fwrite(data, 1, size, file) != size) std::abort();
    std::fclose(file);
    return path;
}

}  // namespace vorn::fuzz
