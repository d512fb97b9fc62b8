#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

#include <climits>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/InputLimits.h"
#include "core/Settings.h"
#include "core/XmlWriter.h"
#include "game/Profile.h"
#include "game/SaveFileReader.h"
#include "platform/system/Path.h"
#include "platform/system/Process.h"
#include "tests/game/SaveFilesSupport.h"
#include "tests/game/helpers/FailingReads.h"
#include "tests/support/RefusedLinks.h"

using namespace vorn;
using tesk::CGameOptions;
using tesk::CProfile;
using tesk::CProfileManager;
using tesk::CRecordTable;

namespace {

const char kDeclaration[] = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
const std::string kNul(1, '\0');

// Three profiles' options in the map, then saved.
std::string SavedOptions(const test::SavesFolder& saves)
{
    CGameOptions options;
    options.SetSavesFolder(saves.Wide());
    options.SelectProfile(L"b");
    options.SetSoundVolume(60.5f);
    options.SetMusicVolume(0.0001f);
    options.SetVoiceVolume(100);
    options.SetBrightness(-2.25f);
    options.SetDificultyLevel(1);
    options.UpdateLocalSettings();
    options.SelectProfile(L"a");
    options.SetSoundVolume(60);
    options.UpdateLocalSettings();
    options.SetFullScreenMode(true);
    options.Save();
    return saves.Read("options.xml");
}

// The options, profiles and records of the saves folder, each loaded.
struct Loaded {
    explicit Loaded(const test::SavesFolder& saves) : manager(options)
    {
        options.SetSavesFolder(saves.Wide());
        manager.SetSavesFolder(saves.Wide());
        records.SetSavesFolder(saves.Wide());
        options.Load();
        manager.Load();
        records.Load();
    }
    CGameOptions options;
    CProfileManager manager;
    CRecordTable records;
};

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(text.substr(start, end - start + 1));
    return lines;
}

