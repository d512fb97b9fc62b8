#include <gtest/gtest.h>

#include "platform/Folders.h"
#include "platform/Path.h"
#include "tests/support/TempFolder.h"

using namespace platform;

TEST(Path, BackslashesBecomeSlashesAndCaseIsFoundOnDisk)
{
    vorn::test::TempFolder tmp;
    tmp.Write("Properties/Particles/Fire.XML", "x");
    EXPECT_EQ(NormalizeSeparators("a\\b\\c"), "a/b/c");
    EXPECT_EQ(ResolvePath(tmp.Path() + "\\properties\\particles\\fire.xml"), tmp.Path() + "/Properties/Particles/Fire.XML");
    EXPECT_EQ(ResolvePath(tmp.Path() + "/Properties/Particles/Fire.XML"), tmp.Path() + "/Properties/Particles/Fire.XML");
    // What does not exist yet keeps its spelling below the folders found on disk.
    EXPECT_EQ(ResolvePath(tmp.Path() + "\\missing\\file"), tmp.Path() + "/missing/file");
    EXPECT_EQ(ResolvePath(tmp.Path() + "/properties/New/x.xml"), tmp.Path() + "/Properties/New/x.xml");
    EXPECT_EQ(NativePath(L"\\no\\such"), "/no/such");
}

TEST(Path, Listing)
{
    vorn::test::TempFolder tmp;
    tmp.Write("clips/b.xml", "");
    tmp.Write("clips/A.XML", "");
    tmp.Write("clips/c.txt", "");
    tmp.Write("clips/sub/d.xml", "");
    const auto entries = ListFolder(tmp.Path() + "\\Clips\\*.xml");
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].name, "A.XML");
    EXPECT_EQ(entries[1].name, "b.xml");
    const auto all = ListFolder(tmp.Path() + "/clips/*");
    ASSERT_EQ(all.size(), 4u);
    EXPECT_TRUE(all[3].isDirectory);
    EXPECT_TRUE(ListFolder(tmp.Path() + "/none/*").empty());
}

TEST(Path, WildcardsAndJoins)
{
    EXPECT_TRUE(WildcardMatch(L"*.xml", L"a.XML"));
    EXPECT_TRUE(WildcardMatch(L"a?c*", L"abcdef"));
    EXPECT_FALSE(WildcardMatch(L"*.xml", L"a.xm"));
    EXPECT_TRUE(WildcardMatch(L"*", L""));
    EXPECT_EQ(JoinPath("a\\b", "c"), "a/b/c");
    EXPECT_EQ(JoinPath("a/", "c"), "a/c");
    EXPECT_EQ(JoinPath("a", "/abs"), "/abs");
    EXPECT_EQ(ParentFolder("a\\b\\c.xml"), "a/b");
    EXPECT_EQ(FileName("a\\b\\c.xml"), "c.xml");
}

TEST(Folders, XdgFoldersAndMakeFolders)
{
    vorn::test::TempFolder tmp;
    setenv("XDG_DATA_HOME", tmp.Path().c_str(), 1);
    EXPECT_EQ(DataHomeFolder(), tmp.Path());
    setenv("XDG_DATA_HOME", "relative/ignored", 1);
    EXPECT_EQ(DataHomeFolder(), HomeFolder() + "/.local/share");
    unsetenv("XDG_DATA_HOME");
    EXPECT_TRUE(MakeFolders(tmp.Path() + "/x/y/z"));
    EXPECT_TRUE(IsDirectory(tmp.Path() + "/x/y/z"));
    EXPECT_FALSE(RuntimeFolder().empty());
}
