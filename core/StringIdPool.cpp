#include "core/StringIdPool.h"

StringIdPool& StringIdPool::Instance()
{
    // Never destroyed: identifiers may be read by destructors of other statics.
    static StringIdPool* pool = new StringIdPool;
    return *pool;
}

StringIdPool::StringIdPool() : m_Strings(100)
{
    m_Strings.max_load_factor(1.0f);
}

const std::wstring* StringIdPool::Intern(const std::wstring& text)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return &*m_Strings.insert(text).first;
}

size_t StringIdPool::Size() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Strings.size();
}