std::string WithCrLf(const std::string& text)
{
    std::string out;
    for (char c : text) {
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

std::string Describe(const CRecordTable& table)
{
    std::string text = std::to_string(table.GetLastRecordPos()) + ":";
    for (const tesk::RecordInfo& r : table.GetRecordList())
        text +=
            " " + misc::ToNarrowUtf8(r.name) + "/" + std::to_string(r.score) + "/" + misc::ToNarrowUtf8(r.game_guid);
    return text;
}

std::string Describe(const CProfileManager& manager)
{
    std::string text = manager.GetCurrentProfile() ? misc::ToNarrowUtf8(manager.GetCurrentProfile()->GetName()) : "-";
    for (unsigned i = 0; i < manager.EnumProfiles(); ++i) {
        const CProfile& p = *manager.GetProfile(i);
        text += " [" + misc::ToNarrowUtf8(p.GetName()) + " " + misc::ToNarrowUtf8(p.GetGUID()) + " " +
                misc::ToNarrowUtf8(p.GetGameGUID()) + " " + misc::ToNarrowUtf8(p.GetStep());
        for (int v : {p.GetPointsCount(), p.GetHintsCount(), p.GetThermometerPoints(), p.GetAlphaThermometerPoints(),
                      p.GetStepType(), p.GetLevelState(), p.GetHintsUseCount(), p.GetHintsUseFlag()})
            text += " " + std::to_string(v);
        text += "]";
    }
    return text;
}

std::string Describe(const CGameOptions& options)
{
    std::string text = options.GetFullScreenMode() ? "full" : "window";
    for (const auto& [guid, o] : options.GetProfileOptions())
        text += " [" + misc::ToNarrowUtf8(guid) + " " + std::to_string(o.sound_volume) + " " +
                std::to_string(o.music_volume) + " " + std::to_string(o.voice_volume) + " " +
                std::to_string(o.brightness) + " " + std::to_string(o.dificulty_level) + "]";
    return text;
}

}  // namespace

TEST(SaveFiles, OptionsFileIsWrittenExactlyWithProfilesInGuidOrder)
{
    test::SavesFolder saves;
    EXPECT_EQ(SavedOptions(saves), std::string(kDeclaration) +
                                       "<Options >\n"
                                       "<Common_Options >\n"
                                       "<option id=\"full_screen\" value=\"true\" />\n"
                                       "<option id=\"width\" value=\"1024\" />\n"
                                       "<option id=\"height\" value=\"768\" />\n"
                                       "</Common_Options>\n"
                                       "<Profiles_Options >\n"
                                       "<profile_options guid=\"a\" >\n"
                                       "<option id=\"sound_volume\" value=\"60\" />\n"
                                       "<option id=\"music_volume\" value=\"0\" />\n"
                                       "<option id=\"voice_volume\" value=\"0\" />\n"
                                       "<option id=\"brightness\" value=\"0\" />\n"
                                       "<option id=\"dificulty_level\" value=\"0\" />\n"
                                       "</profile_options>\n"
                                       "<profile_options guid=\"b\" >\n"
                                       "<option id=\"sound_volume\" value=\"60.500\" />\n"
                                       "<option id=\"music_volume\" value=\"0.000\" />\n"
                                       "<option id=\"voice_volume\" value=\"100\" />\n"
                                       "<option id=\"brightness\" value=\"-2.250\" />\n"
                                       "<option id=\"dificulty_level\" value=\"1\" />\n"
                                       "</profile_options>\n"
                                       "</Profiles_Options>\n"
                                       "</Options>\n");
    CGameOptions empty;
    empty.SetSavesFolder(saves.Wide());
    empty.Save();
    EXPECT_EQ(saves.Read("options.xml"), std::string(kDeclaration) +
                                             "<Options >\n"
                                             "<Common_Options >\n"
                                             "<option id=\"full_screen\" value=\"false\" />\n"
                                             "<option id=\"width\" value=\"1024\" />\n"
                                             "<option id=\"height\" value=\"768\" />\n"
                                             "</Common_Options>\n"
                                             "<Profiles_Options />\n"
                                             "</Options>\n");
}

TEST(SaveFiles, ProfilesAndRecordsFilesAreWrittenExactlyWithEscapedText)
{
    test::SavesFolder saves;
    CGameOptions options;
    CProfileManager manager(options);
    manager.SetSavesFolder(saves.Wide());
    manager.Save();
    EXPECT_EQ(saves.Read("saves.xml"), std::string(kDeclaration) + "<Profiles current_profile_name=\"\" />\n");

    CProfile* first = manager.CreateProfile(L"A&B <\"x\"> 'y'\t\n", true);
    first->SetGameGUID(L"g1");
    first->SetStep(L"L1");
    first->SetPointsCount(7);
    first->SetHintsUseFlag(-3);
    manager.Save();
    EXPECT_EQ(saves.Read("saves.xml"),
              std::string(kDeclaration) +
                  "<Profiles current_profile_name=\"A&amp;B &lt;&quot;x&quot;&gt; &apos;y&apos;&#x09;&#x0A;\" >\n"
                  "<profile name=\"A&amp;B &lt;&quot;x&quot;&gt; &apos;y&apos;&#x09;&#x0A;\" guid=\"" +
                  misc::ToNarrowUtf8(first->GetGUID()) +
                  "\" game_guid=\"g1\" step=\"L1\" points_count=\"7\" hints_count=\"0\" thermometer_points=\"0\" "
                  "alpha_thermometer_points=\"0\" step_type=\"-1\" level_state=\"0\" hints_use_count=\"0\" "
                  "hints_use_flag=\"-3\" />\n"
                  "</Profiles>\n");

    CRecordTable records;
    records.SetSavesFolder(saves.Wide());
    records.Clear();
    records.AddRecord(*first, 5);
    records.Save();
    std::string expected = std::string(kDeclaration) + "<Records last_record_num=\"1\" >\n" +
                           "<record name=\"A&amp;B &lt;&quot;x&quot;&gt; &apos;y&apos;&#x09;&#x0A;\" score=\"5\" "
                           "game_guid=\"g1\" />\n";
    for (int i = 0; i < 9; ++i) expected += "<record name=\"\" score=\"0\" game_guid=\"\" />\n";
    EXPECT_EQ(saves.Read("records.xml"), expected + "</Records>\n");
}

TEST(SaveFiles, TextsRoundTripAndCrLfCopiesLoadTheSame)
{
    test::SavesFolder saves;
    const std::wstring names[] = {L"& < > \" '", L"line\nbreak\ttab", L"Grüße Ñ", L"\U0001F600 astral"};
    {
        CGameOptions options;
        CProfileManager manager(options);
        manager.SetSavesFolder(saves.Wide());
        CRecordTable records;
        records.SetSavesFolder(saves.Wide());
        records.Clear();
        int score = 10;
        for (const std::wstring& name : names) {
            CProfile* p = manager.CreateProfile(name, true);
            p->SetGameGUID(name + L"-game");
            records.AddRecord(*p, score++);
        }
        manager.Save();
        records.Save();
    }
    for (bool crlf : {false, true}) {
        SCOPED_TRACE(crlf ? "CR LF" : "LF");
        if (crlf) {
            saves.Write("saves.xml", WithCrLf(saves.Read("saves.xml")));
            saves.Write("records.xml", WithCrLf(saves.Read("records.xml")));
        }
        CGameOptions options;
        CProfileManager manager(options);
        manager.SetSavesFolder(saves.Wide());
        manager.Load();
        ASSERT_EQ(manager.EnumProfiles(), 4u);
        for (unsigned i = 0; i < 4; ++i) {
            EXPECT_EQ(manager.GetProfile(i)->GetName(), names[i]);
            EXPECT_EQ(manager.GetProfile(i)->GetGameGUID(), names[i] + L"-game");
        }
        ASSERT_TRUE(manager.GetCurrentProfile());
        EXPECT_EQ(manager.GetCurrentProfile()->GetName(), names[3]);
        CRecordTable records;
        records.SetSavesFolder(saves.Wide());
        records.Load();
        EXPECT_EQ(records.GetRecordList()[0].name, names[3]);
        EXPECT_EQ(records.GetRecordList()[3].name, names[0]);
        EXPECT_EQ(records.GetLastRecordPos(), 1);
        EXPECT_EQ(saves.WarningsNaming("saves.xml") + saves.WarningsNaming("records.xml"), 0);
    }

    const std::string written = SavedOptions(saves);
    saves.Write("options.xml", WithCrLf(written));
    CGameOptions options;
    options.SetSavesFolder(saves.Wide());
    options.Load();
    EXPECT_EQ(Describe(options),
              "full [a 60.000000 0.000000 0.000000 0.000000 0] "
              "[b 60.500000 0.000000 100.000000 -2.250000 1]");
    EXPECT_EQ(saves.WarningsNaming("options.xml"), 0);
}

TEST(SaveFiles, TheWindowSizeOutlastsARestartWhenAWindowCanHaveIt)
{
    test::SavesFolder saves;
    {
        CGameOptions options;
        options.SetSavesFolder(saves.Wide());
        tesk::ScreenModeInfo mode = options.GetScreenMode();
        mode.width = 800;
        mode.height = 600;
        options.SetScreenMode(mode);
        options.Save();
    }
    const auto loaded = [&] {
        CGameOptions options;
        options.SetSavesFolder(saves.Wide());
        options.Load();
        const tesk::ScreenModeInfo mode = options.GetScreenMode();
        return std::to_string(mode.width) + "x" + std::to_string(mode.height);
    };
    EXPECT_EQ(loaded(), "800x600");
    // Sizes no window can have leave the start values.
    for (const char* size : {R"(width" value="0" /><option id="height" value="600)",
                             R"(width" value="800" /><option id="height" value="-1)",
                             R"(width" value="99999" /><option id="height" value="600)"}) {
        saves.Write("options.xml", std::string(kDeclaration) + "<Options><Common_Options><option id=\"" + size +
                                       "\" /></Common_Options></Options>");
        EXPECT_EQ(loaded(), "1024x768") << size;
    }
    // Only one side given: the other keeps its value.
    saves.Write("options.xml", std::string(kDeclaration) +
                                   "<Options><Common_Options><option id=\"height\" value=\"700\" />"
                                   "</Common_Options></Options>");
    EXPECT_EQ(loaded(), "1024x700");
}

TEST(SaveFiles, OptionsAreOrderedByUtf16CodeUnits)
{
    // Above the BMP a character's first unit is a surrogate, below U+E000.
    tesk::Utf16Less less;
    EXPECT_TRUE(less(L"\U0001F600", L"\uE000"));
    EXPECT_FALSE(less(L"\uE000", L"\U0001F600"));
    EXPECT_TRUE(less(L"B", L"a"));
    EXPECT_TRUE(less(L"a", L"ab"));
    EXPECT_TRUE(less(L"\U0001F600", L"\U0001F601"));
}

// Bytes that are not UTF-8 in a save file: one warning names the file and the
// element, and the file is kept as ".bad" before a save writes U+FFFD in
// their place.
TEST(SaveFiles, BytesThatAreNotUtf8AreNamedAndKeptAsBad)
{
    const std::string notUtf8 = "\xff\xfe\xc3\x28";
    const struct {
        const char* file;
        std::string text;
        const wchar_t* damage;
    } cases[] = {
        {"saves.xml",
         std::string(kDeclaration) + "<Profiles current_profile_name=\"\" >\n<profile name=\"" + notUtf8 +
             "\" guid=\"g-1\" game_guid=\"\" step=\"\" points_count=\"5\" hints_count=\"0\" thermometer_points=\"0\" "
             "alpha_thermometer_points=\"0\" step_type=\"-1\" level_state=\"0\" hints_use_count=\"0\" "
             "hints_use_flag=\"0\" />\n</Profiles>\n",
         L"line 3, column 16 (offset 90): bytes that are not UTF-8 in element \"profile\""},
        {"records.xml",
         std::string(kDeclaration) + "<Records last_record_num=\"0\" >\n<record name=\"" + notUtf8 +
             "\" score=\"70\" game_guid=\"g\" />\n</Records>\n",
         L"line 3, column 15 (offset 84): bytes that are not UTF-8 in element \"record\""},
        {"options.xml",
         std::string(kDeclaration) +
             "<Options >\n<Common_Options >\n</Common_Options>\n<Profiles_Options >\n"
             "<profile_options guid=\"" +
             notUtf8 +
             "\" >\n<option id=\"sound_volume\" value=\"60\" />\n</profile_options>\n"
             "</Profiles_Options>\n</Options>\n",
         L"line 6, column 24 (offset 129): bytes that are not UTF-8 in element \"profile_options\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        test::SavesFolder saves;
        saves.Write(c.file, c.text);
        {
            Loaded loaded(saves);
            loaded.options.Save();
            loaded.manager.Save();
            loaded.records.Save();
        }
        EXPECT_EQ(saves.WarningsNaming(c.file), 1);
        EXPECT_EQ(saves.fixture.Count(L"misc/20: Save file \"" + saves.Wide() + L"/" + misc::FromUtf8(c.file) +
                                      L"\" is damaged at " + c.damage + L"; what could be read is used"),
                  1);
        EXPECT_EQ(saves.Read(std::string(c.file) + ".bad"), c.text);
        EXPECT_EQ(saves.Read(c.file).find(notUtf8), std::string::npos);
    }
}

// Every hostile file: Load returns, the fields keep their start values, one
// warning names the file, and a copy of the input stays beside it as ".bad".
TEST(SaveFiles, HostileFilesAreReadSafelyAndKeptAsBad)
{
    struct Kind {
        const char* file;
        std::string good;
        std::vector<std::string> intAttributes, floatAttributes;  // numbers to replace
    };
    const std::string profile =
        "<profile name=\"P\" guid=\"g-1\" game_guid=\"\" step=\"\" points_count=\"5\" hints_count=\"0\" "
        "thermometer_points=\"0\" alpha_thermometer_points=\"0\" step_type=\"-1\" level_state=\"0\" "
        "hints_use_count=\"0\" hints_use_flag=\"0\" />\n";
    const Kind kinds[] = {
        {"options.xml",
         std::string(kDeclaration) + "<Options >\n<Common_Options >\n<option id=\"full_screen\" value=\"false\" />\n"
                                     "</Common_Options>\n<Profiles_Options >\n<profile_options guid=\"g-1\" >\n"
                                     "<option id=\"sound_volume\" value=\"60\" />\n"
                                     "<option id=\"dificulty_level\" value=\"1\" />\n</profile_options>\n"
                                     "</Profiles_Options>\n</Options>\n",
         {"value=\"1\""},
         {"value=\"60\""}},
        {"saves.xml",
         std::string(kDeclaration) + "<Profiles current_profile_name=\"\" >\n" + profile + "</Profiles>\n",
         {"points_count=\"5\""},
         {}},
        {"records.xml",
         std::string(kDeclaration) + "<Records last_record_num=\"1\" >\n<record name=\"P\" score=\"70\" "
                                     "game_guid=\"g\" />\n</Records>\n",
         {"score=\"70\"", "last_record_num=\"1\""},
         {}},
    };
    for (const Kind& kind : kinds) {
        std::vector<std::pair<std::string, std::string>> cases = {
            {"empty", ""},
            {"no declaration", kind.good.substr(std::strlen(kDeclaration))},
            {"wrong root", std::string(kDeclaration) + "<Other >\n<x />\n</Other>\n"},
            {"end tag first", "</" + kind.good},
            {"200 levels", std::string(kDeclaration) +
                               [] {
                                   std::string deep;
                                   for (int i = 0; i < 200; ++i) deep += "<a >\n";
                                   for (int i = 0; i < 200; ++i) deep += "</a>\n";
                                   return deep;
                               }()},
        };
        const std::vector<std::string> lines = Lines(kind.good);
        for (size_t n = 1; n < lines.size(); ++n) {
            std::string cut;
            for (size_t i = 0; i < n; ++i) cut += lines[i];
            cases.push_back({"cut after line " + std::to_string(n), cut});
        }
        // The deep file keeps the right root name too.
        const std::string root = kind.file == std::string("options.xml") ? "Options"
                                 : kind.file == std::string("saves.xml") ? "Profiles"
                                                                         : "Records";
        std::string deepRoot = std::string(kDeclaration) + "<" + root + " >\n";
        for (int i = 0; i < 200; ++i) deepRoot += "<a >\n";
        for (int i = 0; i < 200; ++i) deepRoot += "</a>\n";
        cases.push_back({"200 levels under the root", deepRoot + "</" + root + ">\n"});
        for (const char* value : {"abc", "60,5", "1e39", "nan", "inf", "99999999999", " 5"}) {
            for (bool isFloat : {false, true}) {
                // A float holds 99999999999; only the integers refuse it.
                if (isFloat && value == std::string("99999999999")) continue;
                for (const std::string& attribute : isFloat ? kind.floatAttributes : kind.intAttributes) {
                    std::string text = kind.good;
                    text.replace(text.find(attribute), attribute.size(),
                                 attribute.substr(0, attribute.find('"') + 1) + value + "\"");
                    cases.push_back({attribute + " as " + value, text});
                }
            }
        }
        if (kind.file == std::string("saves.xml")) {
            for (const char* guid : {"../../x", "/etc/x", "..", "a\\b", "", "g-1"}) {
                std::string second = profile;
                second.replace(second.find("g-1"), 3, guid);
                if (*guid) second.replace(second.find("\"P\""), 3, "\"Q\"");
                cases.push_back({std::string("guid ") + guid, std::string(kDeclaration) +
                                                                  "<Profiles current_profile_name=\"Q\" >\n" + profile +
                                                                  second + "</Profiles>\n"});
            }
        }
        for (const auto& [name, text] : cases) {
            SCOPED_TRACE(std::string(kind.file) + ": " + name);
            test::SavesFolder saves;
            saves.Write(kind.file, text);
            Loaded loaded(saves);
            const CGameOptions& options = loaded.options;
            const CProfileManager& manager = loaded.manager;
            const CRecordTable& records = loaded.records;
            EXPECT_GE(saves.WarningsNaming(kind.file), 1);
            EXPECT_EQ(test::ReadFileBytes(saves.File(kind.file) + ".bad"), text);
            for (unsigned i = 0; i < manager.EnumProfiles(); ++i) {
                const std::wstring file = manager.GetProfile(i)->GetSaveFileName();
                const std::filesystem::path path(misc::ToNarrowUtf8(file));
                EXPECT_EQ(path.parent_path().string(), saves.folder) << path;
                EXPECT_TRUE(CProfile::IsUsableGuid(manager.GetProfile(i)->GetGUID()));
                for (unsigned j = 0; j < i; ++j)
                    EXPECT_NE(manager.GetProfile(i)->GetGUID(), manager.GetProfile(j)->GetGUID());
            }
            for (const tesk::RecordInfo& r : records.GetRecordList()) EXPECT_TRUE(r.score == 0 || r.score == 70);
            for (const auto& [guid, o] : options.GetProfileOptions()) {
                EXPECT_TRUE(o.sound_volume == 0 || o.sound_volume == 60);
                EXPECT_TRUE(o.dificulty_level == 0 || o.dificulty_level == 1);
            }
            for (unsigned i = 0; i < manager.EnumProfiles(); ++i)
                EXPECT_TRUE(manager.GetProfile(i)->GetPointsCount() == 0 ||
                            manager.GetProfile(i)->GetPointsCount() == 5);
            EXPECT_TRUE(records.GetLastRecordPos() == -1 || records.GetLastRecordPos() == 1);
            // Nothing but the input and its copy.
            std::vector<std::string> entries;
            for (const auto& entry : std::filesystem::directory_iterator(saves.folder))
                entries.push_back(entry.path().filename().string());
            EXPECT_EQ(entries.size(), 2u);
        }
    }
}

TEST(SaveFiles, MissingFilesLoadSilentlyWithTheStartValues)
{
    test::SavesFolder saves;
    Loaded loaded(saves);
    const CGameOptions& options = loaded.options;
    const CProfileManager& manager = loaded.manager;
    const CRecordTable& records = loaded.records;
    EXPECT_EQ(Describe(options), "window");
    EXPECT_EQ(Describe(manager), "-");
    EXPECT_EQ(Describe(records), "-1: /0/ /0/ /0/ /0/ /0/ /0/ /0/ /0/ /0/ /0/");
    EXPECT_EQ(saves.fixture.CountContaining(L"/20: "), 0);
    EXPECT_TRUE(std::filesystem::is_empty(saves.folder));
}

TEST(SaveFiles, ValuesAreReadInTheCLocaleAndRefusedWhenTheyDoNotFit)
{
    struct Case {
        const wchar_t* text;
        bool isInt, isFloat;
        int32_t i;
        float f;
    } cases[] = {
        {L"", true, true, 0, 0},
        {L"60", true, true, 60, 60},
        {L"-7", true, true, -7, -7},
        {L"60.5", false, true, 0, 60.5f},
        {L"60,5", false, false, 0, 0},
        {L"1e39", false, false, 0, 0},
        {L"1e3", false, true, 0, 1000},
        {L"nan", false, false, 0, 0},
        {L"inf", false, false, 0, 0},
        {L"abc", false, false, 0, 0},
        {L"2147483647", true, true, 2147483647, 2147483647.0f},
        {L"-2147483648", true, true, INT32_MIN, -2147483648.0f},
        {L"2147483648", false, true, 0, 2147483648.0f},
        {L"99999999999", false, true, 0, 99999999999.0f},
        {L" 5", false, false, 0, 0},
        {L"5 ", false, false, 0, 0},
        {L"0x10", false, false, 0, 0},
        {L"-", false, false, 0, 0},
    };
    for (const Case& c : cases) {
        int32_t i = 11;
        float f = 11;
        EXPECT_EQ(tesk::CSaveFileReader::ParseInt(c.text, i), c.isInt) << misc::ToNarrowUtf8(c.text);
        EXPECT_EQ(tesk::CSaveFileReader::ParseFloat(c.text, f), c.isFloat) << misc::ToNarrowUtf8(c.text);
        EXPECT_EQ(i, c.isInt ? c.i : 11) << misc::ToNarrowUtf8(c.text);
        EXPECT_EQ(f, c.isFloat ? c.f : 11) << misc::ToNarrowUtf8(c.text);
    }
}

namespace {

// Saves the records table with long names in a child process whose file
// size is limited; with SIGXFSZ ignored the write fails, else the signal
// kills the child mid-write.
int SaveInLimitedChild(const test::SavesFolder& saves, bool ignoreSignal)
{
    const pid_t pid = fork();
    if (pid == 0) {
        rlimit limit{512, 512};
        setrlimit(RLIMIT_FSIZE, &limit);
        signal(SIGXFSZ, ignoreSignal ? SIG_IGN : SIG_DFL);
        CRecordTable records;
        records.SetSavesFolder(saves.Wide());
        records.Clear();
        CProfile player(std::wstring(300, L'n'));
        for (int score = 1; score <= 10; ++score) {
            player.SetGameGUID(std::to_wstring(score));
            records.AddRecord(player, score);
        }
        records.Save();
        _exit(0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return status;
}

}  // namespace

TEST(SaveFiles, ASaveThatFailsMidWriteLeavesTheOldFileWhole)
{
    test::SavesFolder saves;
    CRecordTable records;
    records.SetSavesFolder(saves.Wide());
    records.Clear();
    records.Save();
    const std::string old = saves.Read("records.xml");
    ASSERT_LT(old.size(), 512u);

    const int failed = SaveInLimitedChild(saves, true);
    EXPECT_TRUE(WIFEXITED(failed));
    EXPECT_EQ(saves.Read("records.xml"), old);

    const int killed = SaveInLimitedChild(saves, false);
    EXPECT_TRUE(WIFSIGNALED(killed) && WTERMSIG(killed) == SIGXFSZ);
    EXPECT_EQ(saves.Read("records.xml"), old);
}

TEST(SaveFiles, NewFilesAreForTheUserOnly)
{
    test::SavesFolder saves;
    CGameOptions options;
    options.SetSavesFolder(saves.Wide());
    CProfileManager manager(options);
    manager.SetSavesFolder(saves.Wide());
    CRecordTable records;
    records.SetSavesFolder(saves.Wide());
    options.Save();
    manager.Save();
    records.Save();
    struct stat info {};
    ASSERT_EQ(stat(saves.folder.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    for (const char* name : {"options.xml", "saves.xml", "records.xml"}) {
        ASSERT_EQ(stat(saves.File(name).c_str(), &info), 0) << name;
        EXPECT_EQ(info.st_mode & 0777, 0600u) << name;
    }
}

// Players keep their saves in a synced folder, the saves folder's files
// linking there: a save replaces the file a link leads to and the link stays.
TEST(SaveFiles, SavesThroughLinksReplaceTheFilesTheyLeadToAndKeepTheLinks)
{
    test::SavesFolder saves;
    const std::string synced = saves.fixture.Game().File("synced");
    ASSERT_EQ(chmod(saves.fixture.Game().Write("synced/options.xml", "old").c_str(), 0644), 0);
    std::filesystem::create_directories(saves.folder);
    ASSERT_EQ(symlink((synced + "/options.xml").c_str(), saves.File("options.xml").c_str()), 0);
    ASSERT_EQ(symlink("../synced/saves.xml", saves.File("saves.xml").c_str()), 0);
    ASSERT_EQ(symlink("records.xml", saves.File("records.xml").c_str()), 0);

    const std::string options = SavedOptions(saves);
    CGameOptions gameOptions;
    CProfileManager manager(gameOptions);
    manager.SetSavesFolder(saves.Wide());
    manager.CreateProfile(L"Ann", true);
    manager.Save();
    CRecordTable records;
    records.SetSavesFolder(saves.Wide());
    records.Save();

    test::SavesFolder plain;
    EXPECT_EQ(options, SavedOptions(plain));
    EXPECT_EQ(test::ReadFileBytes(synced + "/options.xml"), options);
    EXPECT_EQ(Describe(Loaded(saves).manager), Describe(manager));
    EXPECT_EQ(manager.EnumProfiles(), 1u);
    std::set<std::string> kept;
    for (const char* name : {"options.xml", "saves.xml", "records.xml"}) {
        if (std::filesystem::is_symlink(saves.File(name))) kept.insert(name);
        else ADD_FAILURE() << name << " is no link any more";
    }
    EXPECT_EQ(kept.size(), 3u);
    std::set<std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(synced)) files.insert(entry.path().filename());
    EXPECT_EQ(files, (std::set<std::string>{"options.xml", "saves.xml"}));
    struct stat info {};
    ASSERT_EQ(stat((synced + "/options.xml").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0644u);
    ASSERT_EQ(stat((synced + "/saves.xml").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    // A link leading to itself is refused with its reason.
    EXPECT_EQ(saves.fixture.Count(L"misc/20: Cannot open file to save (\"" + misc::FromUtf8(saves.File("records.xml")) +
                                  L"\"): Too many levels of symbolic links"),
              1);
}

// A saves file that cannot be read is logged with the system's reason, as a
// save that cannot be written is.
TEST(SaveFiles, AFileThatCannotBeReadIsLoggedWithItsReason)
{
    const struct {
        const char* name;
        std::function<void(const std::string& path)> make;
        const wchar_t* reason;
    } cases[] = {
        {"folder", [](const std::string& path) { std::filesystem::create_directory(path); }, L"Is a directory"},
        {"link loop", [](const std::string& path) { ASSERT_EQ(symlink("saves.xml", path.c_str()), 0); },
         L"Too many levels of symbolic links"},
        {"link into a missing folder",
         [](const std::string& path) { ASSERT_EQ(symlink("missing/saves.xml", path.c_str()), 0); },
         L"No such file or directory"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::SavesFolder saves;
        c.make(saves.File("saves.xml"));
        CGameOptions options;
        CProfileManager manager(options);
        manager.SetSavesFolder(saves.Wide());
        manager.Load();
        EXPECT_EQ(
            saves.fixture.Count(L"misc/20: Save file \"" + saves.Wide() + L"/saves.xml\" cannot be read at offset 0 (" +
                                c.reason + L"); what could be read is used"),
            1);
        EXPECT_EQ(saves.WarningsNaming("saves.xml"), 1);
    }
}

TEST(SaveFiles, FiftyThousandProfilesAndRecordsLoadWhole)
{
    // Every 1000th profile repeats the guid of one 500 before it: the later
    // one gets a fresh guid and a warning, the rest keep theirs.
    constexpr int kCount = 50000;
    test::SavesFolder saves;
    std::string profiles = std::string(kDeclaration) + "<Profiles current_profile_name=\"P49999\" >\n";
    std::string records = std::string(kDeclaration) + "<Records last_record_num=\"3\" >\n";
    for (int i = 0; i < kCount; ++i) {
        const int guid = i % 1000 == 999 ? i - 500 : i;
        profiles += "<profile name=\"P" + std::to_string(i) + "\" guid=\"g-" + std::to_string(guid) +
                    "\" game_guid=\"\" step=\"\" points_count=\"" + std::to_string(i) +
                    "\" hints_count=\"0\" thermometer_points=\"0\" alpha_thermometer_points=\"0\" step_type=\"-1\" "
                    "level_state=\"0\" hints_use_count=\"0\" hints_use_flag=\"0\" />\n";
        records += "<record name=\"R" + std::to_string(i) + "\" score=\"" + std::to_string(kCount - i) +
                   "\" game_guid=\"g\" />\n";
    }
    saves.Write("saves.xml", profiles + "</Profiles>\n");
    saves.Write("records.xml", records + "</Records>\n");

    CGameOptions options;
    CProfileManager manager(options);
    manager.SetSavesFolder(saves.Wide());
    manager.Load();
    ASSERT_EQ(manager.EnumProfiles(), static_cast<unsigned>(kCount));
    std::set<std::wstring> guids;
    for (unsigned i = 0; i < manager.EnumProfiles(); ++i) {
        const CProfile& p = *manager.GetProfile(i);
        ASSERT_EQ(p.GetPointsCount(), static_cast<int>(i));
        if (i % 1000 != 999) {
            EXPECT_EQ(p.GetGUID(), L"g-" + std::to_wstring(i));
        }
        guids.insert(p.GetGUID());
    }
    EXPECT_EQ(guids.size(), static_cast<size_t>(kCount));
    EXPECT_EQ(saves.fixture.CountContaining(L"refused (taken by an earlier profile; a fresh one is made)"), kCount / 1000);
    ASSERT_TRUE(manager.GetCurrentProfile());
    EXPECT_EQ(manager.GetCurrentProfile()->GetName(), L"P49999");

    CRecordTable table;
    table.SetSavesFolder(saves.Wide());
    table.Load();
    ASSERT_EQ(table.GetRecordList().size(), static_cast<size_t>(kCount));
    EXPECT_EQ(table.GetRecordList().back().name, L"R49999");
    EXPECT_EQ(saves.WarningsNaming("records.xml"), 0);
}

// A file larger than the limit is refused unread and left as it is until a
// save replaces it: that save keeps it as ".bad" first, as a damaged one is.
TEST(SaveFiles, AFileLargerThanTheLimitIsRefusedUnreadAndKeptAsBadBeforeASave)
{
    // Sparse files of 1 GiB: reading one would take the memory the limit saves.
    constexpr uint64_t kSize = uint64_t(1) << 30;
    static_assert(kSize > vorn::core::kMaxSaveFileBytes && kSize > vorn::core::kMaxXmlFileBytes);
    const std::string level = "{0123-abcd}.sav";
    const struct {
        std::string file;
        const wchar_t* channel;
        std::function<void(const test::SavesFolder&)> loadAndSave;
    } cases[] = {
        {"options.xml", L"misc/20",
         [](const test::SavesFolder& saves) {
             Loaded loaded(saves);
             EXPECT_EQ(Describe(loaded.options), "window");
             loaded.options.Save();
         }},
        {"saves.xml", L"misc/20",
         [](const test::SavesFolder& saves) {
             Loaded loaded(saves);
             EXPECT_EQ(Describe(loaded.manager), "-");
             loaded.manager.CreateProfile(L"Ann", true);
             loaded.manager.Save();
         }},
        {"records.xml", L"misc/20",
         [](const test::SavesFolder& saves) {
             Loaded loaded(saves);
             EXPECT_EQ(Describe(loaded.records), "-1: /0/ /0/ /0/ /0/ /0/ /0/ /0/ /0/ /0/ /0/");
             loaded.records.Save();
         }},
        // A level save, read and written by a script.
        {level, L"core/20",
         [&level](const test::SavesFolder& saves) {
             const std::wstring path = misc::FromUtf8(saves.File(level));
             core::CSettings settings;
             EXPECT_FALSE(settings.LoadXml(path));
             misc::CXmlWriter writer;
             writer.Write("<save />\n");
             EXPECT_TRUE(writer.SaveToFile(path));
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        test::SavesFolder saves;
        saves.Write(c.file, kDeclaration);
        std::filesystem::resize_file(saves.File(c.file), kSize);
        struct stat before {};
        ASSERT_EQ(stat(saves.File(c.file).c_str(), &before), 0);
        // A load alone leaves the file as it is.
        Loaded{saves};
        EXPECT_EQ(std::filesystem::file_size(saves.File(c.file)), kSize);
        EXPECT_FALSE(std::filesystem::exists(saves.File(c.file) + ".bad"));

        c.loadAndSave(saves);
        EXPECT_EQ(
            saves.fixture.Count(std::wstring(c.channel) + L": File \"" + saves.Wide() + L"/" + misc::FromUtf8(c.file) +
                                L"\" of 1073741824 bytes is refused unread: a file of its kind may hold at "
                                L"most 67108864"),
            c.file == level ? 1 : 2);
        ASSERT_TRUE(std::filesystem::exists(saves.File(c.file) + ".bad"));
        struct stat kept {};
        ASSERT_EQ(stat((saves.File(c.file) + ".bad").c_str(), &kept), 0);
        EXPECT_EQ(kept.st_ino, before.st_ino);
        EXPECT_EQ(static_cast<uint64_t>(kept.st_size), kSize);
        EXPECT_LT(std::filesystem::file_size(saves.File(c.file)), 4096u);
        EXPECT_EQ(saves.fixture.CountContaining(L"refused for its size, is kept as \"" + saves.Wide() + L"/" +
                                                misc::FromUtf8(c.file) + L".bad\""),
                  1);
    }
}

TEST(SaveFiles, ADamagedFileIsKeptAsBadOnceWhileTheSameCopyIsThere)
{
    test::SavesFolder saves;
    const std::string damaged = std::string(kDeclaration) + "<Profiles current_profile_name=\"\" >\n<profile name=\"P\"";
    saves.Write("saves.xml", damaged);
    auto load = [&saves] {
        CGameOptions options;
        CProfileManager manager(options);
        manager.SetSavesFolder(saves.Wide());
        manager.Load();
    };
    auto inode = [&saves] {
        struct stat info {};
        return stat(saves.File("saves.xml.bad").c_str(), &info) == 0 ? info.st_ino : 0;
    };
    load();
    ASSERT_EQ(saves.Read("saves.xml.bad"), damaged);
    const ino_t kept = inode();
    // Each start finds the same damage: the copy is not written again.
    load();
    load();
    EXPECT_EQ(inode(), kept);
    EXPECT_EQ(saves.Read("saves.xml.bad"), damaged);
    EXPECT_EQ(saves.WarningsNaming("saves.xml"), 3);
    // Other damage takes the next free name; the first copy stays.
    const std::string other = damaged + " guid=";
    saves.Write("saves.xml", other);
    load();
    EXPECT_EQ(inode(), kept);
    EXPECT_EQ(saves.Read("saves.xml.bad"), damaged);
    EXPECT_EQ(saves.Read("saves.xml.2.bad"), other);
}

namespace {

// The entries of a folder but one: a file with its bytes (a large one with
// its size), a folder with "/", a link with its target.
std::set<std::string> FolderEntries(const std::string& folder, const std::string& except = "")
{
    std::set<std::string> entries;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (name == except) continue;
        if (entry.is_symlink())
            entries.insert(name + " -> " + std::filesystem::read_symlink(entry.path()).string());
        else if (entry.is_directory())
            entries.insert(name + "/");
        else if (entry.file_size() > 4096)
            entries.insert(name + " of " + std::to_string(entry.file_size()) + " bytes");
        else
            entries.insert(name + " = " + test::ReadFileBytes(entry.path().string()));
    }
    return entries;
}

// A file of 1 GiB holding only the declaration, with no room taken for the rest.
void WriteSparse(const std::string& path)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << kDeclaration;
    std::filesystem::resize_file(path, uint64_t(1) << 30);
}

// A level save as profiles.lua reads and writes it: through the settings
// reader and the XML writer, as the editor's files are too.
void LoadAndSaveAsAScriptDoes(const std::wstring& path)
{
    core::CSettings settings;
    settings.LoadXml(path);
    misc::CXmlWriter writer;
    writer.Write("<save />\n");
    EXPECT_TRUE(writer.SaveToFile(path));
}

}  // namespace

// A damaged save whose copy cannot be made (a full disk, a file-size limit,
// a name too long for the copy's temporary file): the line gives the system's
// reason, and the save that replaces the file keeps the file itself first,
// under a second name, which takes no room.
TEST(SaveFiles, ADamagedFileWhoseCopyCannotBeMadeIsKeptByTheSaveThatReplacesIt)
{
    // Larger than the limit; what the reader takes of it, and so the save, is small.
    const std::string damaged = std::string(kDeclaration) + "<Profiles current_profile_name=\"\" >\n<note text=\"" +
                                std::string(65536, 'x');
    const struct {
        const char* name;
        std::string file;
        rlim_t limit;  // on the size of a file written while it is read and saved; 0 for none
        const wchar_t* reason;
    } cases[] = {
        {"a file-size limit", "saves.xml", 16384, L"File too large"},
        // The copy's "<name>.bad.vorn-tmp.XXXXXX" is longer than a name may
        // be; the save's "<name>.vorn-tmp.XXXXXX" is not.
        {"a name too long for the copy's temporary file", std::string(233, 'n') + ".xml", 0, L"File name too long"},
    };
    // As in the game, a write past the limit fails with its reason instead
    // of ending the process.
    const auto handler = signal(SIGXFSZ, SIG_IGN);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::SavesFolder saves;
        saves.Write(c.file, damaged);
        const std::wstring path = misc::FromUtf8(saves.File(c.file));
        rlimit unlimited{};
        ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &unlimited), 0);
        const rlimit capped{c.limit, unlimited.rlim_max};
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, c.limit ? &capped : &unlimited), 0);
        { tesk::CSaveFileReader reader(path, L"Profiles"); }
        const std::set<std::string> read = FolderEntries(saves.folder);
        misc::CXmlWriter writer;
        writer.Write("<Profiles current_profile_name=\"\" />\n");
        const bool saved = tesk::SaveWholeFile(path, writer);
        setrlimit(RLIMIT_FSIZE, &unlimited);

        EXPECT_EQ(saves.fixture.Count(L"misc/20: Cannot keep a copy of save file \"" + path + L"\" in \"" + path +
                                      L".bad\" (" + c.reason + L"): the next save keeps the file itself first"),
                  1);
        EXPECT_EQ(read, (std::set<std::string>{c.file + " of " + std::to_string(damaged.size()) + " bytes"}));
        EXPECT_TRUE(saved);
        EXPECT_EQ(saves.fixture.Count(L"misc/10: File \"" + path + L"\", found damaged, is kept as \"" + path +
                                      L".bad\""),
                  1);
        EXPECT_EQ(FolderEntries(saves.folder, c.file + ".bad"),
                  (std::set<std::string>{c.file + " = " + writer.GetText()}));
        EXPECT_TRUE(saves.Read(c.file + ".bad") == damaged);
    }
    signal(SIGXFSZ, handler);
}

// A second damaged or oversize file never takes the name of one kept before:
// the earlier one stays as it is, the new one takes the first free name
// beside it, and the line names it. Bytes a kept file holds are kept once.
TEST(SaveFiles, AKeptFileStaysAndTheNextOneTakesTheFirstFreeName)
{
    const std::string level = "{0123-abcd}.sav";
    const struct {
        const char* name;
        std::string file;
        std::string bytes;  // empty: a file refused for its size
        std::function<void(const test::SavesFolder&)> loadAndSave;
        const wchar_t* line;  // the line that names the kept file, up to its name
    } kinds[] = {
        {"a damaged save file, copied as it is read", "saves.xml",
         std::string(kDeclaration) + "<Profiles current_profile_name=\"\" >\n<profile name=\"P\"",
         [](const test::SavesFolder& saves) { Loaded(saves).manager.Save(); }, L"misc/10: Save file \"@\" is kept as \""},
        {"a damaged level save, kept by the save that replaces it", level,
         std::string(kDeclaration) + "<save game=\"\xff\xfe\xc3\x28\" />\n",
         [&level](const test::SavesFolder& saves) { LoadAndSaveAsAScriptDoes(misc::FromUtf8(saves.File(level))); },
         L"misc/10: File \"@\", found damaged, is kept as \""},
        {"a file refused for its size, kept by the save that replaces it", "options.xml", "",
         [](const test::SavesFolder& saves) { Loaded(saves).options.Save(); },
         L"misc/10: File \"@\", refused for its size, is kept as \""},
    };
    // What the kept names hold before: "=" a file of other bytes, "==" one of
    // the same bytes, "/" a folder, "->" a link that leads nowhere.
    const struct {
        const char* name;
        std::vector<std::pair<std::string, std::string>> taken;
        std::string kept;
        bool already;
    } cases[] = {
        {"other bytes kept", {{".bad", "="}}, ".2.bad", false},
        {"a folder", {{".bad", "/"}}, ".2.bad", false},
        {"a link that leads nowhere", {{".bad", "->"}}, ".2.bad", false},
        {"two names taken", {{".bad", "="}, {".2.bad", "/"}}, ".3.bad", false},
        {"the same bytes kept", {{".bad", "=="}}, ".bad", true},
        {"the same bytes kept second", {{".bad", "="}, {".2.bad", "=="}}, ".2.bad", true},
    };
    for (const auto& kind : kinds) {
        for (const auto& c : cases) {
            // A file refused for its size is never read to compare it.
            if (kind.bytes.empty() && c.already) continue;
            SCOPED_TRACE(std::string(kind.name) + ": " + c.name);
            test::SavesFolder saves;
            for (const auto& [suffix, what] : c.taken) {
                const std::string name = kind.file + suffix;
                if (what == "/") std::filesystem::create_directories(saves.File(name));
                else if (what == "->") std::filesystem::create_symlink("gone", saves.File(name));
                else saves.Write(name, what == "==" ? kind.bytes : "kept before");
            }
            if (kind.bytes.empty()) WriteSparse(saves.File(kind.file));
            else saves.Write(kind.file, kind.bytes);
            std::set<std::string> expected = FolderEntries(saves.folder, kind.file);
            const std::string entry =
                kind.file + (kind.bytes.empty() ? " of " + std::to_string(uint64_t(1) << 30) + " bytes" : " = " + kind.bytes);
            kind.loadAndSave(saves);

            std::wstring line = kind.line;
            line.replace(line.find(L'@'), 1, misc::FromUtf8(saves.File(kind.file)));
            line += misc::FromUtf8(saves.File(kind.file + c.kept)) + (c.already ? L"\" already" : L"\"");
            EXPECT_EQ(saves.fixture.Count(line), 1) << misc::ToNarrowUtf8(line);
            if (!c.already) expected.insert(kind.file + c.kept + entry.substr(kind.file.size()));
            EXPECT_EQ(FolderEntries(saves.folder, kind.file), expected);
            EXPECT_FALSE(std::filesystem::exists(saves.File("gone")));
            EXPECT_LT(std::filesystem::file_size(saves.File(kind.file)), 4096u);
        }
    }
}

namespace {

// What a line that names a kept file adds when the folder cannot move a file
// only to a free name.
const std::wstring kFoundFree =
    L" (this folder cannot move a file only to a free name: the name was found free just before the move)";

}  // namespace

// A save file that cannot be read, in a folder that refuses hard links
// whatever its error (a FUSE folder: ENOSYS; FAT: EPERM; a file system or a
// server without them: EOPNOTSUPP, EINVAL, EIO; a file with the most links:
// EMLINK), or the rename that only takes a free name (SMB and NFS shares:
// EINVAL; a kernel without it: ENOSYS), or both: the save that replaces the
// file keeps it first, moved to its kept name where it can have no second
// one, and where the folder has no such rename, to a name found free just
// before the move, which the line says; then the save goes on. A link whose
// error says the folder takes no new name is no refusal: the file is left as
// it is, not saved over, with the reason.
TEST(SaveFiles, AnUnreadableFileInAFolderWithoutHardLinksIsKeptByAMoveAndTheSaveGoesOn)
{
    const struct {
        const char* name;
        int linkError;           // what a link answers there; 0: it is made
        int noReplaceError;      // what a rename only to a free name answers
        const wchar_t* refusal;  // why the file is left as it is; null: it is kept
    } folders[] = {
        {"a FUSE folder without links", ENOSYS, 0, nullptr},
        {"a folder without links to this user's files", EPERM, 0, nullptr},
        {"a file system without links", EOPNOTSUPP, 0, nullptr},
        {"a file with the most links", EMLINK, 0, nullptr},
        {"a server refusing links as an invalid call", EINVAL, 0, nullptr},
        {"a server failing links", EIO, 0, nullptr},
        {"an NFS share", 0, EINVAL, nullptr},
        {"an SMB share without links", EOPNOTSUPP, EINVAL, nullptr},
        {"a FUSE folder under a kernel without renameat2", ENOSYS, ENOSYS, nullptr},
        {"a folder the player may not write", EACCES, 0, L"Permission denied"},
        {"a full disk", ENOSPC, 0, L"No space left on device"},
    };
    const std::string text =
        std::string(kDeclaration) + "<Profiles current_profile_name=\"P\" >\n<profile name=\"P\" />\n</Profiles>\n";
    for (const auto& folder : folders) {
        SCOPED_TRACE(folder.name);
        test::SavesFolder saves;
        saves.Write("saves.xml", text);
        const std::string path = saves.File("saves.xml");
        const std::wstring wide = misc::FromUtf8(path);
        struct stat read {};
        ASSERT_EQ(stat(path.c_str(), &read), 0);
        {
            const test::RefusedLinks refused(saves.folder, folder.linkError, folder.noReplaceError);
            const test::FailingReads failing(path, 0, 0);
            Loaded loaded(saves);
            loaded.manager.CreateProfile(L"Ann", true);
            loaded.manager.Save();
        }
        EXPECT_EQ(saves.fixture.CountContaining(wide + L"\" cannot be read at offset 0 (Input/output error)"), 1);
        struct stat now {};
        ASSERT_EQ(stat(path.c_str(), &now), 0);
        if (folder.refusal) {
            EXPECT_EQ(saves.fixture.Count(L"misc/20: File \"" + wide + L"\", found damaged, cannot be kept as \"" +
                                          wide + L".bad\" (" + folder.refusal + L"): it is not replaced"),
                      1);
            EXPECT_EQ(FolderEntries(saves.folder), (std::set<std::string>{"saves.xml = " + text}));
            EXPECT_EQ(now.st_ino, read.st_ino);
            continue;
        }
        const bool foundFree = folder.linkError != 0 && folder.noReplaceError != 0;
        EXPECT_EQ(saves.fixture.Count(L"misc/10: File \"" + wide + L"\", found damaged, is kept as \"" + wide +
                                      L".bad\"" + (foundFree ? kFoundFree : L"")),
                  1);
        struct stat kept {};
        if (stat((path + ".bad").c_str(), &kept) != 0) {
            ADD_FAILURE() << "nothing is kept";
            continue;
        }
        EXPECT_EQ(kept.st_ino, read.st_ino);
        EXPECT_EQ(saves.Read("saves.xml.bad"), text);
        EXPECT_NE(now.st_ino, read.st_ino);
        EXPECT_NE(saves.Read("saves.xml").find("name=\"Ann\""), std::string::npos) << saves.Read("saves.xml");
    }
}

// A damaged save read whole, in a folder without the rename that only takes
// a free name (SMB and NFS shares answer EINVAL, a kernel without it
// ENOSYS): its copy takes the first free kept name, found free just before
// the copy is moved there, which the line says; a name taken stays as it was.
TEST(SaveFiles, ADamagedFilesCopyInAFolderWithoutARenameOnlyToAFreeNameTakesANameFoundFree)
{
    const std::string damaged =
        std::string(kDeclaration) + "<Profiles current_profile_name=\"\" >\n<profile name=\"P\"";
    const int errors[] = {EINVAL, ENOSYS, EOPNOTSUPP};
    for (const int noReplaceError : errors) {
        for (const bool taken : {false, true}) {
            SCOPED_TRACE(std::string(std::strerror(noReplaceError)) + (taken ? ", the first name taken" : ""));
            test::SavesFolder saves;
            saves.Write("saves.xml", damaged);
            if (taken) saves.Write("saves.xml.bad", "kept before");
            const std::string kept = taken ? "saves.xml.2.bad" : "saves.xml.bad";
            {
                const test::RefusedLinks refused(saves.folder, 0, noReplaceError);
                Loaded loaded(saves);
                loaded.manager.CreateProfile(L"Ann", true);
                loaded.manager.Save();
            }
            EXPECT_EQ(saves.fixture.Count(L"misc/10: Save file \"" + misc::FromUtf8(saves.File("saves.xml")) +
                                          L"\" is kept as \"" + misc::FromUtf8(saves.File(kept)) + L"\"" + kFoundFree),
                      1);
            EXPECT_EQ(saves.Read(kept), damaged);
            if (taken) EXPECT_EQ(saves.Read("saves.xml.bad"), "kept before");
            EXPECT_NE(saves.Read("saves.xml").find("name=\"Ann\""), std::string::npos) << saves.Read("saves.xml");
        }
    }
}

// Every file the game reads and later rewrites, whoever reads and writes it
// (the game's own classes; scripts through the settings reader and the XML
// writer: the level saves, the editor's files), damaged in any way: cut
// short, a byte that stops the scan, a second root, a value without quotes,
// bytes that are not UTF-8, a NUL byte or a reference to one, no XML, larger
// than its limit, a read that fails (a bad sector, a file the player may not
// read). Each gets one line naming it and the place where the damage is as it
// is read, and what it holds is kept before the first save replaces it: the
// kept file holds its very bytes.
TEST(SaveFiles, EveryFileTheGameReadsAndRewritesIsKeptBeforeItIsReplacedWhateverItsDamage)
{
    const auto scriptFile = [](const std::string& file) {
        return [file](const test::SavesFolder& saves) {
            LoadAndSaveAsAScriptDoes(misc::FromUtf8(saves.fixture.Game().File(file)));
        };
    };
    const struct {
        std::string file;  // in the game's data folder
        std::string root;
        std::function<void(const test::SavesFolder&)> loadAndSave;
    } files[] = {
        {"saves/options.xml", "Options", [](const test::SavesFolder& saves) { Loaded(saves).options.Save(); }},
        {"saves/saves.xml", "Profiles", [](const test::SavesFolder& saves) { Loaded(saves).manager.Save(); }},
        {"saves/records.xml", "Records", [](const test::SavesFolder& saves) { Loaded(saves).records.Save(); }},
        {"saves/{0123-abcd}.sav", "save", scriptFile("saves/{0123-abcd}.sav")},
        {"editor/quest.xml", "Quest", scriptFile("editor/quest.xml")},
        {"editor/walk.xml", "Clip", scriptFile("editor/walk.xml")},
    };
    // The damage comes after the declaration and the root's start tag, which
    // take the first two lines.
    const auto start = [](const std::string& root) { return std::string(kDeclaration) + "<" + root + " >\n"; };
    const auto whole = [&start](const std::string& root) {
        return start(root) + "<entry id=\"a\" />\n</" + root + ">\n";
    };
    const auto at = [](int line, int column, size_t offset) {
        return L"is damaged at line " + std::to_wstring(line) + L", column " + std::to_wstring(column) + L" (offset " +
               std::to_wstring(offset) + L"): ";
    };
    // A file whose third line is given, closed after it; and what is said of
    // the first place in it where a text is found, on that line.
    const auto thirdLine = [&start](const std::string& line) {
        return [&start, line](const std::string& root) { return start(root) + line + "\n</" + root + ">\n"; };
    };
    const auto saidAt = [&at](int column, const std::string& found, const std::wstring& what) {
        return [&at, column, found, what](const std::string& text) { return at(3, column, text.find(found)) + what; };
    };
    // How the file fails to read (FailingReads.h).
    enum Fault { kReads, kFailsAtItsStart, kFailsOnItsThirdLine, kMayNotBeRead };
    const struct {
        const char* name;
        std::function<std::string(const std::string& root)> text;  // empty: 1 GiB
        // What the line says after the file's name, given the text.
        std::function<std::wstring(const std::string& text)> said;
        Fault fault;
    } damages[] = {
        {"cut short", [&start](const std::string& root) { return start(root) + "<entry id=\"a"; },
         [&at](const std::string& text) { return at(3, 13, text.size()) + L"the file ends inside a value"; }, kReads},
        {"a \"/\" inside a tag",
         [&start](const std::string& root) {
             return start(root) + "<entry name=\"P1\"/guid=\"{0123}\" />\n<entry name=\"P2\" />\n</" + root + ">\n";
         },
         [&at](const std::string& text) {
             return at(3, 17, text.find("/guid")) +
                    L"a \"/\" inside a tag that is not followed by \">\", where the reading stops";
         },
         kReads},
        {"two roots",
         [&start](const std::string& root) {
             return start(root) + "</" + root + ">\n<" + root + " >\n</" + root + ">\n";
         },
         [&at](const std::string& text) {
             return at(4, 1, text.find("\n<", text.find("</")) + 1) + L"a second root element";
         },
         kReads},
        {"a value without quotes",
         [&start](const std::string& root) { return start(root) + "<entry id=a />\n</" + root + ">\n"; },
         [&at](const std::string& text) {
             return at(3, 11, text.find("=a ") + 1) + L"an attribute without a quoted value";
         },
         kReads},
        {"bytes that are not UTF-8",
         [&start](const std::string& root) {
             return start(root) + "<entry id=\"\xff\xfe\xc3\x28\" />\n</" + root + ">\n";
         },
         [&at](const std::string& text) {
             return at(3, 12, text.find('\xff')) + L"bytes that are not UTF-8 in element \"entry\"";
         },
         kReads},
        // A NUL byte anywhere, and a reference to one, would reach the tree
        // whole but be cut off by the save that replaces the file.
        {"a NUL in a value", thirdLine("<entry id=\"Clo" + kNul + "ser\" />"), saidAt(15, kNul, L"a NUL byte"), kReads},
        {"a reference to a NUL in a value", thirdLine("<entry id=\"Clo&#x00;ser\" />"),
         saidAt(15, "&#x00;", L"a reference to a NUL byte"), kReads},
        {"a NUL in a name", thirdLine("<en" + kNul + "try id=\"a\" />"), saidAt(4, kNul, L"a NUL byte"), kReads},
        {"a NUL in a text", thirdLine("<entry id=\"a\">" + kNul + "</entry>"), saidAt(15, kNul, L"a NUL byte"), kReads},
        {"no XML", [](const std::string&) { return std::string("PK\x03\x04 no XML\n"); },
         [&at](const std::string&) { return at(1, 1, 0) + L"no XML declaration"; }, kReads},
        {"larger than its limit", [](const std::string&) { return std::string(); },
         [](const std::string&) {
             return std::wstring(
                 L"of 1073741824 bytes is refused unread: a file of its kind may hold at most 67108864");
         },
         kReads},
        {"a read that fails at its start", whole,
         [](const std::string&) { return std::wstring(L"cannot be read at offset 0 (Input/output error)"); },
         kFailsAtItsStart},
        {"a read that fails on its third line", whole,
         [](const std::string& text) {
             return L"cannot be read at offset " + std::to_wstring(text.find("<entry")) + L" (Input/output error)";
         },
         kFailsOnItsThirdLine},
        {"a file the player may not read", whole,
         [](const std::string&) { return std::wstring(L"cannot be read at offset 0 (Permission denied)"); },
         kMayNotBeRead},
    };
    for (const auto& f : files) {
        for (const auto& damage : damages) {
            SCOPED_TRACE(f.file + ": " + damage.name);
            test::SavesFolder saves;
            const std::string path = saves.fixture.Game().File(f.file);
            const std::wstring widePath = misc::FromUtf8(path);
            const std::string text = damage.text(f.root);
            if (text.empty()) WriteSparse(path);
            else saves.fixture.Game().Write(f.file, text);
            struct stat read {};
            ASSERT_EQ(stat(path.c_str(), &read), 0);
            {
                // As a bad sector or a file of another user, for root too.
                std::optional<test::FailingReads> failing;
                if (damage.fault == kFailsAtItsStart) failing.emplace(path, 0, 0);
                if (damage.fault == kFailsOnItsThirdLine) failing.emplace(path, 0, text.find("<entry"));
                if (damage.fault == kMayNotBeRead) failing.emplace(path, EACCES, 0);
                f.loadAndSave(saves);
            }

            const std::wstring said = damage.said(text);
            int lines = 0;
            for (const std::wstring& line : saves.fixture.m_Log)
                lines += line.find(widePath) != std::wstring::npos && line.find(said) != std::wstring::npos &&
                         (line.find(L"/20: ") != std::wstring::npos || line.find(L"/30: ") != std::wstring::npos);
            EXPECT_EQ(lines, 1) << misc::ToNarrowUtf8(said);
            EXPECT_EQ(saves.fixture.CountContaining(L" is kept as \"" + widePath + L".bad\""), 1);
            struct stat kept {};
            if (stat((path + ".bad").c_str(), &kept) != 0) {
                ADD_FAILURE() << "nothing is kept";
                continue;
            }
            if (text.empty()) {
                EXPECT_EQ(kept.st_ino, read.st_ino);
                EXPECT_EQ(static_cast<uint64_t>(kept.st_size), uint64_t(1) << 30);
            } else {
                EXPECT_EQ(test::ReadFileBytes(path + ".bad"), text);
            }
            const std::string saved = test::ReadFileBytes(path);
            EXPECT_EQ(saved.rfind(kDeclaration, 0), 0u) << saved;
            EXPECT_LT(saved.size(), 4096u);
            EXPECT_EQ(saved.find('\xff'), std::string::npos);
        }
    }
}

// What the start's sweep of the saves folder takes: every file with the
// writers' mark from before the start, whatever file it was to replace (a
// save, a script's download, a file of no known kind); nothing without the
// mark, nothing newer, no folder, nothing in a folder within.
TEST(SaveFiles, EveryWritersLeftoverFromBeforeTheStartIsRemoved)
{
    test::SavesFolder saves;
    // A save killed mid-write leaves its temporary file beside the target.
    CRecordTable records;
    records.SetSavesFolder(saves.Wide());
    records.Clear();
    records.Save();
    EXPECT_TRUE(WIFSIGNALED(SaveInLimitedChild(saves, false)));
    std::vector<std::string> killed;
    for (const auto& entry : std::filesystem::directory_iterator(saves.folder))
        if (entry.path().filename().string().rfind("records.xml.", 0) == 0) killed.push_back(entry.path().filename());
    ASSERT_EQ(killed.size(), 1u);

    const char* leftovers[] = {
        "saves.xml.vorn-tmp.Ab12Cd",       "options.xml.bad.vorn-tmp.x1Y2z3", "options.xml.2.bad.vorn-tmp.z1Y2x3",
        "{0123-abcd}.sav.vorn-tmp.QWERTY", "dl-0.bin.vorn-tmp.Ab12Cd",        "news.txt.vorn-tmp.a1B2c3",
        "picture.png.vorn-tmp.000000",     "noextension.vorn-tmp.ZZZZZZ",     ".hidden.vorn-tmp.Ab12Cd"};
    // Only the writer's own mark counts: a player's backup and a file of the
    // same shape without the mark stay.
    const char* others[] = {
        "saves.xml",        "saves.xml.backup",         "saves.xml.Ab12Cd",           "dl-0.bin",
        "dl-0.bin.part",    "saves.xml.vorn-tmp.Ab12C", "saves.xml.vorn-tmp.Ab-2Cd",  "dl-0.bin.vorn-tmp.Ab12Cd.old",
        ".vorn-tmp.Ab12Cd", "saves.xmlvorn-tmp.Ab12Cd", "records.xml.vorn-tmp.N3wer1"};
    for (const char* name : leftovers) saves.Write(name, "<");
    for (const char* name : others) saves.Write(name, "<");
    std::filesystem::create_directory(saves.File("saves.xml.Folder"));
    std::filesystem::create_directory(saves.File("folder.vorn-tmp.Ab12Cd"));
    saves.Write("downloads/dl-1.bin.vorn-tmp.Ab12Cd", "<");
    // Everything but the newest file dates from before this process started.
    const timespec old[2] = {{0, UTIME_OMIT}, {platform::ProcessStartTimeNs() / 1000000000 - 3600, 0}};
    for (const auto& entry : std::filesystem::recursive_directory_iterator(saves.folder))
        if (entry.path().filename() != "records.xml.vorn-tmp.N3wer1") utimensat(AT_FDCWD, entry.path().c_str(), old, 0);

    tesk::RemoveLeftoverTemporaries(saves.Wide());
    std::set<std::string> remaining;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(saves.folder))
        remaining.insert(std::filesystem::relative(entry.path(), saves.folder).string());
    std::set<std::string> expected(std::begin(others), std::end(others));
    expected.insert({"records.xml", "saves.xml.Folder", "folder.vorn-tmp.Ab12Cd", "downloads",
                     "downloads/dl-1.bin.vorn-tmp.Ab12Cd"});
    EXPECT_EQ(remaining, expected);
    EXPECT_EQ(saves.fixture.CountContaining(L", left by a write that was cut short"),
              static_cast<int>(std::size(leftovers)) + 1);
    EXPECT_EQ(saves.fixture.CountContaining(L"misc/10: Removed \"" + saves.Wide() + L"/dl-0.bin.vorn-tmp.Ab12Cd\""), 1);
}

// A save cut short through a link leaves its temporary file beside the end
// of the link's chain, in another folder: the start's sweep follows the link
// there and takes only the leftovers of that file; so for a link of any
// other file of the saves folder (a script's download through it).
TEST(SaveFiles, LeftoversBesideTheEndOfALinkAreRemoved)
{
    test::SavesFolder saves;
    vorn::test::TempFolder elsewhere;
    ASSERT_EQ(symlink("real.xml", elsewhere.File("link.xml").c_str()), 0);
    ASSERT_EQ(symlink(elsewhere.File("link.xml").c_str(), saves.File("records.xml").c_str()), 0);
    CRecordTable records;
    records.SetSavesFolder(saves.Wide());
    records.Clear();
    records.Save();
    ASSERT_TRUE(std::filesystem::is_regular_file(elsewhere.File("real.xml")));
    EXPECT_TRUE(WIFSIGNALED(SaveInLimitedChild(saves, false)));
    std::vector<std::string> killed;
    for (const auto& entry : std::filesystem::directory_iterator(elsewhere.Path()))
        if (entry.path().filename().string().rfind("real.xml.vorn-tmp.", 0) == 0) killed.push_back(entry.path());
    ASSERT_EQ(killed.size(), 1u);
    ASSERT_EQ(symlink(elsewhere.File("news.bin").c_str(), saves.File("news.bin").c_str()), 0);
    elsewhere.Write("news.bin.vorn-tmp.Ab12Cd", "<");

    // Leftovers of other files there are not the saves folder's to take.
    const char* others[] = {"other.xml.vorn-tmp.Ab12Cd", "link.xml.vorn-tmp.Ab12Cd", "real.xml.backup",
                            "areal.xml.vorn-tmp.Ab12Cd", "news.txt.vorn-tmp.Ab12Cd"};
    for (const char* name : others) elsewhere.Write(name, "<");
    const timespec old[2] = {{0, UTIME_OMIT}, {platform::ProcessStartTimeNs() / 1000000000 - 3600, 0}};
    for (const auto& entry : std::filesystem::directory_iterator(elsewhere.Path()))
        utimensat(AT_FDCWD, entry.path().c_str(), old, AT_SYMLINK_NOFOLLOW);

    tesk::RemoveLeftoverTemporaries(saves.Wide());
    std::set<std::string> remaining;
    for (const auto& entry : std::filesystem::directory_iterator(elsewhere.Path()))
        remaining.insert(entry.path().filename().string());
    std::set<std::string> expected(std::begin(others), std::end(others));
    expected.insert({"real.xml", "link.xml"});
    EXPECT_EQ(remaining, expected);
    EXPECT_EQ(saves.fixture.Count(L"misc/10: Removed \"" + misc::FromUtf8(killed[0]) +
                                  L"\", left by a write that was cut short"),
              1);
    EXPECT_EQ(saves.fixture.Count(L"misc/10: Removed \"" + misc::FromUtf8(elsewhere.File("news.bin.vorn-tmp.Ab12Cd")) +
                                  L"\", left by a write that was cut short"),
              1);
}

TEST(SaveFiles, OptionsRefuseValuesThatAreNoFiniteNumbers)
{
    test::SavesFolder saves;
    CGameOptions options;
    options.SetSavesFolder(saves.Wide());
    options.SelectProfile(L"g");
    options.SetSoundVolume(40);
    options.SetMusicVolume(30);
    options.SetVoiceVolume(20);
    options.SetBrightness(0.5f);
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    options.SetSoundVolume(nan);
    options.SetMusicVolume(inf);
    options.SetVoiceVolume(-inf);
    options.SetBrightness(-nan);
    EXPECT_EQ(options.GetSoundVolume(), 40);
    EXPECT_EQ(options.GetMusicVolume(), 30);
    EXPECT_EQ(options.GetVoiceVolume(), 20);
    EXPECT_EQ(options.GetBrightness(), 0.5f);
    EXPECT_EQ(saves.fixture.Count(L"misc/20: Option \"music_volume\": value inf refused (not a finite number); the "
                                  L"option keeps 30.000000"),
              1);
    EXPECT_EQ(saves.fixture.CountContaining(L"refused (not a finite number); the option keeps"), 4);

    // What is saved loads again as it was, without a warning.
    options.SetMusicVolume(std::numeric_limits<float>::max());
    options.SetVoiceVolume(-std::numeric_limits<float>::denorm_min());
    options.UpdateLocalSettings();
    options.Save();
    CGameOptions loaded;
    loaded.SetSavesFolder(saves.Wide());
    loaded.Load();
    loaded.SelectProfile(L"g");
    EXPECT_EQ(loaded.GetSoundVolume(), 40);
    EXPECT_EQ(loaded.GetMusicVolume(), std::numeric_limits<float>::max());
    EXPECT_EQ(loaded.GetBrightness(), 0.5f);
    EXPECT_EQ(saves.WarningsNaming("options.xml"), 0);
}
