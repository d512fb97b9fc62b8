#include "core/StringConversion.h"

#include <array>

#include "platform/Text.h"

namespace vorn::misc {
namespace {

constexpr size_t kTempBuffers = 8;

template <class S>
struct TempRing {
    std::array<S, kTempBuffers> buffers;
    size_t next = 0;
    // Fills the next buffer in place, so a slot keeps its storage while the
    // texts it receives fit.
    const typename S::value_type* Fill(const S& text)
    {
        S& slot = buffers[next];
        next = (next + 1) % kTempBuffers;
        slot.assign(text);
        return slot.c_str();
    }
};

}  // namespace

std::string ToNarrow(const std::wstring& text, unsigned codePage) { return platform::WideToMultiByte(text, codePage); }

std::wstring ToWide(const std::string& text, unsigned codePage) { return platform::MultiByteToWide(text, codePage); }

std::string ToUtf8(const std::string& text, unsigned codePage)
{
    return platform::WideToUtf8(platform::MultiByteToWide(text, codePage));
}

std::string ToNarrowUtf8(const std::wstring& text) { return platform::WideToUtf8(text); }

std::wstring FromUtf8(const std::string& text) { return platform::Utf8ToWide(text); }

std::string ToNarrowString(const std::wstring& text) { return ToNarrow(text, kSystemCodePage); }

void AssignNarrow(std::string& target, const std::wstring& text) { target = ToNarrow(text, kSystemCodePage); }

std::string AssignNarrow(const std::wstring& text) { return ToNarrow(text, kSystemCodePage); }

const wchar_t* ToWideTemp(const char* text)
{
    thread_local TempRing<std::wstring> ring;
    return ring.Fill(text ? ToWide(text, kSystemCodePage) : std::wstring());
}

const char* ToNarrowTemp(const wchar_t* text)
{
    thread_local TempRing<std::string> ring;
    return ring.Fill(text ? ToNarrow(text, kSystemCodePage) : std::string());
}

}  // namespace vorn::misc
