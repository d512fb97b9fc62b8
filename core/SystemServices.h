#pragma once
// Small stateless services of the operating system for the framework, the
// game layer, the network clients and scripts. Paths are wide strings with
// "\" or "/" as separators; relative ones start at the current folder.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "core/ProxySettings.h"
// Only the Color record itself is used (by value), none of its code, so core
// needs no link dependency on graphics.
#include "graphics/Color.h"

namespace vorn::misc {

// Platform ids as the system's version information reports them.
constexpr int32_t kPlatformWin32s = 0;
constexpr int32_t kPlatformWindows = 1;
constexpr int32_t kPlatformNT = 2;

// The engine's OS version code of a platform and version: 1 Win32s; 2, 3, 4
// for Windows 4.0, 4.10, 4.90; 5 for NT 4 or lower; 6, 7, 8 for NT 5.0, 5.1,
// 5.2; 9 for NT 6.0; 10 for NT 6.1 and later; 0 for anything else. A code of
// 6 or more means the data lives in the common application-data folder.
int32_t OSVersionCode(int32_t platformId, uint32_t major, uint32_t minor);
// The number of a service-pack text read as "Service Pack %ld"; 0 when the
// text is empty or does not match.
int32_t ServicePackNumber(std::wstring_view text);
// The version code and service-pack number of this system: Linux counts as
// NT 10.0 without a service pack, so the common data folder is used.
std::pair<int32_t, int32_t> GetOSVersion();

// CRC-32 (reflected polynomial 0xEDB88320) of the file's bytes, started at 0
// and not inverted at the end: "123456789" gives 0x2DFD2D88. -1 when the file
// cannot be opened or not be read whole.
int32_t CalcFileCRC(const std::wstring& path);

// Meant to give everyone full access to a file or folder. Here nothing is
// made world-writable: the data and saves folders belong to the user, the
// folders we create are 0700 and the files 0600, so the call leaves every
// permission as it is.
void SetNamedFullAccess(const std::wstring& path, bool inherit);

bool CheckExistPath(const std::wstring& path);

// The process's current folder, whole however long it is; empty when it is
// unknown (removed under the process).
std::wstring GetCurrentDirectory();
// Makes the folder the process's current one; false when it cannot be entered.
bool SetCurrentDirectory(const std::wstring& path);

// Joins a base path and a part, then makes the result canonical: "\" and
// "/" are both separators and a run of them becomes one "/", "." is dropped,
// ".." takes back the name before it and never climbs above the root (nor
// above the start of a relative path, which then stays relative), a
// trailing separator stays. Separators leading the part do not make it
// absolute, and there are no drive letters ("C:" is a name). A relative path
// that comes to nothing is "."; a result longer than 511 characters is
// refused as an empty string. The part may lead out of the base with "..":
// names from outside are checked with IsPlainName first.
std::wstring AppendPath(const std::wstring& base, const std::wstring& part);

// True when the name stands for one entry inside a folder: not empty, not
// "." or "..", no "/", "\" or NUL.
bool IsPlainName(const std::wstring& name);

// Makes every missing folder of the path's folder part (new folders 0700).
// A path without any separator makes nothing.
void CreatePathFolders(const std::wstring& path);

// Writes text to a file after making its folders. A unicode file is UTF-16LE,
// begun with the bytes FF FE when it is written new (not appended); other
// text is written in the system code page with LF line ends. False when the
// file cannot be opened or any write or the close fails; a failed write
// leaves no partial file behind (an appended file keeps its old contents).
bool WriteFile(const std::wstring& path, const std::wstring& text, bool append, bool unicode);
// Writes bytes to a file after making its folders; failures as above.
bool WriteFile(const std::wstring& path, const char* bytes, size_t count, bool append);

// The absolute path that ShDeleteFile would delete, or empty when the request
// is refused: an empty path, a path with a ".." component, and any path that
// is, or contains, the root, the home folder, the current folder or the data
// folder ($XDG_DATA_HOME), compared both as written and with links resolved.
std::string DeletablePath(const std::wstring& path);
// Deletes a file or folder: to the user's Trash where possible, otherwise
// for good. A refused request (see DeletablePath) is reported on standard
// error and gives false, as does a missing path.
bool ShDeleteFile(const std::wstring& path);

// gzip-compresses the source into the target (level 6). The target is
// written beside itself and takes its place only when complete, so a failure
// leaves an existing target as it was. False when the source is not a
// regular file or cannot be read, when the target is the source itself (by
// any name or link), or when the target cannot be written whole.
bool Compress(const std::wstring& source, const std::wstring& target);
// Expands a gzip file into the target, written as for Compress. A source
// that is not gzip data, or is corrupt or cut short, gives false, as does a
// target that is the source.
bool Uncompress(const std::wstring& source, const std::wstring& target);

bool SetClipboardText(const std::wstring& text);
// Empties text, then fills it; false when the clipboard holds no text.
bool GetClipboardText(std::wstring& text);

// There is no system colour chooser here: the call acts as if the user
// cancelled it and gives the colour back unchanged.
graphics::Color ShowColorDialog(const graphics::Color& color);

// One proxy entry "scheme=host:port", where "scheme=" and ":port" may be
// missing. The scheme is left as it was when the entry has none, the port as
// it was when nothing follows a ":". False when the host is empty.
bool ParseProxyEntry(const std::wstring& entry, std::wstring& scheme, std::wstring& host, int32_t& port);
// Takes the first entry of a ";"-separated list whose scheme is empty or
// "http" and that has a host; Port keeps its value when the entry has none.
// False when there is no such entry.
bool ProxyFromServerList(const std::wstring& list, ProxySettings& settings);
// A proxy address in the form of the http_proxy variable:
// "[http://][user:password@]host[:port][/...]". The credentials are dropped.
// False for another scheme or when no host is left.
bool ProxyFromAddress(const std::wstring& address, ProxySettings& settings);
// The proxy of the current user from the environment variable http_proxy,
// or HTTP_PROXY when that is not set. Enable becomes true when a variable is
// set; true when it gives a usable proxy.
bool GetProxySettings(ProxySettings& settings);

}  // namespace vorn::misc
