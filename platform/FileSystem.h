#pragma once
// Whole-file reads (what read-only file mappings become here) and the few
// file operations the engine needs. Paths are native UTF-8; callers holding
// Windows-style paths resolve them with ResolvePath or NativePath first.
#include <cstdint>
#include <string>
#include <vector>

namespace platform {

// Reads the file into out; false (out empty) when it cannot be opened or read whole.
bool ReadWholeFile(const std::string& path, std::vector<char>& out);

// Last modification time in nanoseconds since the epoch; false when absent.
bool FileModificationTime(const std::string& path, int64_t& out);

bool RemoveFile(const std::string& path);

}  // namespace platform
