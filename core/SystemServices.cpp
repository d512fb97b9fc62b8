/*
 * Wraps the platform layer with file, path, compression, clipboard, OS version and proxy helpers
 * that take wide strings and convert them to native or UTF-8 paths for each call. Paths are
 * normalised by hand: AppendPath and CollapsePath drop empty and "." steps. DeletablePath combines
 * that with canonical resolution so that ShDeleteFile refuses any target that is or holds the
 * root, home, current or data home folder. File contents are streamed in fixed blocks, through a
 * table-driven CRC or through zlib's gz functions, so memory use stays at one block whatever the
 * file size. Proxy settings come from the http_proxy environment variable, reduced to its first
 * usable http entry.
 */
#include "core/SystemServices.h"

#include <zlib.h>
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cwctype>
#include <vector>

#include "core/StringConversion.h"
#include "platform/system/FileSystem.h"
#include "platform/system/Folders.h"
#include "platform/system/OutputFile.h"
#include "platform/system/Path.h"
#include "platform/system/SystemInfo.h"
#include "platform/system/Text.h"
#include "platform/system/Trash.h"
#include "platform/window/Clipboard.h"

namespace vorn::misc {
namespace {

// Block size for every streamed read and write here: the CRC, Compress and Uncompress.
constexpr size_t kGzipBlock = 32768;
// Longest result AppendPath returns; anything longer comes back empty, the same as a failed join.
constexpr size_t kMaxAppendedPath = 511;

// Builds the lookup table of a reflected table-driven CRC: entry i is byte i shifted through eight
// single-bit steps, so the main loop handles a whole byte per lookup.
constexpr std::array<uint32_t, 256> MakeCrcTable()
{
    std::array<uint32_t, 256> table{};
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t c = i;
        for (int bit = 0; bit < 8; ++bit) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        table[i] = c;
    }
    return table;
}

// constexpr, so the table is computed at compile time and no first-use initialisation is needed.
constexpr std::array<uint32_t, 256> kCrcTable = MakeCrcTable();

bool IsSeparator(wchar_t c)
{
    return c == L'/' || c == L'\\';
}

std::wstring NormalizeWide(std::wstring_view path)
{
    std::wstring out(path);
    for (wchar_t& c : out)
        if (c == L'\\') c = L'/';
    return out;
}

// Empty when the path is relative and the current folder is unknown.
std::wstring AbsolutePath(const std::wstring& path)
{
    // A leading slash or backslash counts as absolute; anything else is joined to the current
    // folder through AppendPath, which also removes "." and ".." steps and can yield empty for an
    // overlong result.
    if (!path.empty() && IsSeparator(path[0])) return NormalizeWide(path);
    const std::wstring current = platform::Utf8ToWide(platform::CurrentFolder());
    return current.empty() ? std::wstring() : AppendPath(current, path);
}

// Reads leading decimal digits as a non-negative number, saturating.
int32_t LeadingNumber(std::wstring_view text)
{
    int64_t value = 0;
    for (wchar_t c : text) {
        if (c < L'0' || c > L'9') break;
        // The clamp at each step keeps value at or below INT32_MAX, so value * 10 never overflows
        // the 64-bit sum: "99999999999" gives 2147483647.
        value = std::min<int64_t>(value * 10 + (c - L'0'), INT32_MAX);
    }
    return static_cast<int32_t>(value);
}

// Skips a literal word of a scanf format; whitespace before it in the format
// matches any run of whitespace, also none.
bool MatchWord(std::wstring_view text, size_t& pos, std::wstring_view word, bool skipSpace)
{
    if (skipSpace)
        while (pos < text.size() && std::iswspace(static_cast<wint_t>(text[pos]))) ++pos;
    // pos may equal the text's size here; substr then yields an empty view, so the comparison
    // fails unless the word is empty.
    if (text.substr(pos, word.size()) != word) return false;
    pos += word.size();
    return true;
}

// "/a/./b//c" -> "/a/b/c"; false for a relative path or one with a ".." component.
bool CollapsePath(const std::string& absolute, std::string& out)
{
    out.clear();
    if (absolute.empty() || absolute[0] != '/') return false;
    size_t pos = 0;
    // Uses <= so the part after the last slash is also read: when no slash is left, end becomes
    // the size and pos moves past it, ending the loop. A trailing slash is dropped: "/a/" gives
    // "/a".
    while (pos <= absolute.size()) {
        size_t end = absolute.find('/', pos);
        if (end == std::string::npos) end = absolute.size();
        const std::string_view part = std::string_view(absolute).substr(pos, end - pos);
        pos = end + 1;
        if (part.empty() || part == ".") continue;
        if (part == "..") return false;
        out += '/';
        out += part;
    }
    // Only "/" or slashes with "." steps leave nothing kept; they collapse to the root itself.
    if (out.empty()) out = "/";
    return true;
}

// True when a component of the path is "..". Checked on the path as given:
// making it absolute resolves the steps.
bool HasParentStep(std::wstring_view path)
{
    size_t pos = 0;
    // Splits on both separators, so "a\..\b" is caught as well as "a/../b".
    while (pos <= path.size()) {
        size_t end = pos;
        while (end < path.size() && !IsSeparator(path[end])) ++end;
        if (path.substr(pos, end - pos) == L"..") return true;
        pos = end + 1;
    }
    return false;
}

// True when deleting target would delete folder: it is the folder or above it.
bool Covers(const std::string& target, const std::string& folder)
{
    if (target.empty() || folder.empty()) return false;
    // The root covers every folder. Otherwise the folder must equal the target or continue it with
    // a '/', so "/home/al" does not cover "/home/alice".
    if (target == "/") return true;
    return folder == target || (folder.size() > target.size() && folder.compare(0, target.size(), target) == 0 &&
                                folder[target.size()] == '/');
}

// Where the entry itself lies once the links of the folders above it are
// resolved (the entry may be a link: deleting it removes the link only).
std::string EntryLocation(const std::string& path)
{
    // Only the parent folder is canonicalised; the last name stays as given, so a link is judged
    // by where it lies, not where it points. Empty when the parent cannot be resolved.
    const std::string folder = platform::CanonicalPath(platform::ParentFolder(path));
    if (folder.empty()) return {};
    return platform::JoinPath(folder, platform::FileName(path));
}

}  // namespace

