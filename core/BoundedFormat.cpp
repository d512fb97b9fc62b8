/*
 * Cuts text arguments before bounded formatting: narrow ones to a byte count, keeping UTF-8
 * sequences whole when read into wide text, and wide ones to the character limit.
 */
#include "core/BoundedFormat.h"

namespace vorn::misc {
namespace {
constexpr size_t kMaxUtf8BytesPerCharacter = 4;
}

std::string_view CutUtf8(std::string_view text, size_t bytes)
{
    if (text.size() <= bytes) return text;
    text = text.substr(0, bytes);
    size_t lead = text.size();
    while (lead > 0 && text.size() - lead < 3 && (static_cast<unsigned char>(text[lead - 1]) & 0xC0) == 0x80) --lead;
    if (lead == 0) return text;
    const auto first = static_cast<unsigned char>(text[lead - 1]);
    const size_t length = first >= 0xF0 ? 4 : first >= 0xE0 ? 3 : first >= 0xC0 ? 2 : 1;
    return length > text.size() - (lead - 1) ? text.substr(0, lead - 1) : text;
}

platform::FormatArg CutFormatArg(const platform::FormatArg& arg, size_t limit, bool wideResult)
{
    if (arg.IsNull()) return arg;
    if (arg.GetKind() == platform::FormatArg::Kind::Narrow) {
        // The guard keeps limit times four from overflowing; a huge limit is used as it is.
        const size_t bytes = wideResult && limit < std::string_view::npos / kMaxUtf8BytesPerCharacter
                                 ? limit * kMaxUtf8BytesPerCharacter
                                 : limit;
        // A narrow text read into wide characters is cut where no sequence is split.
        return platform::FormatArg(wideResult ? CutUtf8(arg.Narrow(), bytes) : arg.Narrow().substr(0, bytes));
    }
    if (arg.GetKind() == platform::FormatArg::Kind::Wide) return platform::FormatArg(arg.Wide().substr(0, limit));
    return arg;
}

}  // namespace vorn::misc
