/*
 * Tests the record table, the profile manager, the game options and generated GUID strings against
 * XML files written into a temporary saves folder. Record cases call AddRecord step by step and
 * compare a text dump of the table built by Describe. Profile tests load a saves.xml and check
 * lookup, selection and deletion on a manager that shares one options object through the Profiles
 * helper. Options tests check which values Save writes and what RestoreOptions and
 * RestoreResolution bring back, and the GUID test checks the shape of generated strings.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "game/GuidString.h"
#include "game/Profile.h"
#include "tests/game/SaveFilesSupport.h"

using namespace vorn;
using tesk::CGameOptions;
using tesk::CProfile;
using tesk::CProfileManager;
using tesk::CRecordTable;

namespace {

// Prefixed to every file these tests write, so the loaders get the same header as a saved file.
const char kDeclaration[] = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";

// Renders the last record position, a colon, then " name/score/guid" for each entry in list order.
// A placeholder has an empty name and guid and a zero score, so it shows as " /0/". For example, A
// scoring 1 in game a ahead of one placeholder gives "1: A/1/a /0/".
std::string Describe(const CRecordTable& table)
{
    std::string text = std::to_string(table.GetLastRecordPos()) + ":";
    for (const tesk::RecordInfo& r : table.GetRecordList())
        text +=
            " " + misc::ToNarrowUtf8(r.name) + "/" + std::to_string(r.score) + "/" + misc::ToNarrowUtf8(r.game_guid);
    return text;
}

// AddRecord takes the entry's name and game_guid from this profile, as the Describe output of the
// cases shows.
CProfile Player(const wchar_t* name, const wchar_t* game)
{
    CProfile profile(name);
    profile.SetGameGUID(game);
    return profile;
}

// A manager and its options over one saves folder.
struct Profiles {
    // options is declared before manager, so it is built first and can be handed to the manager's
    // constructor. Both get the same folder, so their files land together.
    explicit Profiles(const test::SavesFolder& saves) : manager(options)
    {
        options.SetSavesFolder(saves.Wide());
        manager.SetSavesFolder(saves.Wide());
    }
    CGameOptions options;
    CProfileManager manager;
};

}  // namespace

TEST(Records, AddRecordFollowsTheTableRules)
{
    // One AddRecord call with the place it must return.
    struct Step {
        const wchar_t* name;
        const wchar_t* game;
        int score;
        int result;
        const char* table;  // the first entries after the step
    };
    // A named run of steps on its own freshly cleared table.
    struct Case {
        const char* title;
        std::vector<Step> steps;
    } cases[] = {
        {"a score of 0 enters no cleared table", {{L"A", L"a", 0, -1, "-1: /0/"}}},
        {"a score of 1 takes the top and pushes the last placeholder off", {{L"A", L"a", 1, 1, "1: A/1/a /0/"}}},
        {"a rising game keeps one entry",
         {{L"A", L"a", 100, 1, "1: A/100/a /0/"}, {L"A", L"a", 150, 1, "1: A/150/a /0/"}}},
        {"a lower score of the same game becomes a second entry",
         {{L"A", L"a", 100, 1, "1: A/100/a"}, {L"A", L"a", 50, 2, "2: A/100/a A/50/a /0/"}}},
        {"a tie goes below the earlier entry",
         {{L"A", L"a", 10, 1, "1: A/10/a"}, {L"B", L"b", 10, 2, "2: A/10/a B/10/b /0/"}}},
        {"an update names the entry it changed, not the game's first",
         {{L"A", L"a", 100, 1, ""},
          {L"A", L"a", 50, 2, ""},
          {L"B", L"b", 70, 2, "2: A/100/a B/70/b A/50/a"},
          {L"A", L"a", 60, 3, "3: A/100/a B/70/b A/60/a /0/"}}},
        {"an empty game guid overwrites the first placeholder it reaches",
         {{L"E", L"", 5, 1, "1: E/5/ /0/"}, {L"F", L"", 7, 1, "1: F/7/ /0/"}}},
        {"a refused score keeps the last position",
         {{L"A", L"a", 5, 1, "1: A/5/a"}, {L"B", L"b", 0, -1, "1: A/5/a /0/"}}},
    };
    // Each case gets its own folder and table, so no case sees another's entries.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        test::SavesFolder saves;
        CRecordTable table;
        // After Clear the position is -1 and every entry is a zero-score placeholder, as the first
        // case's "-1: /0/" shows.
        table.Clear();
        for (const Step& s : c.steps) {
            EXPECT_EQ(table.AddRecord(Player(s.name, s.game), s.score), s.result);
            // Only a step that enters a record ties the position to the returned place. A refused
            // step is checked through its table string instead.
            EXPECT_EQ(table.GetLastRecordPos(), s.result == -1 ? table.GetLastRecordPos() : s.result);
            // Only a prefix as long as the expected text is compared. An empty expectation skips
            // the check, and trailing placeholders need not be listed.
            EXPECT_EQ(Describe(table).substr(0, std::strlen(s.table)), s.table);
            // The entry pushed off the end keeps the list at kSize after every add.
            EXPECT_EQ(table.GetRecordList().size(), CRecordTable::kSize);
        }
    }
}

// Load keeps what the file holds. Unknown elements are skipped, a record without a score reads as
// 0, and last_record_num is taken as written.
TEST(Records, LoadedTablesAreTakenAsTheyAre)
{
    test::SavesFolder saves;
    saves.Write("records.xml", std::string(kDeclaration) +
                                   "<Records last_record_num=\"2\" >\n"
                                   "<record name=\"X\" score=\"30\" game_guid=\"x\" />\n"
                                   "<skipped />\n"
                                   "<record name=\"Y\" score=\"20\" game_guid=\"y\" />\n"
                                   "<record name=\"Z\" game_guid=\"z\" />\n"
                                   "</Records>\n");
    CRecordTable table;
    table.SetSavesFolder(saves.Wide());
    table.Load();
    EXPECT_EQ(Describe(table), "2: X/30/x Y/20/y Z/0/z");
    // A zero score is refused and the position 2 read from the file stays.
    EXPECT_EQ(table.AddRecord(Player(L"W", L"w"), 0), -1);
    EXPECT_EQ(table.GetLastRecordPos(), 2);
    // 25 falls between 30 and 20, so W takes place 2 and Y and Z move down. The list is then
    // padded with placeholders to ten entries.
    EXPECT_EQ(table.AddRecord(Player(L"W", L"w"), 25), 2);
    EXPECT_EQ(Describe(table), "2: X/30/x W/25/w Y/20/y Z/0/z /0/ /0/ /0/ /0/ /0/ /0/");

    saves.Write("records.xml", std::string(kDeclaration) + "<Records last_record_num=\"4\" >\n<other />\n</Records>\n");
    table.Load();
    // A Records element whose only child is not a record gives an empty list but keeps position 4.
    EXPECT_EQ(Describe(table), "4:");
    saves.Write("records.xml", std::string(kDeclaration) + "<Records last_record_num=\"4\" />\n");
    table.Load();
    // A Records element with no children at all gives a cleared table instead.
    EXPECT_EQ(Describe(table), "-1: /0/ /0/ /0/ /0/ /0/ /0/ /0/ /0/ /0/ /0/");
}

TEST(Records, TheIteratorWalksByPositionAndSurvivesChanges)
{
    CRecordTable table;
    table.Clear();
    table.AddRecord(Player(L"A", L"a"), 3);
    table.AddRecord(Player(L"B", L"b"), 9);
    // The iterator starts at the top place, which is B because 9 outranks 3.
    CRecordTable::RecordsIteratorT it = table.GetRecords();
    EXPECT_EQ(it.Get().name, L"B");
    it.Next();
    EXPECT_EQ(it.Get().score, 3);
    // The iterator reads by position, so after Clear its second place is a placeholder with score
    // 0.
    table.Clear();
    EXPECT_EQ(it.Get().score, 0);
    int left = 0;
    // From the second place the walk counts nine places, including the current one, to the end.
    for (; !it.IsEnd(); it.Next()) ++left;
    EXPECT_EQ(left, 9);
    // At the end both Get and Next throw.
    EXPECT_ANY_THROW(it.Get());
    EXPECT_ANY_THROW(it.Next());
}

TEST(Profiles, SelectionDeletionAndLookupFollowTheListRules)
{
    test::SavesFolder saves;
    // Two profiles share the name "Twin". The first has an empty step and a game guid, the second
    // an empty points_count and step_type 1, and the third has only a name.
    saves.Write("saves.xml", std::string(kDeclaration) +
                                 "<Profiles current_profile_name=\"Twin\" >\n"
                                 "<profile name=\"Twin\" guid=\"g1\" step=\"\" game_guid=\"game\" />\n"
                                 "<profile name=\"Twin\" guid=\"g2\" points_count=\"\" step_type=\"1\" />\n"
                                 "<profile name=\"Other\" />\n"
                                 "</Profiles>\n");
    Profiles p(saves);
    p.manager.Load();
    ASSERT_EQ(p.manager.EnumProfiles(), 3u);
    // Both current_profile_name and a lookup by name resolve to the first profile with that name.
    EXPECT_EQ(p.manager.GetCurrentProfile(), p.manager.GetProfile(0u));
    EXPECT_EQ(p.manager.GetProfile(L"Twin"), p.manager.GetProfile(0u));
    // An empty points_count reads as 0. A profile without step_type reports -1.
    EXPECT_EQ(p.manager.GetProfile(1u)->GetStepType(), 1);
    EXPECT_EQ(p.manager.GetProfile(1u)->GetPointsCount(), 0);
    EXPECT_EQ(p.manager.GetProfile(0u)->GetStepType(), -1);
    EXPECT_EQ(p.manager.GetProfile(0u)->GetGameGUID(), L"game");
    // An index equal to the count, or beyond it, gives nullptr.
    EXPECT_EQ(p.manager.GetProfile(3u), nullptr);
    EXPECT_EQ(p.manager.GetProfile(99u), nullptr);
    EXPECT_EQ(p.manager.GetProfile(L"none"), nullptr);
    // Loading selects the current profile's options, so the active guid is g1.
    EXPECT_EQ(p.options.GetActiveOptions().guid, L"g1");

    // A profile without a guid gets a fresh one at every load.
    const std::wstring fresh = p.manager.GetProfile(2u)->GetGUID();
    EXPECT_TRUE(CProfile::IsUsableGuid(fresh));
    p.manager.Load();
    EXPECT_NE(p.manager.GetProfile(2u)->GetGUID(), fresh);

    // An unknown name and an out-of-range index both leave the current profile as it was.
    p.manager.SetCurrentProfile(L"none");
    p.manager.SetCurrentProfile(7u);
    EXPECT_EQ(p.manager.GetCurrentProfile(), p.manager.GetProfile(0u));

    // Deleting the first "Twin" while it is current leaves none current.
    CProfile* deleted = p.manager.GetProfile(0u);
    // Only the first "Twin" goes: the count falls from 3 to 2, and g2 is still found below.
    p.manager.DeleteProfile(L"Twin");
    EXPECT_EQ(p.manager.GetCurrentProfile(), nullptr);
    EXPECT_EQ(deleted->GetGUID(), L"g1");  // still a valid object
    EXPECT_EQ(p.manager.EnumProfiles(), 2u);

    // Deleting "Other" while the other "Twin" is current keeps it; deleting the
    // last "Twin" by name drops it.
    p.manager.SetCurrentProfile(L"Twin");
    p.manager.DeleteProfile(L"Other");
    EXPECT_EQ(p.manager.GetCurrentProfile()->GetGUID(), L"g2");
    // With false, the new "Twin" joins the list without having its options selected; index 1 then
    // makes it current.
    p.manager.CreateProfile(L"Twin", false);
    p.manager.SetCurrentProfile(1u);
    p.manager.DeleteProfile(L"Twin");
    EXPECT_EQ(p.manager.GetCurrentProfile(), nullptr);
    // With no current profile, Save writes an empty current_profile_name.
    p.manager.Save();
    EXPECT_NE(saves.Read("saves.xml").find("<Profiles current_profile_name=\"\" >"), std::string::npos);
}

TEST(Profiles, CreatingAProfileSelectsItsOptionsOnlyWhenAskedTo)
{
    test::SavesFolder saves;
    Profiles p(saves);
    // With true, the new profile becomes current and its options become the active ones.
    CProfile* first = p.manager.CreateProfile(L"One", true);
    // This changes only the active values. First's stored entry is not updated because
    // UpdateLocalSettings is never called.
    p.options.SetSoundVolume(40);
    CProfile* second = p.manager.CreateProfile(L"Two", false);
    EXPECT_EQ(p.manager.GetCurrentProfile(), first);
    EXPECT_EQ(p.options.GetActiveOptions().guid, first->GetGUID());
    EXPECT_EQ(p.options.GetSoundVolume(), 40);
    // With false, no options entry is made for the new guid.
    EXPECT_EQ(p.options.GetProfileOptions().count(second->GetGUID()), 0u);
    // Switching to Two makes an entry for its guid, so Save writes both guids.
    p.manager.SetCurrentProfile(L"Two");
    p.options.Save();
    const std::string file = saves.Read("options.xml");
    EXPECT_NE(file.find(misc::ToNarrowUtf8(first->GetGUID())), std::string::npos);
    EXPECT_NE(file.find(misc::ToNarrowUtf8(second->GetGUID())), std::string::npos);
    // The first profile's entry never took the 40: no UpdateLocalSettings.
    EXPECT_EQ(file.find("value=\"40\""), std::string::npos);
}

TEST(Options, OnlyUpdatedValuesReachTheFileAndRestoreBringsBackTheLastSelection)
{
    test::SavesFolder saves;
    CGameOptions options;
    options.SetSavesFolder(saves.Wide());
    options.SelectProfile(L"g");
    options.SetSoundVolume(30);
    // UpdateLocalSettings copies the active values into the selected guid's entry. Only then does
    // Save write 30.
    options.UpdateLocalSettings();
    options.Save();
    options.SetSoundVolume(80);
    options.SetDificultyLevel(1);
    // This Save runs without UpdateLocalSettings, so the file still holds 30 even though 80 is
    // active.
    options.Save();
    EXPECT_NE(saves.Read("options.xml").find("value=\"30\""), std::string::npos);
    // The save took the active values as the saved ones: 80 stays after a restore.
    options.SetSoundVolume(10);
    options.SetFullScreenMode(true);
    // The values come back as they were at the last Save: volume 80 and not full screen.
    options.RestoreOptions();
    EXPECT_EQ(options.GetSoundVolume(), 80);
    EXPECT_FALSE(options.GetFullScreenMode());

    tesk::ScreenModeInfo mode;
    mode.width = 800;
    mode.full_screen = true;
    // SetScreenMode accepts this mode. RestoreResolution then returns the width to 1024, the one
    // held before.
    EXPECT_TRUE(options.SetScreenMode(mode));
    EXPECT_EQ(options.GetScreenMode().width, 800);
    options.RestoreResolution();
    EXPECT_EQ(options.GetScreenMode().width, 1024);

    // An entry without a guid is one with an empty guid; UpdateLocalSettings
    // with an empty active guid changes nothing.
    saves.Write("options.xml", std::string(kDeclaration) +
                                   "<Options >\n<Profiles_Options >\n<profile_options >\n"
                                   "<option id=\"music_volume\" value=\"12.5\" />\n</profile_options>\n"
                                   "</Profiles_Options>\n</Options>\n");
    // Load replaces the stored entries from the file. An entry without a guid is keyed by the
    // empty string, and 12.5 is kept as a float.
    options.Load();
    ASSERT_EQ(options.GetProfileOptions().count(L""), 1u);
    EXPECT_EQ(options.GetProfileOptions().at(L"").music_volume, 12.5f);
    options.SelectProfile(L"");
    options.SetMusicVolume(1);
    options.UpdateLocalSettings();
    EXPECT_EQ(options.GetProfileOptions().at(L"").music_volume, 12.5f);
}

TEST(Guids, AreLowerCaseHexNumbersWithoutSeparatorsAndDiffer)
{
    // Two calls in a row must give different strings.
    const std::wstring first = tesk::CreateGUIDString(), second = tesk::CreateGUIDString();
    EXPECT_NE(first, second);
    for (const std::wstring& guid : {first, second}) {
        // Eleven numbers without leading zeros: at least one digit each.
        EXPECT_GE(guid.size(), 11u);
        EXPECT_LE(guid.size(), 32u);
        // Only lower-case hex digits are allowed, with no dashes or braces. The guid is printed on
        // failure.
        EXPECT_EQ(guid.find_first_not_of(L"0123456789abcdef"), std::wstring::npos) << misc::ToNarrowUtf8(guid);
        EXPECT_TRUE(CProfile::IsUsableGuid(guid));
    }
}
