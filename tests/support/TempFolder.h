#pragma once
#include <string>

namespace vorn::test {

// A fresh folder under the system's temporary folder, removed with its
// contents when the object goes away.
class TempFolder {
public:
    TempFolder();
    // The same under the given folder.
    explicit TempFolder(const std::string& parent);
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::string& Path() const { return m_Path; }
    std::string File(const std::string& name) const { return m_Path + "/" + name; }
    // Writes bytes to a file under the folder (creating its folders) and returns its path.
    std::string Write(const std::string& name, const std::string& bytes) const;

private:
    std::string m_Path;
};

std::string ReadFileBytes(const std::string& path);

}  // namespace vorn::test
