#include <gtest/gtest.h>
#include <link.h>

#include <cstring>
#include <utility>

#include "platform/net/HttpTransfer.h"

namespace platform::net {
namespace {

// Whether a library whose file name starts with the prefix is loaded in this process.
bool IsLoaded(const char* prefix)
{
    bool found = false;
    std::pair<const char*, bool*> look(prefix, &found);
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* data) {
            const char* slash = info->dlpi_name ? std::strrchr(info->dlpi_name, '/') : nullptr;
            const char* name = slash ? slash + 1 : info->dlpi_name;
            auto* look = static_cast<std::pair<const char*, bool*>*>(data);
            if (name && std::strncmp(name, look->first, std::strlen(look->first)) == 0) *look->second = true;
            return 0;
        },
        &look);
    return found;
}

// Taken as the program starts, before any test asks for the library.
const bool g_LoadedAtStart = IsLoaded("libcurl.");

TEST(HttpTransfer, TheSystemLibraryIsLoadedWhenFirstAskedForNotWithTheProgram)
{
    EXPECT_FALSE(g_LoadedAtStart);
    EXPECT_TRUE(IsHttpLibraryPresent());
    EXPECT_TRUE(IsLoaded("libcurl."));
}

}  // namespace
}  // namespace platform::net
