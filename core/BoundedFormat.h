#pragma once
// Formatting for reports whose arguments may be of any size (a script's error
// text, a name a script gave): every text argument is cut before it is
// formatted, and so is the result, so that a report's work is bounded by the
// text it keeps. The kept text is the same as the whole text cut to the limit.
#include <cstddef>
#include <string>
#include <string_view>

#include "platform/system/Format.h"

namespace vorn::misc {

// The text cut to at most that many bytes; a UTF-8 sequence the cut splits
// is left out whole.
std::string_view CutUtf8(std::string_view text, size_t bytes);

// The argument with its text cut to the characters a result of at most limit
// characters can take from it (a narrow text read into wide characters takes
// up to four bytes for each).
platform::FormatArg CutFormatArg(const platform::FormatArg& arg, size_t limit, bool wideResult);

template <class... A>
std::string FormatNarrowBounded(size_t limit, std::string_view format, const A&... args)
{
    const platform::FormatArg list[] = {CutFormatArg(platform::FormatArg(args), limit, false)...,
                                        platform::FormatArg(0)};
    return platform::FormatNarrowArgs(format, list, sizeof...(A), nullptr, limit);
}

template <class... A>
std::wstring FormatWideBounded(size_t limit, std::wstring_view format, const A&... args)
{
    const platform::FormatArg list[] = {CutFormatArg(platform::FormatArg(args), limit, true)...,
                                        platform::FormatArg(0)};
    return platform::FormatWideArgs(format, list, sizeof...(A), nullptr, limit);
}

}  // namespace vorn::misc
