#include <csignal>

#include "platform/window/Signals.h"
#include "tests/platform/window/WindowFixture.h"

using namespace platform;
using vorn::test::Received;

namespace {

class CloseSignals : public vorn::test::WindowFixture {
protected:
    void TearDown() override
    {
        RestoreCloseSignals();
        WindowFixture::TearDown();
    }
};

TEST_F(CloseSignals, FirstSignalClosesAndLaterOnesEndTheSession)
{
    const HWND first = Create();
    const HWND second = Create();
    ASSERT_TRUE(InstallCloseSignals());
    ASSERT_TRUE(InstallCloseSignals());

    ASSERT_EQ(raise(SIGTERM), 0);
    std::vector<Received> received = Take();
    ASSERT_EQ(received.size(), 2u);
    EXPECT_EQ(received[0].hwnd, first);
    EXPECT_EQ(received[0].message, WM_CLOSE);
    EXPECT_EQ(received[1].hwnd, second);
    EXPECT_EQ(received[1].message, WM_CLOSE);

    ASSERT_EQ(raise(SIGINT), 0);
    received = Take();
    ASSERT_EQ(received.size(), 2u);
    EXPECT_EQ(received[0].message, WM_ENDSESSION);
    EXPECT_EQ(received[0].wParam, 1u);

    ASSERT_EQ(raise(SIGTERM), 0);
    received = Take();
    ASSERT_EQ(received.size(), 2u);
    EXPECT_EQ(received[1].message, WM_ENDSESSION);
}

TEST_F(CloseSignals, RestoringPutsBackThePreviousHandlers)
{
    struct sigaction before {};
    sigaction(SIGTERM, nullptr, &before);
    ASSERT_TRUE(InstallCloseSignals());
    struct sigaction during {};
    sigaction(SIGINT, nullptr, &during);
    EXPECT_NE(during.sa_handler, SIG_DFL);
    RestoreCloseSignals();
    struct sigaction after {};
    sigaction(SIGTERM, nullptr, &after);
    EXPECT_EQ(after.sa_handler, before.sa_handler);

    // A new installation counts from the start again.
    const HWND window = Create();
    ASSERT_TRUE(InstallCloseSignals());
    ASSERT_EQ(raise(SIGINT), 0);
    const std::vector<Received> received = Take();
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].hwnd, window);
    EXPECT_EQ(received[0].message, WM_CLOSE);
}

}  // namespace