int32_t OSVersionCode(int32_t platformId, uint32_t major, uint32_t minor)
{
    // Maps a platform id and version to a small code, with 0 for anything not listed. For NT: 4
    // and below give 5, 5.0 to 5.2 give 6 to 8, 6.0 gives 9, and every other version above 5 gives
    // 10 (6.1 and 10.0 alike); 5.3 gives 0.
    switch (platformId) {
        case kPlatformWin32s: return 1;
        case kPlatformWindows:
            if (major != 4) return 0;
            if (minor == 0) return 2;
            if (minor == 10) return 3;
            if (minor == 90) return 4;
            return 0;
        case kPlatformNT:
            if (major <= 4) return 5;
            if (major == 5) {
                if (minor == 0) return 6;
                if (minor == 1) return 7;
                if (minor == 2) return 8;
                return 0;
            }
            if (major == 6 && minor == 0) return 9;
            return 10;
        default: return 0;
    }
}

int32_t ServicePackNumber(std::wstring_view text)
{
    size_t pos = 0;
    // "Service" must start the text with no leading space, while "Pack" may follow any run of
    // whitespace, also none. "Service Pack 2" gives 2, "ServicePack -3" gives -3, and "Service
    // Pack x" or "Service Pack - 3" give 0.
    if (!MatchWord(text, pos, L"Service", false) || !MatchWord(text, pos, L"Pack", true)) return 0;
    while (pos < text.size() && std::iswspace(static_cast<wint_t>(text[pos]))) ++pos;
    bool negative = false;
    if (pos < text.size() && (text[pos] == L'+' || text[pos] == L'-')) negative = text[pos++] == L'-';
    if (pos >= text.size() || text[pos] < L'0' || text[pos] > L'9') return 0;
    const int32_t number = LeadingNumber(text.substr(pos));
    return negative ? -number : number;
}

std::pair<int32_t, int32_t> GetOSVersion()
{
    // A fixed answer: the code for NT 10.0, which is 10, with service pack 0 because the empty
    // text does not match.
    return {OSVersionCode(kPlatformNT, 10, 0), ServicePackNumber(L"")};
}

