#pragma once
#include <cstdint>
#include <string>

namespace vorn::core {

// A handle to a pooled, reference-counted attribute value. The same short
// texts recur thousands of times across the property files, so equal texts
// share one pool entry; dead entries are collected once the pool holds more
// than 4096 characters of which at least 11 percent are dead. The pool is
// locked: the loader thread reads and copies values too.
class CSettingsRefCountedConstString {
public:
    CSettingsRefCountedConstString();
    explicit CSettingsRefCountedConstString(const std::wstring& text);
    CSettingsRefCountedConstString(const CSettingsRefCountedConstString& other);
    CSettingsRefCountedConstString& operator=(const CSettingsRefCountedConstString& other);
    ~CSettingsRefCountedConstString();

    const std::wstring& Get() const;

    struct PoolStats {
        uint32_t total = 0;  // characters of all entries, each counting its length + 1
        uint32_t live = 0;   // characters of the entries still referenced
        uint32_t entries = 0;
    };
    static PoolStats GetPoolStats();

private:
    void* m_Entry;
};

}  // namespace vorn::core
