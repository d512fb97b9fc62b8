/*
 * Checks the narrow and wide conversion helpers, the UTF-8 validation helpers and CStringId
 * interning backed by StringIdPool. Conversions are round-tripped through UTF-8 and the system
 * code page, and ill-formed input is shown to give an empty result or U+FFFD replacements. The
 * temporary buffers returned by ToWideTemp are checked for the order in which they are reused. The
 * CStringId tests show that equal texts share one pooled string, so equality compares identity
 * while map order follows the text.
 */
#include <gtest/gtest.h>

#include <map>
#include <thread>
#include <vector>

#include "core/StringConversion.h"
#include "core/StringId.h"
#include "core/StringIdPool.h"

using namespace vorn::misc;

TEST(StringConversion, RoundTripsAndFailures)
{
    // 0x1F600 lies above U+FFFF, so the round trips also cover a character outside the basic plane
    // held in a wchar_t.
    const std::wstring text = L"\u0416 x " + std::wstring(1, wchar_t(0x1F600));
    EXPECT_EQ(FromUtf8(ToNarrowUtf8(text)), text);
    EXPECT_EQ(ToWide(ToNarrow(text, kSystemCodePage), kSystemCodePage), text);
    EXPECT_EQ(ToUtf8("\xC6", 1251), "\xD0\x96");
    EXPECT_EQ(ToNarrowString(L""), "");
    std::string target = "old";
    AssignNarrow(target, L"new");
    EXPECT_EQ(target, "new");
    // A failure right after a success still gives an empty text.
    EXPECT_EQ(FromUtf8("ok"), L"ok");
    EXPECT_EQ(FromUtf8("\xC3"), L"");
    // An unpaired surrogate unit cannot be narrowed, so ToNarrow returns an empty string.
    EXPECT_EQ(ToNarrow(std::wstring(1, wchar_t(0xDFFF)), kSystemCodePage), "");
}

TEST(StringConversion, IllFormedUtf8BecomesReplacementCharacters)
{
    const std::wstring r(1, L'\uFFFD');
    struct Case {
        std::string bytes;
        std::wstring text;
        size_t firstLength;  // Utf8SequenceLength at the first byte
    } cases[] = {
        {"a", L"a", 1},
        {"\xC3\xA9", L"\u00e9", 2},
        {"\xF4\x8F\xBF\xBF", std::wstring(1, wchar_t(0x10FFFF)), 4},
        {"\xC3", r, 0},  // cut at the end
        {"\xC3x", r + L"x", 0},
        {"\xE6\x97x", r + L"x", 0},  // one replacement for the cut sequence
        {"\x80\xBF", r + r, 0},      // lone continuation bytes
        {"\xC0\xAF", r + r, 0},      // overlong
        {"\xE0\x80\x80", r + r + r, 0},
        {"\xED\xA0\x80", r + r + r, 0},          // a surrogate
        {"\xF4\x90\x80\x80", r + r + r + r, 0},  // above U+10FFFF
        {"\xF5\xFF", r + r, 0},
    };
    // A cut but otherwise valid sequence gives one U+FFFD, while overlong forms, surrogates and
    // values above U+10FFFF give one per byte; Utf8SequenceLength returns 0 for any ill-formed
    // start.
    for (const Case& c : cases) {
        EXPECT_EQ(FromUtf8Replacing(c.bytes), c.text) << c.bytes;
        EXPECT_EQ(Utf8SequenceLength(c.bytes.data(), c.bytes.data() + c.bytes.size()), c.firstLength) << c.bytes;
    }
    const std::string cut = "\xE6\x97\xA5";
    EXPECT_EQ(Utf8SequenceLength(cut.data(), cut.data() + 2), 0u);  // the end given comes first
}

