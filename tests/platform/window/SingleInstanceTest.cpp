/*
 * Checks that SingleInstance lets one process per product hold a lock and a notify socket in the
 * runtime folder, and that a second process finds the lock and makes the first one's window
 * receive the registered notify message. SetUp runs the window fixture first and then points
 * XDG_RUNTIME_DIR at a fresh temporary folder. TearDown restores the variable before the fixture's
 * own teardown. Helper processes are spawned with this environment, so they look in the same
 * folder. The last two tests exercise ReducedProduct, which turns a product name into the stem of
 * the lock and socket file names.
 */
#include <spawn.h>
#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "platform/system/DatagramSocket.h"
#include "platform/window/MessageQueue.h"
#include "platform/window/SingleInstance.h"
#include "tests/platform/window/WindowFixture.h"
#include "tests/support/TempFolder.h"

// Passed to posix_spawn so the helper inherits this process's environment, including the
// XDG_RUNTIME_DIR set in SetUp.
extern char** environ;

using namespace platform;
using vorn::test::Received;

namespace {

// Every test gets a runtime folder of its own, so parallel tests never meet.
class SingleInstanceTest : public vorn::test::WindowFixture {
protected:
    void SetUp() override
    {
        WindowFixture::SetUp();
        // Whether the variable was set is kept apart from its value, so TearDown can unset it
        // again rather than leave it set to an empty string.
        const char* previous = std::getenv("XDG_RUNTIME_DIR");
        m_HadPrevious = previous != nullptr;
        if (previous) m_Previous = previous;
        setenv("XDG_RUNTIME_DIR", m_Runtime.Path().c_str(), 1);
    }

    void TearDown() override
    {
        if (m_HadPrevious) {
            setenv("XDG_RUNTIME_DIR", m_Previous.c_str(), 1);
        } else {
            unsetenv("XDG_RUNTIME_DIR");
        }
        WindowFixture::TearDown();
    }

    // Runs the helper program as another instance; its exit code.
    static int RunOtherInstance(const std::string& product)
    {
        char* const argv[] = {const_cast<char*>(VORN_INSTANCE_HELPER), const_cast<char*>(product.c_str()), nullptr};
        pid_t pid = 0;
        // A failed spawn returns -1, which cannot be confused with the helper's own exit codes 0
        // and 1.
        if (posix_spawn(&pid, VORN_INSTANCE_HELPER, nullptr, nullptr, argv, environ) != 0) return -1;
        int status = 0;
        // A helper ended by a signal also gives -1.
        if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
        return WEXITSTATUS(status);
    }

    vorn::test::TempFolder m_Runtime;
    std::string m_Previous;
    bool m_HadPrevious = false;
};

TEST_F(SingleInstanceTest, SecondProcessFindsTheLockAndNotifiesTheFirst)
{
    const HWND window = Create();
    SingleInstance instance;
    // The second name is the one the test registers below, so the message the first instance
    // receives can be matched.
    ASSERT_TRUE(instance.Acquire(L"Hidden Things 2", L"Hidden Things 2Notify"));
    EXPECT_TRUE(instance.IsHeld());

    // The helper exits with 1 when it finds the lock taken, and the notification below shows that
    // it reached the holder.
    EXPECT_EQ(RunOtherInstance("Hidden Things 2"), 1);
    const UINT notify = RegisterWindowMessage(L"Hidden Things 2Notify");
    // Take pumps the queue before collecting, so the notification reaches the window procedure
    // here. Exactly one message is expected, with zero wParam and lParam.
    const std::vector<Received> received = Take(notify);
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].hwnd, window);
    EXPECT_EQ(received[0].wParam, 0u);
    EXPECT_EQ(received[0].lParam, 0);

    // Another product is another lock.
    EXPECT_EQ(RunOtherInstance("Other Game"), 0);
    // Once the lock is released, the helper takes the lock itself and exits 0, and no notification
    // follows.
    instance.Release();
    EXPECT_FALSE(instance.IsHeld());
    EXPECT_EQ(RunOtherInstance("Hidden Things 2"), 0);
    EXPECT_TRUE(Take(notify).empty());
}

