/*
 * Tests CImageCache, which makes a cache subfolder under a given base folder. Switching it on for
 * a game folder copies the files of that game's images and out_img_files trees into the cache,
 * keeping their modification times, and from then on GetPath redirects a path to its copy when one
 * exists. The tests cover how the folder is made, which paths are redirected and how they are
 * normalised, that unchanged files are not copied again, that a failed copy is logged while the
 * other files still get copied, and that a directory link looping back up the tree is handled.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "core/LogClient.h"
#include "graphics/ImageCache.h"
#include "platform/system/FileSystem.h"
#include "platform/system/Folders.h"
#include "platform/system/Path.h"
#include "platform/system/Text.h"
#include "tests/support/TempFolder.h"

using namespace vorn::misc::imagelib;
using vorn::test::TempFolder;

namespace {

std::wstring Wide(const std::string& s)
{
    return platform::Utf8ToWide(s);
}

platform::FileStamp Stamp(const std::string& path)
{
    // A failed stamp read is reported together with the path instead of passing silently.
    platform::FileStamp stamp;
    EXPECT_TRUE(platform::GetFileStamp(path, stamp)) << path;
    return stamp;
}

// The cache's copy of an absolute path.
std::string Copy(const CImageCache& cache, const std::string& path)
{
    // The cache folder ends in '/' and the path starts with one, so the leading slash is dropped.
    // A path of /g/images/a.png becomes the cache folder followed by g/images/a.png.
    return platform::WideToUtf8(cache.GetFolder()) + path.substr(1);
}

}  // namespace

TEST(ImageCache, FolderLivesUnderLocalApplicationData)
{
    TempFolder tmp;
    CImageCache cache(Wide(tmp.Path()));
    EXPECT_EQ(cache.GetFolder(), Wide(tmp.Path() + "/KELVORY_IMAGE_CACHE/"));
    EXPECT_TRUE(platform::IsDirectory(tmp.File("KELVORY_IMAGE_CACHE")));
    // A newly made cache is off until SwitchOn.
    EXPECT_FALSE(cache.IsOn());

    // Without a folder the cache never switches on.
    CImageCache none(L"");
    // An empty base leaves the cache without a folder, so SwitchOn has no effect and GetPath
    // returns its input unchanged.
    none.SwitchOn(Wide(tmp.Path()));
    EXPECT_FALSE(none.IsOn());
    EXPECT_EQ(none.GetPath(L"/game/images/a.png"), L"/game/images/a.png");
}

TEST(ImageCache, OnlyFilesOfTheMirroredFoldersWithACopyAreRedirected)
{
    TempFolder tmp;
    TempFolder game;
    game.Write("images/a.png", "a");
    game.Write("images/sub/b.jpg", "b");
    game.Write("out_img_files/c.png", "c");
    game.Write("fonts/glyphs.png", "g");
    const std::string root = game.Path();
    CImageCache cache(Wide(tmp.Path()));
    const std::wstring folder = cache.GetFolder();
    // Before SwitchOn, paths pass through as given.
    EXPECT_EQ(cache.GetPath(Wide(root + "/images/a.png")), Wide(root + "/images/a.png"));
    cache.SwitchOn(Wide(root));
    ASSERT_TRUE(cache.IsOn());
    // Written after the mirror was made: no copy of it yet.
    game.Write("images/later.png", "l");
    const std::string old = platform::CurrentFolder();
    // The relative cases resolve against the current folder, so it is set to the game folder and
    // restored after the loop.
    ASSERT_TRUE(platform::SetCurrentFolder(root));
    // The game folder's absolute path without its leading slash, placed under the cache folder.
    const std::wstring cached = folder + Wide(root.substr(1));
    struct Case {
        std::wstring path, expected;
    } const cases[] = {
        {Wide(root + "/images/a.png"), cached + L"/images/a.png"},
        {Wide(root + "\\images\\sub\\b.jpg"), cached + L"/images/sub/b.jpg"},
        {Wide(root + "/images/../images/./a.png"), cached + L"/images/a.png"},
        {L"images\\a.png", cached + L"/images/a.png"},
        {L"out_img_files/c.png", cached + L"/out_img_files/c.png"},
        // Outside the mirrored folders, or without a copy, the original is read.
        {L"fonts/glyphs.png", L"fonts/glyphs.png"},
        {Wide(root + "/fonts/glyphs.png"), Wide(root + "/fonts/glyphs.png")},
        {L"images/later.png", L"images/later.png"},
        {L"images/none.png", L"images/none.png"},
        {L"images/a", L"images/a"},
        {L"images/sub", L"images/sub"},
        {L"images_other/a.png", L"images_other/a.png"},
        {L"/elsewhere/images/a.png", L"/elsewhere/images/a.png"},
    };
    // Backslashes and "." or ".." parts are normalised, and redirected results use forward
    // slashes. A folder must match exactly ("images_other" does not), and folders themselves,
    // files without a copy and paths outside the game folder are returned as given.
    for (const Case& c : cases) EXPECT_EQ(cache.GetPath(c.path), c.expected) << platform::WideToUtf8(c.path);
    platform::SetCurrentFolder(old);
}

TEST(ImageCache, MirrorCopiesOnceKeepingModificationTimes)
{
    TempFolder local;
    TempFolder game;
    game.Write("images/a.png", "aaa");
    game.Write("images/sub/b.png", "bbbb");
    game.Write("images/.svn/entries", "svn");
    game.Write("out_img_files/c.png", "c");
    game.Write("other/d.png", "d");
    const std::string root = game.Path();
    CImageCache cache(Wide(local.Path()));
    cache.SwitchOn(Wide(root));

    // Nested files in both mirrored trees are copied; the .svn folder and the "other" tree are
    // not.
    const char* copied[] = {"/images/a.png", "/images/sub/b.png", "/out_img_files/c.png"};
    for (const char* name : copied) {
        const std::string copy = Copy(cache, root + name);
        EXPECT_EQ(vorn::test::ReadFileBytes(copy), vorn::test::ReadFileBytes(root + name)) << name;
        // Times are compared to the nanosecond.
        EXPECT_EQ(Stamp(copy).modificationNs, Stamp(root + name).modificationNs) << name;
    }
    EXPECT_FALSE(platform::PathExists(Copy(cache, root + "/images/.svn")));
    EXPECT_FALSE(platform::PathExists(Copy(cache, root + "/other")));

    // A second start copies nothing: every copy is still the same file.
    std::vector<platform::FileStamp> before;
    // A second cache on the same base uses the same folder, so Copy(cache, ...) still names its
    // files, and equal stamps show that nothing was written again.
    for (const char* name : copied) before.push_back(Stamp(Copy(cache, root + name)));
    CImageCache again(Wide(local.Path()));
    again.SwitchOn(Wide(root));
    for (size_t i = 0; i < std::size(copied); ++i) EXPECT_EQ(Stamp(Copy(cache, root + copied[i])), before[i]) << i;

    // A changed source is copied again.
    game.Write("images/a.png", "changed");
    // Moving the time forward by an hour ensures the source's modification time differs from the
    // copy's.
    std::filesystem::last_write_time(
        game.File("images/a.png"), std::filesystem::last_write_time(game.File("images/a.png")) + std::chrono::hours(1));
    CImageCache third(Wide(local.Path()));
    third.SwitchOn(Wide(root));
    EXPECT_EQ(vorn::test::ReadFileBytes(Copy(cache, root + "/images/a.png")), "changed");
}

TEST(ImageCache, FailedCopyIsLoggedAndTheRestStillMirrored)
{
    TempFolder local;
    TempFolder game;
    game.Write("images/a.png", "a");
    game.Write("images/b.png", "b");
    CImageCache cache(Wide(local.Path()));
    // A folder where the copy of a.png should go cannot be replaced by a file.
    platform::MakeFolders(Copy(cache, game.File("images/a.png")) + "/blocker");
    std::vector<std::wstring> lines;
    // Only error lines on the "misc" channel are collected, and the observer is removed right
    // after SwitchOn.
    vorn::core::CLogClient::Instance().SetObserver(
        [&](const std::wstring& channel, int level, const std::wstring& text) {
            if (channel == L"misc" && level == vorn::core::CLogClient::Error) lines.push_back(text);
        });
    cache.SwitchOn(Wide(game.Path()));
    vorn::core::CLogClient::Instance().SetObserver(nullptr);
    ASSERT_EQ(lines.size(), 1u);
    // rfind with position 0 only matches at the start, which makes this a prefix test; the error
    // text that follows is left unchecked.
    EXPECT_EQ(lines[0].rfind(L"Cannot cache image file '" + Wide(game.File("images/a.png")) + L"', error: ", 0), 0u)
        << platform::WideToUtf8(lines[0]);
    // b.png is still copied after a.png failed.
    EXPECT_EQ(vorn::test::ReadFileBytes(Copy(cache, game.File("images/b.png"))), "b");
}

TEST(ImageCache, LinkBackUpTheTreeIsMirroredOnce)
{
    TempFolder local;
    TempFolder game;
    game.Write("images/sub/a.png", "a");
    // images/sub/loop points back to images, making a cycle; SwitchOn must return, and a.png must
    // still be copied.
    std::filesystem::create_directory_symlink(game.File("images"), game.File("images/sub/loop"));
    CImageCache cache(Wide(local.Path()));
    cache.SwitchOn(Wide(game.Path()));
    EXPECT_EQ(vorn::test::ReadFileBytes(Copy(cache, game.File("images/sub/a.png"))), "a");
}
