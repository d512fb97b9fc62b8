#pragma once
// What becomes of a file a reader of the engine found damaged or refused for
// its size, so that no writer of the engine destroys what it held: it is kept
// beside itself under a name of its own. A file's kept names are, in order,
// "<file>.bad", "<file>.2.bad", "<file>.3.bad", ...: each new kept file takes
// the first free one, so an earlier one always stays, and bytes that one of
// them holds already are not kept again.
#include <string>
#include <vector>

#include "platform/system/FileSystem.h"

namespace vorn::core {

class CSubSystemLogClient;

// The kept name of that number; 1 gives "<file>.bad".
std::string KeptName(const std::string& file, unsigned number);

enum class KeepResult {
    Kept,         // written under the first free kept name
    AlreadyKept,  // a kept file before it holds these bytes
    Failed,       // not written
};
// Keeps a copy of the bytes (what a reader read of the file, a native path,
// which is not followed when it is a link). name gets the kept name that
// holds them, or the one that could not be written, and error then the
// system's reason; how says how a name kept now was taken.
KeepResult KeepCopy(const std::string& file, const std::vector<char>& bytes, std::string& name, platform::FreeName& how,
                    std::string& error);

// What the line that names a kept file adds after the name: for one found
// free just before a plain move, that it was; nothing otherwise.
std::wstring KeptNameNote(platform::FreeName how);

// A reader refused the file (a native path) for its size, or found it damaged
// and kept no copy of it: the writer that replaces that very file (its stamp
// unchanged since) keeps it first. A regular file only; a missing one is no
// file to keep.
void RememberRefusedFile(const std::string& path);
void RememberDamagedFile(const std::string& path);

// Before a checked writer replaces the file at a native path: when it is one
// the readers remembered (the file at the end of the path's links, unchanged
// since), the file itself takes its first free kept name beside it (a second
// name, or a move where the folder gives it none; no copy, which might not
// fit), with a line, unless it was found damaged and a kept file holds its
// bytes already.
// False, with a warning giving the system's reason, when it could not be
// kept: the writer must then leave it alone.
bool KeepFileBeforeReplacing(const std::string& path, const CSubSystemLogClient& log);

}  // namespace vorn::core
