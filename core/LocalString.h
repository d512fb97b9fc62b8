#pragma once
#include <string>

namespace vorn::misc {

// A text holding string-table references ("$12") together with its expansion,
// which is made again whenever the process-wide table loads its file.
class CLocalString {
public:
    CLocalString();
    CLocalString(const CLocalString& other);
    explicit CLocalString(const std::wstring& text);
    ~CLocalString();

    CLocalString& operator=(const CLocalString& other);
    CLocalString& operator=(const std::wstring& text);

    // Expands the source text again.
    void Update();
    const wchar_t* c_str() const { return m_Text.c_str(); }

private:
    std::wstring m_Source;
    std::wstring m_Text;
};

}  // namespace vorn::misc
