/*
 * Tests that, with a hook set, OpenUrl passes each accepted address to it as UTF-8 and returns
 * true. Refused addresses never reach the hook and give false, and IsOpenableUrl agrees case by
 * case.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/window/OpenUrl.h"

namespace platform {
namespace {

struct LinkCase {
    const wchar_t* url;
    bool opened;
};

TEST(OpenUrl, OnlyWebAndMailAddressesReachTheHook)
{
    std::vector<std::string> opened;
    SetOpenUrlHook([&](const std::string& url) { opened.push_back(url); });
    const LinkCase cases[] = {
        {L"http://example.org/", true},
        {L"HTTPS://example.org/a?b=c", true},
        {L"mailto:someone@example.org", true},
        {L"file:///etc/passwd", false},
        {L"/usr/bin/xterm", false},
        {L"xterm", false},
        {L"http://", false},
        {L"", false},
        {L"http://a b", false},
        {L"https://a\nrm -rf /", false},
        {L"javascript:alert(1)", false},
        {L" http://example.org", false},
    };
    std::vector<std::string> expected;
    for (const LinkCase& link : cases) {
        // Failures are labelled with the length of the URL under test.
        SCOPED_TRACE(std::wstring(link.url).size());
        EXPECT_EQ(OpenUrl(link.url), link.opened);
        EXPECT_EQ(IsOpenableUrl(link.url), link.opened);
    }
    // The hook captures the local vector by reference, so it is cleared before the vector goes out
    // of scope.
    SetOpenUrlHook(nullptr);
    // The hook saw only the accepted addresses, in order, with the scheme's case kept.
    EXPECT_EQ(opened, (std::vector<std::string>{"http://example.org/", "HTTPS://example.org/a?b=c",
                                                "mailto:someone@example.org"}));
}

}  // namespace
}  // namespace platform
