#include <gtest/gtest.h>

#include <sys/stat.h>
#include <filesystem>

#include "platform/system/Path.h"
#include "platform/system/Text.h"
#include "tests/core/app/AppTestSupport.h"
#include "tests/support/FifoWatchdog.h"

using namespace vorn;
using test::AppFixture;
using test::GameXml;
using test::TestApp;

TEST(Application, CompanyOrProductThatIsNoPlainNameGivesNoDataFolder)
{
    struct Case {
        std::string settings;
        std::wstring named;
    } cases[] = {
        {"company=\"..\" product=\"Prod\"", L".."},     {"company=\"Comp\" product=\"..\"", L".."},
        {"company=\"Comp\" product=\".\"", L"."},       {"company=\"../../escape\" product=\"Prod\"", L"../../escape"},
        {"company=\"Comp\" product=\"a/b\"", L"a/b"},   {"company=\"Comp\\..\" product=\"Prod\"", L"Comp\\.."},
        {"company=\"/abs\" product=\"Prod\"", L"/abs"},
    };
    for (const Case& c : cases) {
        AppFixture fixture(GameXml(c.settings));
        // A data home two folders down a folder of its own, so that nothing
        // made by a name that escapes it lands outside the test's folders.
        test::TempFolder root;
        const std::string dataHome = root.Path() + "/a/b";
        ASSERT_TRUE(platform::MakeFolders(dataHome));
        setenv("XDG_DATA_HOME", dataHome.c_str(), 1);
        TestApp app;
        ASSERT_TRUE(app.Init()) << c.settings;
        EXPECT_TRUE(app.GetAppDataFolder().empty()) << c.settings;
        size_t entries = 0;
        for (auto it = std::filesystem::recursive_directory_iterator(root.Path());
             it != std::filesystem::recursive_directory_iterator(); ++it)
            ++entries;
        EXPECT_EQ(entries, 2u) << c.settings;  // "a" and "a/b" only
        EXPECT_TRUE(fixture.Logged(L"core/20: no data folder: the company or product \"" + c.named +
                                   L"\" in game.xml is not a plain name"))
            << c.settings;
    }
}

TEST(Application, PlainCompanyAndProductNamesMakeTheDataFolder)
{
    for (const char* settings : {"company=\"My Co.\" product=\"Game..2\"", "company=\"\" product=\"Prod\""}) {
        AppFixture fixture(GameXml(settings));
        TestApp app;
        ASSERT_TRUE(app.Init()) << settings;
        EXPECT_FALSE(app.GetAppDataFolder().empty()) << settings;
        EXPECT_TRUE(platform::IsDirectory(platform::NativePath(app.GetAppDataFolder()))) << settings;
    }
}

TEST(Application, TheLogCarriesTheProductOfGameXml)
{
    AppFixture fixture(GameXml("company=\"Comp\" product=\"Vorn Demo\""));
    TestApp app;
    ASSERT_TRUE(app.Init());
    EXPECT_EQ(core::CLogClient::Instance().GetProjectName(), L"Vorn Demo");
}

TEST(Application, DataFolderPathTooLongGivesNoDataFolder)
{
    const std::string product(300, 'p');
    AppFixture fixture(GameXml("company=\"" + std::string(300, 'c') + "\" product=\"" + product + "\""));
    TestApp app;
    ASSERT_TRUE(app.Init());
    EXPECT_TRUE(app.GetAppDataFolder().empty());
    EXPECT_FALSE(platform::PathExists(product));  // nothing relative to the game folder either
    EXPECT_TRUE(fixture.Logged(L"core/20: no data folder: its path is too long"));
}

TEST(Application, GameXmlThatIsNoRegularFileIsNotWaitedFor)
{
    AppFixture fixture("");
    const std::string fifo = fixture.Game().File("game.xml");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const test::FifoWatchdog watchdog(fifo);
    TestApp app;
    EXPECT_TRUE(app.Init());  // as without game.xml
    EXPECT_TRUE(app.GetProduct().empty());
    EXPECT_FALSE(watchdog.Fired());
}
