#pragma once
// The temporary files the checked writers (OutputFile::OpenReplacing,
// WriteFileReplacing) write beside a target before renaming them over it.
// Their names carry the writers' mark, "<target>.vorn-tmp.XXXXXX" (six letters
// or digits), so that a sweep of leftovers takes only what a writer made; and
// each is known here until it is renamed or removed, so that a process ended
// at once (a close request nobody answered) leaves none behind.
#include <string>

namespace platform {

// Creates a new temporary file beside the target (mode 0600, closed on exec)
// and keeps its name as one pending. Returns the descriptor, -1 when none can
// be made; path receives its name.
int CreateTemporaryBeside(const std::string& target, std::string& path);
// The temporary file at that path was renamed or removed: it is no longer pending.
void ForgetTemporary(const std::string& path);
// True when the file name (no folder) has the writers' mark.
bool IsWritersTemporaryName(const std::string& name);
// Removes every pending temporary file. For a process about to end at once:
// it takes no lock, and a writer that goes on afterwards fails its rename.
void RemovePendingTemporaries();

}  // namespace platform