TEST_F(SingleInstanceTest, LockLivesBesideItsSocketInTheRuntimeFolder)
{
    SingleInstance first;
    ASSERT_TRUE(first.Acquire(L"My Game: Deluxe!", L"My Game: Deluxe!Notify"));
    // The lock file is "vorn-" plus the reduced product plus ".lock". "My Game: Deluxe!" reduces
    // to "MyGameDeluxe".
    EXPECT_TRUE(std::ifstream(m_Runtime.File("vorn-MyGameDeluxe.lock")).good());
    SingleInstance second;
    // The lock is held per object, not per process: a second object in the same process is
    // refused.
    EXPECT_FALSE(second.Acquire(L"My Game: Deluxe!", L"My Game: Deluxe!Notify"));
    EXPECT_FALSE(second.IsHeld());
}

TEST_F(SingleInstanceTest, OnlyTheNotifyNameFromOurUserCounts)
{
    Create();
    SingleInstance instance;
    ASSERT_TRUE(instance.Acquire(L"Game", L"GameNotify"));
    // The notify socket sits beside the lock, with the ".notify" suffix.
    const std::string socket = m_Runtime.File("vorn-Game.notify");
    // The datagram carries a message name without its terminator (13 bytes). A name other than the
    // registered one produces no message at all.
    ASSERT_TRUE(SendDatagram(socket, "SomethingElse", 13));
    EXPECT_TRUE(Take().empty());
    ASSERT_TRUE(SendDatagram(socket, "GameNotify", 10));
    EXPECT_EQ(Take(RegisterWindowMessage(L"GameNotify")).size(), 1u);
}

TEST_F(SingleInstanceTest, EmptyProductTakesNoLock)
{
    SingleInstance instance;
    // An empty product makes Acquire succeed while holding nothing, so a helper with the same
    // empty product also gets in and exits 0.
    EXPECT_TRUE(instance.Acquire(L"", L"Notify"));
    EXPECT_FALSE(instance.IsHeld());
    EXPECT_EQ(RunOtherInstance(""), 0);
}

TEST_F(SingleInstanceTest, ProductWithoutNameCharactersStillTakesALock)
{
    struct Case {
        std::wstring product;
        std::string utf8;
    } cases[] = {
        {L"***", "***"},
        {L"\u0418\u0433\u0440\u0430", "\xD0\x98\xD0\xB3\xD1\x80\xD0\xB0"},
        {L"\u904A\u6232", "\xE9\x81\x8A\xE6\x88\xB2"},
    };
    for (const Case& c : cases) {
        SingleInstance instance;
        // The helper is given the UTF-8 form, which must reduce to the same name for it to meet
        // this lock.
        EXPECT_TRUE(instance.Acquire(c.product, c.product + L"Notify"));
        EXPECT_TRUE(instance.IsHeld());
        EXPECT_EQ(RunOtherInstance(c.utf8), 1) << c.utf8;
    }
}

TEST(SingleInstance, ProductIsReducedToNameCharacters)
{
    EXPECT_EQ(SingleInstance::ReducedProduct(L"My Game: Deluxe!"), "MyGameDeluxe");
    EXPECT_EQ(SingleInstance::ReducedProduct(L"a-b_c.d/../e"), "a-b_cde");
    // Characters outside the kept set are dropped when some name characters remain.
    EXPECT_EQ(SingleInstance::ReducedProduct(L"Caf\u00e9"), "Caf");
    // Names are cut to 64 characters.
    EXPECT_EQ(SingleInstance::ReducedProduct(std::wstring(100, L'x')), std::string(64, 'x'));
    EXPECT_EQ(SingleInstance::ReducedProduct(L""), "");
}

TEST(SingleInstance, ProductOfOtherCharactersIsNamedByItsHash)
{
    const std::string a = SingleInstance::ReducedProduct(L"\u0418\u0433\u0440\u0430");
    const std::string b = SingleInstance::ReducedProduct(L"\u0418\u0433\u0440\u044B");
    const std::string c = SingleInstance::ReducedProduct(L"***");
    for (const std::string* name : {&a, &b, &c}) {
        // A product with no name characters becomes 17 characters drawn only from underscore and
        // lowercase hex digits.
        EXPECT_EQ(name->size(), 17u);
        EXPECT_EQ(name->find_first_not_of("_0123456789abcdef"), std::string::npos) << *name;
    }
    EXPECT_NE(a, b);
    EXPECT_NE(a, c);
    // The hashed name is stable across calls, which lets two processes agree on it.
    EXPECT_EQ(a, SingleInstance::ReducedProduct(L"\u0418\u0433\u0440\u0430"));
}

}  // namespace
