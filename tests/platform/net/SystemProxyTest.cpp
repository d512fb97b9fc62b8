#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/net/SystemProxy.h"

namespace platform::net {
namespace {

TEST(SystemProxy, CredentialsOfAnyCharactersAreSplitOffTheAddress)
{
    struct Case {
        const char* written;
        const char* address;
        const char* user;
        const char* password;
    };
    const Case cases[] = {
        {"http://user:secret@proxy:3128", "http://proxy:3128", "user", "secret"},
        {"user:p@ss@proxy:3128/", "proxy:3128/", "user", "p@ss"},
        {"http://user:pa/ss@proxy:3128", "http://proxy:3128", "user", "pa/ss"},
        {"http://user:pa?ss@proxy:3128", "http://proxy:3128", "user", "pa?ss"},
        {"http://us#er:pa#ss@proxy:3128", "http://proxy:3128", "us#er", "pa#ss"},
        {"http://user:a:b/c@d@proxy", "http://proxy", "user", "a:b/c@d"},
        {"http://us%40er:p%2fss%3%zz%@proxy", "http://proxy", "us@er", "p/ss%3%zz%"},
        {"http://proxy:3128/a@b", "http://b", "proxy", "3128/a"},
        {"proxy:3128", "proxy:3128", "", ""},
        {"socks5://only-user@proxy", "socks5://proxy", "only-user", ""},
    };
    for (const Case& c : cases) {
        std::string address, user, password;
        SplitProxyAddress(c.written, address, user, password);
        EXPECT_EQ(c.address, address) << c.written;
        EXPECT_EQ(c.user, user) << c.written;
        EXPECT_EQ(c.password, password) << c.written;
    }
}

TEST(SystemProxy, TheSchemesVariableComesFirstAndHttpsFallsBackOnHttp)
{
    const char* const names[] = {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY", "no_proxy", "NO_PROXY"};
    std::string saved[6];
    bool had[6];
    for (int i = 0; i < 6; ++i) {
        const char* value = std::getenv(names[i]);
        had[i] = value != nullptr;
        if (value) saved[i] = value;
        unsetenv(names[i]);
    }
    SystemProxy proxy;
    EXPECT_FALSE(GetSystemProxy(false, proxy));
    EXPECT_FALSE(GetSystemProxy(true, proxy));
    setenv("HTTP_PROXY", "http://upper:1", 1);
    setenv("NO_PROXY", "localhost", 1);
    ASSERT_TRUE(GetSystemProxy(true, proxy));
    EXPECT_EQ("http://upper:1", proxy.address);
    EXPECT_EQ("localhost", proxy.bypass);
    setenv("http_proxy", "http://u:pw@lower:2", 1);
    ASSERT_TRUE(GetSystemProxy(false, proxy));
    EXPECT_EQ("http://lower:2", proxy.address);
    EXPECT_EQ("u", proxy.user);
    EXPECT_EQ("pw", proxy.password);
    setenv("https_proxy", "http://secure:3", 1);
    ASSERT_TRUE(GetSystemProxy(true, proxy));
    EXPECT_EQ("http://secure:3", proxy.address);
    ASSERT_TRUE(GetSystemProxy(false, proxy));
    EXPECT_EQ("http://lower:2", proxy.address);
    for (int i = 0; i < 6; ++i) {
        if (had[i]) setenv(names[i], saved[i].c_str(), 1);
        else unsetenv(names[i]);
    }
}

}  // namespace
}  // namespace platform::net
