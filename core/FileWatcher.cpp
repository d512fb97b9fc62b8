#include "core/FileWatcher.h"

#include "platform/system/Clock.h"
#include "platform/system/Path.h"
#include "platform/system/ShutdownBound.h"
#include "platform/system/Threads.h"

namespace vorn::misc {
namespace {

std::atomic<bool> g_WatchingDisabled{false};

constexpr uint32_t kThreadCheckIntervalMs = 1000;
// A watching thread sleeps in steps this long, so a stop request is seen quickly.
constexpr uint32_t kThreadSleepStepMs = 50;

}  // namespace

void SetFileWatchingDisabled(bool disabled)
{
    g_WatchingDisabled = disabled;
}

bool IsFileWatchingDisabled()
{
    return g_WatchingDisabled;
}

CFileWatcher::CFileWatcher(bool threaded, unsigned interval) : m_Threaded(threaded), m_Interval(interval) {}

CFileWatcher::~CFileWatcher()
{
    ClearWatches(true);
}

bool CFileWatcher::WatchFile(const std::wstring& fileName, bool changed)
{
    if (IsFileWatchingDisabled()) return false;
    for (const auto& record : m_Records) {
        if (record->fileName == fileName) return true;
    }

    auto record = std::make_unique<Record>();
    record->fileName = fileName;
    record->path = platform::NativePath(fileName);
    record->changed = changed;
    Record& added = *record;
    m_Records.push_back(std::move(record));

    // The first stamp is taken here, before returning, so that a change made
    // right after watching began is never taken for the original.
    const bool exists = platform::GetFileStamp(added.path, added.stamp);
    added.checkTime = platform::TickCount();
    if (m_Threaded) {
        // A file missing now is never reported, as if its thread had ended at once.
        if (exists) added.thread = std::thread(WatchThreadProc, &added);
        return true;
    }
    added.checked = exists;
    return exists;
}

void CFileWatcher::WatchThreadProc(Record* record)
{
    platform::UseAllowedProcessors();
    while (!record->stop) {
        platform::SleepMs(kThreadSleepStepMs);
        const uint32_t now = platform::TickCount();
        if (record->stop || now - record->checkTime < kThreadCheckIntervalMs) continue;
        record->checkTime = now;
        platform::FileStamp stamp;
        if (platform::GetFileStamp(record->path, stamp) && stamp != record->stamp) {
            record->stamp = stamp;
            record->changed = true;
        }
    }
}

void CFileWatcher::Poll()
{
    const uint32_t now = platform::TickCount();
    for (const auto& record : m_Records) {
        if (!record->checked || record->changed || now - record->checkTime < m_Interval) continue;
        // A file missing at this moment (being replaced) is not a change.
        platform::FileStamp stamp;
        if (platform::GetFileStamp(record->path, stamp) && stamp != record->stamp) {
            record->stamp = stamp;
            record->changed = true;
        }
        record->checkTime = now;
    }
}

bool CFileWatcher::IsFilesChanged()
{
    if (!m_Threaded) Poll();
    for (const auto& record : m_Records) {
        if (record->changed) return true;
    }
    return false;
}

std::vector<std::wstring> CFileWatcher::GetChangedFiles() const
{
    std::vector<std::wstring> names;
    for (const auto& record : m_Records) {
        if (record->changed) names.push_back(record->fileName);
    }
    return names;
}

void CFileWatcher::ResetChanges()
{
    for (const auto& record : m_Records) record->changed = false;
}

void CFileWatcher::ClearWatches(bool wait)
{
    for (const auto& record : m_Records) record->stop = true;
    if (!wait && m_Threaded) return;
    // A check may be stuck on a hung mount.
    platform::ShutdownWait watches("a file watch");
    for (const auto& record : m_Records) {
        if (record->thread.joinable()) record->thread.join();
    }
    m_Records.clear();
}

}  // namespace vorn::misc