int32_t CalcFileCRC(const std::wstring& path)
{
    // The sum starts at 0 and is returned without a final inversion.
    uint32_t crc = 0;
    // Read in blocks: a file of any size costs one block of memory.
    const platform::ReadStatus status =
        platform::ReadFileBlocks(platform::NativePath(path), kGzipBlock, [&crc](const char* bytes, size_t count) {
            for (size_t i = 0; i < count; ++i)
                crc = (crc >> 8) ^ kCrcTable[(crc ^ static_cast<unsigned char>(bytes[i])) & 0xFF];
            return true;
        });
    // -1 both for a file that cannot be opened and for one whose read stopped part way; only the
    // second is printed.
    if (status == platform::ReadStatus::NotOpened) return -1;
    if (status != platform::ReadStatus::Read) {
        std::printf("crc: file \"%s\" was not read properly", platform::WideToUtf8(path).c_str());
        return -1;
    }
    return static_cast<int32_t>(crc);
}

void SetNamedFullAccess(const std::wstring& path, bool inherit) {}

bool CheckExistPath(const std::wstring& path)
{
    return platform::PathExists(platform::NativePath(path));
}

std::wstring GetCurrentDirectory()
{
    return platform::Utf8ToWide(platform::CurrentFolder());
}

bool SetCurrentDirectory(const std::wstring& path)
{
    return platform::SetCurrentFolder(platform::WideToUtf8(path));
}

std::wstring AppendPath(const std::wstring& base, const std::wstring& part)
{
    // A separator is added only when both sides are non-empty, so an empty base or part returns
    // the other normalised.
    std::wstring joined = base;
    if (!joined.empty() && !part.empty()) joined += L'/';
    joined += part;
    if (joined.empty()) return {};

    const bool absolute = IsSeparator(joined[0]);
    std::vector<std::wstring_view> kept;
    size_t pos = 0;
    while (pos < joined.size()) {
        size_t end = pos;
        while (end < joined.size() && !IsSeparator(joined[end])) ++end;
        const std::wstring_view name = std::wstring_view(joined).substr(pos, end - pos);
        pos = end + 1;
        if (name.empty() || name == L".") continue;
        // ".." takes back the name before it; above the root, or above the
        // start of a relative path, there is nothing to take back.
        if (name == L"..") {
            // Example: "/a/b" with "../c/" joins to "/a/b/../c/", keeps a and c, and gives
            // "/a/c/"; "a" with "../../b" gives "b", the extra ".." having nothing to remove.
            if (!kept.empty()) kept.pop_back();
            continue;
        }
        kept.push_back(name);
    }

    std::wstring out = absolute ? L"/" : L"";
    for (size_t i = 0; i < kept.size(); ++i) {
        if (i > 0) out += L'/';
        out += kept[i];
    }
    // Nothing kept means the root for an absolute path and "." for a relative one. A trailing
    // separator on the input is kept as '/'; backslashes in the input always come out as '/'.
    if (kept.empty()) out = absolute ? L"/" : L".";
    else if (IsSeparator(joined.back())) out += L'/';
    return out.size() > kMaxAppendedPath ? std::wstring() : out;
}

bool IsPlainName(const std::wstring& name)
{
    // A single name: not empty, not "." or "..", with no separator of either kind and no embedded
    // NUL.
    return !name.empty() && name != L"." && name != L".." && name.find_first_of(L"/\\", 0) == std::wstring::npos &&
           name.find(L'\0') == std::wstring::npos;
}

void CreatePathFolders(const std::wstring& path)
{
    // A bare name has no folder to create.
    if (path.find_first_of(L"\\/") == std::wstring::npos) return;
    const std::string folder = platform::ParentFolder(platform::WideToUtf8(AbsolutePath(path)));
    if (!folder.empty()) platform::MakeFolders(platform::ResolvePath(folder));
}

bool WriteFile(const std::wstring& path, const std::wstring& text, bool append, bool unicode)
{
    std::string bytes;
    // The FF FE byte-order mark is written only when starting a file, so appended text does not
    // put a second mark in the middle.
    if (unicode) {
        if (!append) bytes = "\xFF\xFE";
        platform::AppendUtf16Le(bytes, text);
    } else {
        bytes = ToNarrow(text, kSystemCodePage);
    }
    return WriteFile(path, bytes.data(), bytes.size(), append);
}

