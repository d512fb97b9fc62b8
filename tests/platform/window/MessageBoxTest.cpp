/*
 * Tests headless behaviour. A message box writes "title: text" to standard error as UTF-8, only
 * the first time a given text appears in the process, and answers as though dismissed. Separately,
 * IsOpenableUrl accepts only http, https and mailto addresses, and OpenUrl opens nothing.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/window/MessageBox.h"
#include "platform/window/OpenUrl.h"
#include "platform/window/Window.h"

using namespace platform;

namespace {

TEST(MessageBox, HeadlessPrintsOnceAndAnswersAsDismissed)
{
    // A message is shown once for the process: each round of a repeated run has its own.
    static int round = 0;
    // The round tag keeps each repeated run's texts distinct. Without it, later rounds would print
    // nothing and the captured output would not match.
    const std::string tag = std::to_string(round++);
    const std::wstring wideTag(tag.begin(), tag.end());
    testing::internal::CaptureStderr();
    EXPECT_EQ(MessageBox(nullptr, L"Disk \u00e9 on fire " + wideTag, L"Error!", MB_OK | MB_ICONERROR), IDOK);
    // The second identical call still answers IDOK but prints nothing.
    EXPECT_EQ(MessageBox(nullptr, L"Disk \u00e9 on fire " + wideTag, L"Error!", MB_OK | MB_ICONERROR), IDOK);
    // An empty title prints the text alone, with no "title: " prefix.
    EXPECT_EQ(MessageBox(nullptr, L"no title " + wideTag, L"", MB_OK), IDOK);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Error!: Disk \xC3\xA9 on fire " + tag + "\nno title " + tag + "\n");

    struct {
        UINT type;
        int answer;
    } const cases[] = {{MB_OKCANCEL, IDCANCEL}, {MB_YESNO, IDNO}, {MB_YESNOCANCEL | MB_ICONQUESTION, IDCANCEL}};
    int n = 0;
    for (const auto& c : cases) {
        testing::internal::CaptureStderr();
        EXPECT_EQ(MessageBox(nullptr, L"Question " + std::to_wstring(n++) + L" " + wideTag, L"Ask", c.type), c.answer);
        EXPECT_FALSE(testing::internal::GetCapturedStderr().empty());
    }
    ShutdownWindowSystem();
}

TEST(OpenUrl, OnlyWebAndMailAddressesAreOpened)
{
    // The scheme is matched without regard to case, as "HTTPS" shows.
    const wchar_t* const accepted[] = {L"http://example.org/", L"HTTPS://example.org/a?b=c",
                                       L"mailto:someone@example.org"};
    for (const wchar_t* url : accepted) EXPECT_TRUE(IsOpenableUrl(url)) << url;
    // Refused cases: an empty address, a scheme with nothing after it, other schemes, any text
    // before the scheme, and a space or line break anywhere in the address.
    const wchar_t* const refused[] = {L"",
                                      L"http://",
                                      L"file:///etc/passwd",
                                      L"javascript:alert(1)",
                                      L"ftp://example.org",
                                      L"-http://example.org",
                                      L"http://exa mple.org",
                                      L"https://example.org/\nrm",
                                      L"httpx://example.org",
                                      L"/usr/bin/xterm"};
    for (const wchar_t* url : refused) EXPECT_FALSE(IsOpenableUrl(url)) << url;
    // Headless nothing is opened.
    EXPECT_FALSE(OpenUrl(L"https://example.org/"));
    ShutdownWindowSystem();
}

}  // namespace
