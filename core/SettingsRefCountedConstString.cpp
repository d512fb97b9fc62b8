/*
 * Pools attribute texts in one process-wide table: each handle holds a pointer to a map element
 * whose mapped value is its reference count, so copying a handle only raises that count under the
 * pool's mutex. Intern finds or inserts a text, AddRef and Release adjust counts, and each Release
 * checks the dead share and, past the thresholds, sweeps out every entry whose count is zero.
 * Handles rely on unordered_map elements keeping their address across rehashes until they are
 * erased.
 */
#include "core/SettingsRefCountedConstString.h"

#include <memory>
#include <mutex>
#include <unordered_map>

#include "core/LogClient.h"
#include "core/SubSystemLogClient.h"

namespace vorn::core {
namespace {

// Texts shorter than 16 characters each get a map for their exact length; all longer ones share
// the last map.
constexpr size_t kShortPools = 16;
constexpr uint32_t kCollectAbove = 4096;
constexpr uint32_t kDeadPercent = 11;

using Pool = std::unordered_map<std::wstring, uint32_t>;
using Entry = Pool::value_type;

struct ValuePool {
    std::mutex mutex;
    Pool pools[kShortPools + 1];
    uint32_t total = 0;
    uint32_t live = 0;

    ValuePool() { pools[kShortPools].rehash(100); }

    Pool& PoolFor(size_t length) { return pools[length < kShortPools ? length : kShortPools]; }

    // The weight is the length + 1, so even the empty text weighs 1.
    static uint32_t Weight(const Entry& e) { return static_cast<uint32_t>(e.first.size() + 1); }

    Entry* Intern(const std::wstring& text)
    {
        std::lock_guard<std::mutex> lock(mutex);
        // A new entry starts at count 0 and adds its weight to total; AddRefLocked then raises it
        // to 1 and counts it live.
        auto [it, inserted] = PoolFor(text.size()).emplace(text, 0);
        if (inserted) total += Weight(*it);
        AddRefLocked(*it);
        return &*it;
    }

    void AddRefLocked(Entry& e)
    {
        // Only the step from 0 to 1 adds to live, so live counts each referenced entry once
        // however many handles share it.
        if (e.second++ == 0) live += Weight(e);
    }

    void AddRef(Entry& e)
    {
        std::lock_guard<std::mutex> lock(mutex);
        AddRefLocked(e);
    }

    void Release(Entry& e)
    {
        uint32_t before = 0, after = 0;
        {
            std::lock_guard<std::mutex> lock(mutex);
            if (--e.second == 0) live -= Weight(e);
            // Example: total 5000 and live 4400 give 600 * 100 / 5000 = 12, not below 11, so the
            // sweep runs; live 4500 gives 10 and returns.
            if (total <= kCollectAbove || (total - live) * 100 / total < kDeadPercent) return;
            before = total;
            for (Pool& pool : pools) {
                for (auto it = pool.begin(); it != pool.end();) {
                    if (it->second == 0) {
                        total -= Weight(*it);
                        it = pool.erase(it);
                    } else {
                        ++it;
                    }
                }
            }
            after = total;
        }
        // Logged outside the lock: a log hand-over may wait for the service.
        GetCoreLog().LogFormat(CLogClient::Trace, L"CSettingsRefCountedConstString strings gc start. bytes: %u",
                               before);
        GetCoreLog().LogFormat(CLogClient::Trace, L"CSettingsRefCountedConstString strings gc end. bytes: %u", after);
    }
};

// Never destroyed: settings groups held by other statics release values at exit.
ValuePool& ThePool()
{
    static ValuePool* pool = new ValuePool;
    return *pool;
}

Entry* AsEntry(void* p)
{
    return static_cast<Entry*>(p);
}

}  // namespace

CSettingsRefCountedConstString::CSettingsRefCountedConstString() : m_Entry(ThePool().Intern(std::wstring())) {}

CSettingsRefCountedConstString::CSettingsRefCountedConstString(const std::wstring& text)
    : m_Entry(ThePool().Intern(text))
{
}

CSettingsRefCountedConstString::CSettingsRefCountedConstString(const CSettingsRefCountedConstString& other)
    : m_Entry(other.m_Entry)
{
    ThePool().AddRef(*AsEntry(m_Entry));
}

CSettingsRefCountedConstString& CSettingsRefCountedConstString::operator=(const CSettingsRefCountedConstString& other)
{
    // Assigning a handle that already shares the entry changes no count, so both lock round trips
    // are skipped.
    if (m_Entry != other.m_Entry) {
        ThePool().AddRef(*AsEntry(other.m_Entry));
        void* old = m_Entry;
        m_Entry = other.m_Entry;
        ThePool().Release(*AsEntry(old));
    }
    return *this;
}

CSettingsRefCountedConstString::~CSettingsRefCountedConstString()
{
    ThePool().Release(*AsEntry(m_Entry));
}

const std::wstring& CSettingsRefCountedConstString::Get() const
{
    return AsEntry(m_Entry)->first;
}

CSettingsRefCountedConstString::PoolStats CSettingsRefCountedConstString::GetPoolStats()
{
    ValuePool& pool = ThePool();
    // All three figures are read under one lock, so they describe the same moment.
    std::lock_guard<std::mutex> lock(pool.mutex);
    PoolStats stats;
    stats.total = pool.total;
    stats.live = pool.live;
    for (const Pool& p : pool.pools) stats.entries += static_cast<uint32_t>(p.size());
    return stats;
}

}  // namespace vorn::core