bool WriteFile(const std::wstring& path, const char* bytes, size_t count, bool append)
{
    CreatePathFolders(path);
    platform::OutputFile file;
    if (!file.Open(platform::NativePath(path), append)) return false;
    // Close is part of the result, so data that fails to be written out on closing reports false.
    return file.Write(bytes, count) && file.Close();
}

std::string DeletablePath(const std::wstring& path)
{
    // The ".." check must come before AbsolutePath, which would resolve the steps and hide them.
    // Empty, ".." and root paths are all refused.
    if (path.empty() || HasParentStep(path)) return {};
    std::string target;
    if (!CollapsePath(platform::WideToUtf8(AbsolutePath(path)), target) || target == "/") return {};
    target = platform::ResolvePath(target);
    const std::string location = EntryLocation(target);
    // Each protected folder is compared in its collapsed text form and its canonical form, against
    // both the resolved target and where the entry itself lies. With home "/home/u", "/home" is
    // refused because it covers home, while "/home/u/docs" is allowed unless the current or data
    // home folder lies inside it.
    for (const std::string& folder :
         {std::string("/"), platform::HomeFolder(), platform::CurrentFolder(), platform::DataHomeFolder()}) {
        std::string plain;
        // A relative or ".." folder cannot be collapsed and is compared as it stands.
        if (!CollapsePath(folder, plain)) plain = folder;
        const std::string real = platform::CanonicalPath(folder);
        for (const std::string& candidate : {target, location})
            if (Covers(candidate, plain) || Covers(candidate, real)) return {};
    }
    return target;
}

bool ShDeleteFile(const std::wstring& path)
{
    const std::string target = DeletablePath(path);
    if (target.empty()) {
        // The refusal goes to stderr only; the caller just gets false.
        std::fprintf(stderr, "ShDeleteFile: refused to delete \"%s\"\n", platform::WideToUtf8(path).c_str());
        return false;
    }
    if (!platform::EntryExists(target)) return false;
    // Moving to the trash is tried first; only when that fails is the tree removed for good.
    return platform::MoveToTrash(target) || platform::RemoveTree(target);
}

bool Compress(const std::wstring& source, const std::wstring& target)
{
    const std::string sourcePath = platform::NativePath(source);
    const std::string targetPath = platform::NativePath(target);
    // Refuses to write onto the source, which opening the target for replacement would destroy
    // before it was read.
    if (platform::SameFile(sourcePath, targetPath)) return false;
    platform::OutputFile out;
    if (!out.OpenReplacing(targetPath)) return false;
    const int fd = out.DuplicateDescriptor();
    // gzdopen takes a duplicate of the descriptor, so gzclose closes only its own copy and out
    // still closes or discards its file. "wb6" writes binary at compression level 6.
    gzFile gz = fd < 0 ? nullptr : gzdopen(fd, "wb6 ");
    if (!gz) {
        if (fd >= 0) platform::CloseFile(fd);
        return false;
    }
    // The source goes through in blocks: a file of any size costs one block.
    const bool ok = platform::ReadFileBlocks(sourcePath, kGzipBlock, [gz](const char* bytes, size_t count) {
                        return gzwrite(gz, bytes, static_cast<unsigned>(count)) == static_cast<int>(count);
                    }) == platform::ReadStatus::Read;
    // gzclose comes first in the condition so it always runs, flushing and freeing the stream even
    // when reading failed; any failure discards the output.
    if (gzclose(gz) != Z_OK || !ok) {
        out.Discard();
        return false;
    }
    return out.Close();
}

bool Uncompress(const std::wstring& source, const std::wstring& target)
{
    const std::string sourcePath = platform::NativePath(source);
    const std::string targetPath = platform::NativePath(target);
    // Same reason as in Compress: the source must not be replaced before it is read.
    if (platform::SameFile(sourcePath, targetPath)) return false;
    const int fd = platform::OpenRegularFile(sourcePath);
    if (fd < 0) return false;
    gzFile gz = gzdopen(fd, "rb");
    if (!gz) {
        platform::CloseFile(fd);
        return false;
    }
    std::vector<char> block(kGzipBlock);
    // The first block is read before the target is opened, so an unreadable or non-gzip source
    // leaves the target untouched.
    int n = gzread(gz, block.data(), static_cast<unsigned>(block.size()));
    // zlib passes data that is not gzip through unchanged; that is no gzip
    // file, and the target is left alone.
    if (n < 0 || gzdirect(gz)) {
        gzclose(gz);
        return false;
    }
    platform::OutputFile out;
    if (!out.OpenReplacing(targetPath)) {
        gzclose(gz);
        return false;
    }
    while (n > 0 && out.Write(block.data(), static_cast<size_t>(n)))
        n = gzread(gz, block.data(), static_cast<unsigned>(block.size()));
    // A stream cut short reads to its end like a complete one; gzclose tells.
    if (gzclose(gz) != Z_OK || n != 0) {
        out.Discard();
        return false;
    }
    return out.Close();
}