// The first byte that starts no well-formed sequence is found wherever it
// stands in ASCII text: in a run of eight bytes, across the end of one, or last.
TEST(StringConversion, TheFirstByteThatIsNotUtf8IsFoundAtEveryPlace)
{
    const struct {
        std::string bytes;
        bool wellFormed;
    } cases[] = {
        {"\xC3\xA9", true}, {"\xF0\x9F\x98\x80", true}, {"\xC3", false},         {"\xE6\x97x", false},
        {"\x80", false},    {"\xC0\xAF", false},        {"\xED\xA0\x80", false}, {"\xFF\xFE\xC3\x28", false},
    };
    for (const auto& c : cases) {
        // Offsets 0 to 17 put the bytes at every position within two eight-byte runs and at the
        // start of a third, and 0, 1 or 9 trailing bytes vary what follows them.
        for (size_t at = 0; at <= 17; ++at) {
            for (const size_t after : {size_t(0), size_t(1), size_t(9)}) {
                const std::string text = std::string(at, 'a') + c.bytes + std::string(after, 'b');
                const char* found = FirstNotUtf8(text.data(), text.size());
                const size_t expected = c.wellFormed ? text.size() : at;
                // A null return means every byte is well formed, which is counted as finding the
                // end of the text.
                EXPECT_EQ(found ? size_t(found - text.data()) : text.size(), expected) << at << " " << after;
            }
        }
    }
    EXPECT_EQ(FirstNotUtf8("", 0), nullptr);
}

TEST(StringConversion, LongTextsAreConvertedWhole)
{
    // 200000 two-byte characters and a 40000-byte narrow text check that the result is not cut to
    // a fixed buffer size.
    const std::wstring longText(200000, L'\u00e9');
    EXPECT_EQ(FromUtf8(ToNarrowUtf8(longText)), longText);
    const std::string longNarrow(40000, 'q');
    EXPECT_EQ(std::wstring(ToWideTemp(longNarrow.c_str())).size(), longNarrow.size());
}

TEST(StringConversion, TempBuffersRotateOverEight)
{
    const wchar_t* first = ToWideTemp("first");
    std::vector<const wchar_t*> others;
    // ToWideTemp rotates over eight buffers, so a result stays intact for seven more calls and the
    // eighth call reuses the first buffer's address.
    for (int i = 0; i < 7; ++i) others.push_back(ToWideTemp(std::to_string(i).c_str()));
    EXPECT_STREQ(first, L"first");  // seven calls later it is intact
    const wchar_t* eighth = ToWideTemp("eighth");
    EXPECT_EQ(eighth, first);
    EXPECT_STREQ(ToNarrowTemp(L"n\u00e9"), "n\xC3\xA9");
}

TEST(StringId, EqualityIsIdentityAndOrderIsTextual)
{
    const std::wstring text = L"Resources";
    EXPECT_EQ(CStringId(text), CStringId(L"Resources"));
    // Equal texts give the same pooled std::wstring object, which is what lets equality compare
    // identity.
    EXPECT_EQ(&CStringId(text).GetString(), &CStringId(L"Resources").GetString());
    EXPECT_NE(CStringId(L"a"), CStringId(L"b"));
    EXPECT_EQ(CStringId(), CStringId(L""));
    EXPECT_EQ(CStringId(static_cast<const wchar_t*>(nullptr)), CStringId());

    std::map<CStringId, int> sorted;
    // The map orders by text code unit, so the empty text comes first and uppercase B sorts before
    // lowercase a.
    for (const wchar_t* t : {L"b", L"ab", L"a", L"B", L""}) sorted[CStringId(t)] = 0;
    std::vector<std::wstring> order;
    for (const auto& [id, unused] : sorted) order.push_back(id.GetString());
    EXPECT_EQ(order, (std::vector<std::wstring>{L"", L"B", L"a", L"ab", L"b"}));
}

TEST(StringId, TwoThreadsInterningAgree)
{
    std::vector<const std::wstring*> a(2000), b(2000);
    auto work = [](std::vector<const std::wstring*>& out) {
        for (size_t i = 0; i < out.size(); ++i) out[i] = &CStringId(L"thread-id-" + std::to_wstring(i)).GetString();
    };
    // Both threads intern the same 2000 texts; equal addresses show they received the same pool
    // entries, and Size is checked as at least 2000 because other ids may already be pooled.
    std::thread t1(work, std::ref(a)), t2(work, std::ref(b));
    t1.join();
    t2.join();
    EXPECT_EQ(a, b);
    EXPECT_GE(StringIdPool::Instance().Size(), 2000u);
}
