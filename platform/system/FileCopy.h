#pragma once
// File reads and copies that say why they failed, in the system's words, for
// callers that log the reason (the image cache and its file reads).
#include <cstdint>
#include <string>
#include <vector>

namespace platform {

// Reads a whole regular file into out; on failure out is empty and error
// holds the reason (folders, devices and pipes are refused, and so is a file
// of more than maxBytes, from its size alone).
bool ReadRegularFile(const std::string& path, std::vector<char>& out, std::string& error,
                     uint64_t maxBytes = UINT64_MAX);

// Copies a regular file over the target (through a temporary beside it, so the
// target is never left half-written) and gives the copy the source's
// modification time, so that a later comparison of times sees it as current.
bool CopyFileKeepingTime(const std::string& from, const std::string& to, std::string& error);

}  // namespace platform
