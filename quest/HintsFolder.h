#pragma once
#include <string>

#include "core/SubSystemLogClient.h"

namespace hobe {

// Where hints files live, relative to the game folder.
inline constexpr const char* kHintsFolder = "hints";

// The "quest" channel of the log.
vorn::core::CSubSystemLogClient& HintsQuestLog();

// The path of a level's hints file. A level id that is empty, "." or "..",
// or holds "/", "\" or NUL names no file: false, with an error line.
bool HintsFilePath(const std::wstring& levelId, std::string& path);

}  // namespace hobe
