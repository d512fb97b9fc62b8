#pragma once
// The temporary files the checked writers (OutputFile::OpenReplacing,
// WriteFileReplacing) write beside a target before renaming them over it.
// Their names carry the writers' mark, "<target>.vorn-tmp.XXXXXX" (six letters
// or digits), so that a sweep of leftovers takes only what a writer made; and
// each is known here from before it exists until it is renamed or removed, so
// that a process ended at once (a close request nobody answered) leaves none
// behind.
#include <string>

namespace platform {

// A temporary file a writer made: its name, and its entry among the pending ones.
struct TemporaryFile {
    std::string path;
    char* entry = nullptr;
};

// Creates a new temporary file beside the target (mode 0600, closed on exec)
// and keeps it as pending. Returns the descriptor, or -1 with errno set when
// none can be made: also once RemovePendingTemporaries has begun, or while
// as many files as are kept track of are pending (EMFILE).
int CreateTemporaryBeside(const std::string& target, TemporaryFile& file);
// The temporary file was renamed or removed: it is no longer pending.
void ForgetTemporary(TemporaryFile& file);
// True when the file name (no folder) has the writers' mark.
bool IsWritersTemporaryName(const std::string& name);
// How long RemovePendingTemporaries waits in all for writers still creating
// their files.
constexpr unsigned kSweepWaitMs = 50;
// Removes every pending temporary file, for a process about to end at once;
// from then on no temporary file can be made. A writer between naming its
// file and creating it is waited for, so that none is made after the sweep,
// but no longer than kSweepWaitMs: one stuck in open() (a hung network mount)
// is left behind, and a file it makes is for the next start's sweep.
// Takes no lock and calls only async-signal-safe functions; a writer that goes
// on afterwards fails its rename.
void RemovePendingTemporaries();

}  // namespace platform
