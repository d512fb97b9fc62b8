#pragma once
#include <mutex>
#include <string>
#include <unordered_set>

// The process-wide pool of interned wide strings behind CStringId. Entries are
// never removed, so a pooled string stays valid until the process ends. The
// loader thread interns too: the pool is locked.
class StringIdPool {
public:
    static StringIdPool& Instance();

    // The pooled copy of the text, inserted when new.
    const std::wstring* Intern(const std::wstring& text);
    size_t Size() const;

private:
    StringIdPool();

    mutable std::mutex m_Mutex;
    std::unordered_set<std::wstring> m_Strings;
};
