#pragma once
// How much the engine takes in one piece from outside (files a player, a game
// maker or a script hands it, replies of peers) before it refuses the input
// unread. Each limit is chosen from what a game can hold, well above the
// largest input the game itself makes, and low enough that a refusal costs no
// time and no memory worth speaking of:
// - save files: the game writes about 300 bytes per profile, so 64 MiB hold
//   some 200,000 profiles, and their settings tree about ten times that;
// - a level's hints file: a node takes its state (a byte per slot) and its
//   moves (9 bytes each), so 64 MiB hold hundreds of thousands of states;
// - XML read whole (property files, the quest, the string table, files a
//   script loads): the largest quest we know, 30,000 pictures, is 8 MB;
// - pictures and sounds, held whole in memory while they are decoded or
//   played: 256 MiB, more than an hour of uncompressed CD-quality music;
// - a mail's attachment, sent base64-encoded from memory: 32 MiB, as much
//   as mail servers commonly accept;
// - "log.ini", a few lines of settings: 1 MiB;
// - an HTTP download: as large as the largest file the engine reads whole;
//   a reply that announces more is refused before its body is read, and a
//   body without a length stops there.
// Past its limit a file gets one warning naming it and its size, and is
// treated as one that cannot be read. It is left as it is, unless a writer of
// the engine's files is about to replace it: it is then kept first, as a
// damaged file is (KeptFiles.h).
#include <cstdint>
#include <string>
#include <vector>

#include "platform/system/FileSystem.h"

namespace vorn::core {

class CSubSystemLogClient;

constexpr uint64_t kMebibyte = 1024 * 1024;
constexpr uint64_t kMaxSaveFileBytes = 64 * kMebibyte;
constexpr uint64_t kMaxHintsFileBytes = 64 * kMebibyte;
constexpr uint64_t kMaxXmlFileBytes = 64 * kMebibyte;
constexpr uint64_t kMaxImageFileBytes = 256 * kMebibyte;
constexpr uint64_t kMaxSoundFileBytes = 256 * kMebibyte;
constexpr uint64_t kMaxAttachmentBytes = 32 * kMebibyte;
constexpr uint64_t kMaxIniFileBytes = 1 * kMebibyte;
constexpr uint64_t kMaxHTTPDownloadBytes = 64 * kMebibyte;

// Reads a whole file (a native path) of at most limit bytes into out. A
// larger one is not read: one warning on the channel names it, its size and
// the limit, and the result is TooLarge with out empty. Otherwise as
// platform::ReadWholeFileStatus, errno included.
platform::ReadStatus ReadInputFile(const std::string& path, uint64_t limit, std::vector<char>& out,
                                   const CSubSystemLogClient& log);
// The text of that warning.
std::wstring RefusedFileText(const std::string& path, uint64_t size, uint64_t limit);

}  // namespace vorn::core
