#pragma once
// Paths at the file entry points. Game data was written on Windows: paths use
// "\" and differ in case from the files on disk. Every entry point normalises
// the separators, and when a path does not exist as written each component is
// looked up case-insensitively.
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// "\" becomes "/"; nothing else changes.
std::string NormalizeSeparators(std::string_view path);

// The path as it exists on disk: normalised, then resolved component by
// component ignoring case where the exact name is missing. From the first
// component that exists in no case on, the rest comes back as written, so a
// new file lands in the folder that is there ("Saves/new.xml" goes into an
// existing "saves"). A name that is not valid UTF-8 has no case to ignore:
// only a file of exactly those bytes matches it.
std::string ResolvePath(std::string_view path);

// Wide paths (the engine's own form) to resolved native UTF-8 paths.
std::string NativePath(std::wstring_view path);

bool PathExists(const std::string& path);
bool IsDirectory(const std::string& path);
// Like PathExists, but a symbolic link counts by itself, even when it dangles.
bool EntryExists(const std::string& path);

// The absolute path with every symbolic link, "." and ".." resolved; empty
// when the path does not exist.
std::string CanonicalPath(const std::string& path);

// Splits at the last "/" (after normalisation): "a/b/c.xml" -> "a/b", "c.xml".
std::string ParentFolder(std::string_view path);
std::string FileName(std::string_view path);

// Joins two path parts with one "/"; an absolute second part replaces the first.
std::string JoinPath(std::string_view base, std::string_view part);

// Case-insensitive match of a name against a pattern with "*" and "?". The
// wildcards are wildcards in the pattern only: in the name they are plain
// characters that "*" and "?" match like any other.
bool WildcardMatch(std::wstring_view pattern, std::wstring_view name);

struct DirectoryEntry {
    std::string name;  // file name only
    bool isDirectory = false;
};

// Entries of the folder of the pattern whose names match its last component,
// like a "dir\*.xml" listing; "." and ".." are never listed. Sorted by name
// ignoring case, as Windows file systems list them.
std::vector<DirectoryEntry> ListFolder(std::string_view pattern);

}  // namespace platform