bool SetClipboardText(const std::wstring& text)
{
    return platform::SetClipboardText(text);
}

bool GetClipboardText(std::wstring& text)
{
    // Cleared first, so a failure leaves the text empty.
    text.clear();
    return platform::GetClipboardText(text);
}

graphics::Color ShowColorDialog(const graphics::Color& color)
{
    return color;
}

bool ParseProxyEntry(const std::wstring& entry, std::wstring& scheme, std::wstring& host, int32_t& port)
{
    // Reads one "scheme=host:port" entry, where the scheme and port are optional:
    // "http=proxy:8080" gives http, proxy and 8080.
    size_t start = 0;
    const size_t equals = entry.find(L'=');
    if (equals != std::wstring::npos) start = equals + 1;
    const size_t colon = entry.find(L':', start);
    const size_t end = colon == std::wstring::npos ? entry.size() : colon;
    // An empty host fails. The scheme is set only when there is an '=', and the port only when
    // digits may follow a colon: "proxy:" keeps the port passed in, and "proxy:x" gives 0.
    if (end == start) return false;
    if (equals != std::wstring::npos) scheme = entry.substr(0, equals);
    host = entry.substr(start, end - start);
    if (colon != std::wstring::npos && colon + 1 < entry.size())
        port = LeadingNumber(std::wstring_view(entry).substr(colon + 1));
    return true;
}

bool ProxyFromServerList(const std::wstring& list, ProxySettings& settings)
{
    size_t pos = 0;
    while (pos <= list.size()) {
        size_t end = list.find(L';', pos);
        if (end == std::wstring::npos) end = list.size();
        const std::wstring entry = list.substr(pos, end - pos);
        pos = end + 1;
        std::wstring scheme, host;
        // The port passed in is the default for an entry without one.
        int32_t port = settings.Port;
        // Entries are tried in order and the first with no scheme or exactly "http" wins:
        // "ftp=f:21;http=p:3128" gives p and 3128.
        if (!ParseProxyEntry(entry, scheme, host, port) || !(scheme.empty() || scheme == L"http")) continue;
        settings.Host = host;
        settings.Port = port;
        return true;
    }
    return false;
}

bool ProxyFromAddress(const std::wstring& address, ProxySettings& settings)
{
    std::wstring rest = address;
    const size_t schemeEnd = rest.find(L"://");
    if (schemeEnd != std::wstring::npos) {
        std::wstring scheme = rest.substr(0, schemeEnd);
        // Case is folded only in a scheme before "://"; an address without one is accepted as it
        // is.
        for (wchar_t& c : scheme) c = platform::FoldCase(c);
        if (scheme != L"http") return false;
        rest.erase(0, schemeEnd + 3);
    }
    // Everything up to the last "@" is user and password: never kept.
    const size_t at = rest.rfind(L'@');
    if (at != std::wstring::npos) rest.erase(0, at + 1);
    const size_t slash = rest.find(L'/');
    if (slash != std::wstring::npos) rest.erase(slash);
    return ProxyFromServerList(rest, settings);
}

bool GetProxySettings(ProxySettings& settings)
{
    // The lower-case variable is read first; the upper-case one is read only when the first is
    // empty.
    std::string value = platform::EnvironmentVariable("http_proxy");
    if (value.empty()) value = platform::EnvironmentVariable("HTTP_PROXY");
    if (value.empty()) return false;
    // Enable is set before parsing, so it stays true even when the address is then rejected.
    settings.Enable = true;
    return ProxyFromAddress(platform::Utf8ToWide(value), settings);
}

}  // namespace vorn::misc
