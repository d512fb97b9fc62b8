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
// none can be made: also once RemovePendingTemporaries has begun (ECANCELED).
// There is no bound on the files pending at once: writers stuck on a hung
// folder keep no other from making its file.
int CreateTemporaryBeside(const std::string& target, TemporaryFile& file);
// The temporary file was renamed or removed: it is no longer pending.
void ForgetTemporary(TemporaryFile& file);
// True when the file name (no folder) has the writers' mark.
bool IsWritersTemporaryName(const std::string& name);
// How long RemovePendingTemporaries takes at most.
constexpr unsigned kSweepWaitMs = 90;
// Removes every pending temporary file, for a process about to end at once;
// from then on no temporary file can be made. Returns within kSweepWaitMs
// whatever the removals do: they run on threads of their own, which take the
// files in turn and which the sweep does not wait for beyond then; one that
// does not come back from a removal (a hung network mount) is left to it and
// another thread takes the rest, so that it keeps neither the others nor the
// end, and its file is left behind. A writer
// between naming its file and creating it is waited for until then, so that
// none is made after the sweep: one stuck in open() is left behind too, and a
// file it makes is for the next start's sweep. Takes no lock of the writers'
// and leaves the names it took to the removals, never freeing one; a writer
// that goes on afterwards fails its rename.
void RemovePendingTemporaries();

}  // namespace platform
