/*
 * Checks the path helpers. ResolvePath turns backslashes into slashes and matches each existing
 * part ignoring case, taking the spelling found on disk and keeping the given spelling below the
 * first missing part. ListFolder lists entries matching a wildcard, and WildcardMatch takes '*'
 * and '?' in names as plain characters. JoinPath, ParentFolder and FileName are checked too. Names
 * that are not UTF-8 match only by their exact bytes. The XDG data home and MakeFolders are also
 * covered.
 */
#include <gtest/gtest.h>

#include "platform/system/Folders.h"
#include "platform/system/Path.h"
#include "platform/system/Text.h"
#include "tests/support/TempFolder.h"

using namespace platform;

TEST(Path, BackslashesBecomeSlashesAndCaseIsFoundOnDisk)
{
    vorn::test::TempFolder tmp;
    tmp.Write("Properties/Particles/Fire.XML", "x");
    EXPECT_EQ(NormalizeSeparators("a\\b\\c"), "a/b/c");
    // Every part is matched ignoring case, and the result carries the disk's spelling.
    EXPECT_EQ(ResolvePath(tmp.Path() + "\\properties\\particles\\fire.xml"),
              tmp.Path() + "/Properties/Particles/Fire.XML");
    EXPECT_EQ(ResolvePath(tmp.Path() + "/Properties/Particles/Fire.XML"),
              tmp.Path() + "/Properties/Particles/Fire.XML");
    // What does not exist yet keeps its spelling below the folders found on disk.
    EXPECT_EQ(ResolvePath(tmp.Path() + "\\missing\\file"), tmp.Path() + "/missing/file");
    // "properties" resolves to Properties; "New" does not exist, so it and everything below keep
    // their spelling.
    EXPECT_EQ(ResolvePath(tmp.Path() + "/properties/New/x.xml"), tmp.Path() + "/Properties/New/x.xml");
    // NativePath takes wide text and gives narrow text with slashes, even for a path that does not
    // exist.
    EXPECT_EQ(NativePath(L"\\no\\such"), "/no/such");
}

TEST(Path, Listing)
{
    vorn::test::TempFolder tmp;
    tmp.Write("clips/b.xml", "");
    tmp.Write("clips/A.XML", "");
    tmp.Write("clips/c.txt", "");
    tmp.Write("clips/sub/d.xml", "");
    // The folder "\Clips" is found as clips, and the pattern matches both xml files ignoring case,
    // but not c.txt or the sub folder.
    const auto entries = ListFolder(tmp.Path() + "\\Clips\\*.xml");
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].name, "A.XML");
    EXPECT_EQ(entries[1].name, "b.xml");
    const auto all = ListFolder(tmp.Path() + "/clips/*");
    ASSERT_EQ(all.size(), 4u);
    // With "*" the sub folder is listed too, last of the four and flagged as a directory.
    EXPECT_TRUE(all[3].isDirectory);
    // A missing folder gives an empty list.
    EXPECT_TRUE(ListFolder(tmp.Path() + "/none/*").empty());
}

TEST(Path, WildcardsAndJoins)
{
    EXPECT_TRUE(WildcardMatch(L"*.xml", L"a.XML"));
    EXPECT_TRUE(WildcardMatch(L"a?c*", L"abcdef"));
    EXPECT_FALSE(WildcardMatch(L"*.xml", L"a.xm"));
    // "*" matches an empty name.
    EXPECT_TRUE(WildcardMatch(L"*", L""));
    EXPECT_EQ(JoinPath("a\\b", "c"), "a/b/c");
    // A trailing slash on the first part is not doubled, and an absolute second part replaces the
    // first.
    EXPECT_EQ(JoinPath("a/", "c"), "a/c");
    EXPECT_EQ(JoinPath("a", "/abs"), "/abs");
    EXPECT_EQ(ParentFolder("a\\b\\c.xml"), "a/b");
    EXPECT_EQ(FileName("a\\b\\c.xml"), "c.xml");
}

TEST(Path, InvalidUtf8NamesAreMatchedByTheirBytesOnly)
{
    vorn::test::TempFolder tmp;
    const std::string other = tmp.Write("other\xFF.xml", "other");
    tmp.Write("Valid.xml", "valid");
    // A missing name that is not UTF-8 stays as written, never another such file.
    EXPECT_EQ(ResolvePath(tmp.Path() + "/missing\xFE.xml"), tmp.Path() + "/missing\xFE.xml");
    EXPECT_EQ(ResolvePath(tmp.Path() + "/OTHER\xFF.xml"), tmp.Path() + "/OTHER\xFF.xml");
    // A missing folder with a byte that is not UTF-8 keeps the rest of the path as written.
    EXPECT_EQ(ResolvePath(tmp.Path() + "/\xFE/x.xml"), tmp.Path() + "/\xFE/x.xml");
    // The exact bytes find the file; valid names still ignore case beside it.
    EXPECT_EQ(ResolvePath(other), other);
    EXPECT_EQ(ResolvePath(tmp.Path() + "/valid.XML"), tmp.Path() + "/Valid.xml");
    EXPECT_EQ(ResolvePath(tmp.Path() + "/missing.xml"), tmp.Path() + "/missing.xml");
}

TEST(Path, StarsAndQuestionMarksInNamesMatchThePattern)
{
    struct Case {
        const wchar_t* pattern;
        const wchar_t* name;
        bool matches;
    } cases[] = {
        {L"*.xml", L"*a.xml", true}, {L"*.xml", L"*.xml", true}, {L"*.xml", L"**", false},
        {L"*", L"*", true},          {L"a*", L"a*", true},       {L"*b", L"*ab", true},
        {L"?.xml", L"*.xml", true},  {L"*?", L"*", true},        {L"x*", L"*x", false},
        {L"*.xml", L"?.XML", true},  {L"a*c", L"a*b*c", true},   {L"*.xml", L"a*.xm", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(WildcardMatch(c.pattern, c.name), c.matches) << WideToUtf8(c.pattern) << " ~ " << WideToUtf8(c.name);

    vorn::test::TempFolder tmp;
    // Files whose names hold '*' are listed as ordinary names, and all three match the pattern.
    tmp.Write("clips/*.xml", "");
    tmp.Write("clips/*a.xml", "");
    tmp.Write("clips/plain.xml", "");
    const auto entries = ListFolder(tmp.Path() + "/clips/*.xml");
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].name, "*.xml");
    EXPECT_EQ(entries[1].name, "*a.xml");
    EXPECT_EQ(entries[2].name, "plain.xml");
}

TEST(Folders, XdgFoldersAndMakeFolders)
{
    vorn::test::TempFolder tmp;
    setenv("XDG_DATA_HOME", tmp.Path().c_str(), 1);
    // An absolute XDG_DATA_HOME is used as it stands; a relative one is ignored and the home
    // folder's .local/share is used.
    EXPECT_EQ(DataHomeFolder(), tmp.Path());
    setenv("XDG_DATA_HOME", "relative/ignored", 1);
    EXPECT_EQ(DataHomeFolder(), HomeFolder() + "/.local/share");
    // Unsetting it keeps later tests from seeing the temporary folder.
    unsetenv("XDG_DATA_HOME");
    // MakeFolders creates every missing level of the path.
    EXPECT_TRUE(MakeFolders(tmp.Path() + "/x/y/z"));
    EXPECT_TRUE(IsDirectory(tmp.Path() + "/x/y/z"));
    EXPECT_FALSE(RuntimeFolder().empty());
}
