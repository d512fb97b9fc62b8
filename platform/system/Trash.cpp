/*
 * Moves an item into the user's Trash by reserving a free name with an exclusively created
 * ".trashinfo" record in Trash/info, writing that record, then renaming the item into Trash/files
 * under the same name. EscapePath and InfoText build the record's text, and WriteAll writes it
 * out. If a step after the record's creation fails, the record is unlinked, so no record stays
 * without its item.
 */
#include "platform/system/Trash.h"

#include <fcntl.h>
#include <unistd.h>
#include <cerrno>
#include <cstdio>

#include "platform/system/Folders.h"
#include "platform/system/Path.h"
#include "platform/system/SystemInfo.h"

namespace platform {
namespace {

// Numbered names tried after the item's own name when it is taken already.
constexpr int kMaxNameAttempts = 1000;

// The record's Path is written in URL escaping.
std::string EscapePath(const std::string& path)
{
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : path) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '/' ||
                           c == '-' || c == '_' || c == '.' || c == '~';
        if (plain) {
            out.push_back(static_cast<char>(c));
        } else {
            out.push_back('%');
            // High nibble, then low: a space (0x20) becomes "%20". Each byte of a multibyte UTF-8
            // character is escaped on its own, and the unsigned char keeps the shift within 0..15.
            out.push_back(kHex[c >> 4]);
            out.push_back(kHex[c & 0xF]);
        }
    }
    return out;
}

std::string InfoText(const std::string& path)
{
    const SystemTime t = LocalTime();
    char date[64];
    std::snprintf(date, sizeof date, "%04u-%02u-%02uT%02u:%02u:%02u", t.year, t.month, t.day, t.hour, t.minute,
                  t.second);
    return "[Trash Info]\nPath=" + EscapePath(path) + "\nDeletionDate=" + date + "\n";
}

bool WriteAll(int fd, const std::string& text)
{
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = write(fd, text.data() + done, text.size() - done);
        // An interrupted write is retried; a write of zero bytes counts as failure, so the loop
        // cannot spin.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

}  // namespace

bool MoveToTrash(const std::string& path)
{
    const std::string name = FileName(path);
    if (path.empty() || path[0] != '/' || name.empty() || !EntryExists(path)) return false;
    const std::string trash = JoinPath(DataHomeFolder(), "Trash");
    const std::string files = JoinPath(trash, "files");
    const std::string info = JoinPath(trash, "info");
    if (!MakeFolders(files) || !MakeFolders(info)) return false;

    for (int attempt = 1; attempt <= kMaxNameAttempts; ++attempt) {
        // For "a.txt", attempt 1 tries "a.txt", attempt 2 tries "a.txt.2", and so on up to
        // "a.txt.1000".
        const std::string entry = attempt == 1 ? name : name + "." + std::to_string(attempt);
        const std::string infoPath = JoinPath(info, entry + ".trashinfo");
        // Creating the record exclusively reserves the name against other programs.
        const int fd = open(infoPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0) {
            if (errno == EEXIST) continue;
            return false;
        }
        const std::string target = JoinPath(files, entry);
        // A file may sit in Trash/files with no record, so the name must also be free there; if it
        // is not, the reserved record is removed and the next number is tried.
        const bool taken = EntryExists(target);
        const bool written = !taken && WriteAll(fd, InfoText(path));
        const bool closed = close(fd) == 0;
        if (taken) {
            unlink(infoPath.c_str());
            continue;
        }
        // rename fails across file systems; the record is then unlinked and the item stays where
        // it was.
        if (written && closed && rename(path.c_str(), target.c_str()) == 0) return true;
        unlink(infoPath.c_str());
        return false;
    }
    return false;
}

}  // namespace platform
