#pragma once
// Whole-file reads (what read-only file mappings become here) and the few
// file operations the engine needs. Paths are native UTF-8; callers holding
// Windows-style paths resolve them with ResolvePath or NativePath first.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// Reads the file into out; false (out empty) when it cannot be opened or read whole.
bool ReadWholeFile(const std::string& path, std::vector<char>& out);

// Last modification time in nanoseconds since the epoch; false when absent.
bool FileModificationTime(const std::string& path, int64_t& out);

bool RemoveFile(const std::string& path);

// Writes the parts one after the other into a temporary file beside the
// target, checks every write and the close, then renames it over the target:
// the target is either the old file or the whole new one, never a truncated
// mix. An existing target keeps its permission bits; a new file gets 0600.
bool WriteFileReplacing(const std::string& path, const std::vector<std::string_view>& parts);

}  // namespace platform
