// The quest file against its floors, on a generated quest of about 8 MB:
// 10 levels of 10 scenes, each scene with 200 pictures, 25 state groups of 4
// pictures and 10 areas of 6 points (30,000 pictures in all), every object
// with a hint, a sound, one or two scripts and a texture of the resources.
// Load: the quest's Load of "properties/quest.xml" against the settings
// reader's LoadXml of the same file, which Load itself runs (the parse floor).
// Save: the quest's Save against TinyXML's SaveFile of that document.
// Profiles: the profile manager's Load of a "saves.xml" of 50,000 profiles
// against the settings reader's LoadXml of the same file.
// Each figure is the median of rounds that time one side and then the other
// in this thread's processor time, so load from other processes falls on both
// sides alike. Both run on the C library's default heap, as the game does.
#include <tinyxml.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "core/Settings.h"
#include "game/GameOptions.h"
#include "game/ProfileManager.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/PngFile.h"
#include "quest/Area.h"
#include "quest/ImageObject.h"
#include "quest/Level.h"
#include "quest/Quest.h"
#include "quest/Scene.h"
#include "quest/SceneGroup.h"

using namespace vorn;
using bench::Median;
using bench::ThreadMilliseconds;
using hobe::CArea;
using hobe::CAreaPoint;
using hobe::CImageObject;
using hobe::CLevel;
using hobe::CQuest;
using hobe::CScene;
using hobe::CSceneGroup;

namespace {

const int kLevels = bench::Size(10, 1), kScenes = bench::Size(10, 2), kPictures = bench::Size(200, 20);
constexpr int kGroups = 25, kStates = 4, kAreas = 10, kPoints = 6;
constexpr int kTextures = 8;
const int kRounds = bench::Size(11, 1);

void PrintRatio(const char* label, double ours, double floor, double limit)
{
    const double ratio = ours / floor;
    std::printf("%-34s %8.2f ms / %8.2f ms = %5.2f  (target <= %.2f)  %s\n", label, ours, floor, ratio, limit,
                vorn::bench::Verdict(vorn::bench::Judge(ratio, limit, 1)));
}

volatile long g_Sink;

// A folder with the pictures the objects name, registered as resources.
class QuestBenchApp : public bench::BenchApp {
public:
    QuestBenchApp() : BenchApp("vorn-quest-bench-")
    {
        std::string resources = "<?xml version=\"1.0\"?>\n<Resources>\n";
        for (int i = 0; i < kTextures; ++i) {
            platform::gfx::Image image;
            image.width = 16 + i;
            image.height = 12 + i;
            image.pixels.assign(size_t(image.width) * image.height, 0xFF806040u + i);
            const std::string name = "pic" + std::to_string(i);
            platform::gfx::WritePng(Folder() + "/" + name + ".png", image, true);
            resources += "<image id=\"" + name + "\" file=\"" + name + ".png\"/>\n";
        }
        resources += "</Resources>\n";
        Start(Folder(), false);
        core::CSettings settings;
        settings.ParseXml(resources.data(), resources.size());
        m_ResourceManager->LoadResources(settings.GetFirstChild());
        std::filesystem::create_directories(Folder() + "/properties");
    }
};

std::wstring Id(const char* kind, int a, int b = -1)
{
    std::string id = kind + std::to_string(a);
    if (b >= 0) id += "_" + std::to_string(b);
    return std::wstring(id.begin(), id.end());
}

CImageObject* Picture(int n, const std::wstring& id)
{
    CImageObject* image = new CImageObject;
    image->SetId(id);
    image->SetHint(L"Hint of " + id);
    image->SetLuaScript("quest.Take(self)", hobe::CBaseSceneObject::ScriptMouseClick);
    if (n % 2 == 0) image->SetLuaScript("quest.Hover(self)", hobe::CBaseSceneObject::ScriptMouseEnter);
    image->SetSound(L"pick_up");
    image->SetObjectFlags(n % 3 == 0 ? hobe::CBaseSceneObject::ObjectFlagHidden : 0);
    image->SetPos(misc::Vector<float>(float(n % 1024) + 0.5f, float(n % 768) * 0.75f));
    image->SetAngle(n % 7 == 0 ? 0.785f : 0.0f);
    image->SetSize(misc::Vector<float>(float(32 + n % 64), float(24 + n % 48)));
    image->SetTextureId(Id("pic", n % kTextures));
    return image;
}

CQuest MakeQuest()
{
    CQuest quest;
    int n = 0;
    for (int l = 0; l < kLevels; ++l) {
        CLevel::Ptr level = new CLevel;
        level->SetId(Id("L", l));
        level->SetSound(L"take", CLevel::SoundMovingToABox);
        for (int s = 0; s < kScenes; ++s) {
            CScene::Ptr scene = new CScene;
            scene->SetId(Id("scene", l, s));
            scene->SetSize(misc::Vector<float>(1024, 768));
            scene->SetFlags(s == 0 ? CScene::FlagMainScene : 0);
            for (int p = 0; p < kPictures; ++p)
                scene->InsertObject(Picture(n++, Id("object", l * kScenes + s, p)), nullptr);
            for (int g = 0; g < kGroups; ++g) {
                CSceneGroup* group = new CSceneGroup;
                group->SetId(Id("group", l * kScenes + s, g));
                group->SetHint(L"Group");
                for (int i = 0; i < kStates; ++i) group->InsertChild(Picture(n++, Id("state", g, i)), nullptr);
                scene->InsertObject(group, nullptr);
            }
            for (int a = 0; a < kAreas; ++a) {
                CArea* area = new CArea;
                area->SetId(Id("area", a));
                for (int i = 0; i < kPoints; ++i)
                    area->InsertPoint(new CAreaPoint(misc::Vector<float>(a * 50.0f + i * 7.25f, i * 31.5f)), nullptr);
                scene->InsertArea(area, nullptr);
            }
            level->InsertScene(scene, nullptr);
        }
        quest.InsertLevel(level, nullptr);
    }
    return quest;
}

// The quest's Load against LoadXml of its file; returns the levels loaded.
unsigned LoadCase(const char* label, double limit)
{
    std::vector<double> loaded, parsed;
    unsigned levels = 0;
    const auto load = [&levels] {
        const double start = ThreadMilliseconds();
        CQuest quest;
        quest.Load();
        levels = quest.EnumLevels();
        return ThreadMilliseconds() - start;
    };
    // The floor's tree is freed inside the timing, as Load frees its own.
    const auto parse = [] {
        const double start = ThreadMilliseconds();
        {
            core::CSettings settings;
            g_Sink = settings.LoadXml(L"properties/quest.xml");
        }
        return ThreadMilliseconds() - start;
    };
    for (int round = -bench::Size(2, 0); round < kRounds; ++round) {
        // Each side goes first in every other round, so neither always finds the heap the other left.
        double ours, floor;
        if (round % 2 == 0) {
            ours = load();
            floor = parse();
        } else {
            floor = parse();
            ours = load();
        }
        if (round < 0) continue;
        loaded.push_back(ours);
        parsed.push_back(floor);
    }
    if (limit > 0) PrintRatio(label, Median(loaded), Median(parsed), limit);
    else
        std::printf("%-34s %8.2f ms / %8.2f ms = %5.2f  (no target)\n", label, Median(loaded), Median(parsed),
                    Median(loaded) / Median(parsed));
    return levels;
}

// The profile manager's Load of 50,000 profiles against LoadXml of their file.
void ProfilesCase(const std::string& folder)
{
    constexpr int kProfiles = 50000;
    const std::string saves = folder + "/saves";
    std::filesystem::create_directories(saves);
    // No current profile: choosing one applies its options to an application this benchmark has not.
    std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Profiles current_profile_name=\"\" >\n";
    for (int i = 0; i < kProfiles; ++i)
        text += "<profile name=\"P" + std::to_string(i) + "\" guid=\"{" + std::to_string(1000000 + i) +
                "-4e5f-8a9b-0c1d2e3f4a5b}\" game_guid=\"{game-" + std::to_string(i % 7) + "}\" step=\"L" +
                std::to_string(i % 12) + "\" points_count=\"" + std::to_string(i * 10) +
                "\" hints_count=\"3\" thermometer_points=\"40\" alpha_thermometer_points=\"20\" step_type=\"1\" "
                "level_state=\"2\" hints_use_count=\"5\" hints_use_flag=\"1\" />\n";
    text += "</Profiles>\n";
    const std::string file = saves + "/saves.xml";
    FILE* out = std::fopen(file.c_str(), "wb");
    if (!out || std::fwrite(text.data(), 1, text.size(), out) != text.size() || std::fclose(out) != 0) {
        std::printf("the profiles file could not be written\n");
        return;
    }
    const std::wstring wideSaves(saves.begin(), saves.end());
    const std::wstring wideFile(file.begin(), file.end());
    tesk::CGameOptions options;
    std::vector<double> loaded, parsed;
    unsigned count = 0;
    for (int round = -1; round < kRounds; ++round) {
        double ours, floor;
        {
            tesk::CProfileManager manager(options);
            manager.SetSavesFolder(wideSaves);
            ours = ThreadMilliseconds();
            manager.Load();
            ours = ThreadMilliseconds() - ours;
            count = manager.EnumProfiles();
        }
        floor = ThreadMilliseconds();
        {
            core::CSettings settings;
            g_Sink = settings.LoadXml(wideFile);
        }
        floor = ThreadMilliseconds() - floor;
        if (round < 0) continue;
        loaded.push_back(ours);
        parsed.push_back(floor);
    }
    std::printf("profiles: %d in %.1f MB\n", kProfiles, text.size() / 1e6);
    PrintRatio("Profiles Load / LoadXml", Median(loaded), Median(parsed), 2.0);
    if (count != kProfiles) std::printf("the profiles did not load whole (%u of %d)\n", count, kProfiles);
}

}  // namespace

int main()
{
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    QuestBenchApp app;
    const std::string file = app.Folder() + "/properties/quest.xml";
    const std::wstring wideFile(file.begin(), file.end());
    const std::string copy = app.Folder() + "/copy.xml";
    const std::string tinyCopy = app.Folder() + "/tiny.xml";
    if (!MakeQuest().Save(wideFile)) {
        std::printf("the generated quest could not be written\n");
        return 1;
    }

    std::printf("quest of %d levels, %d pictures, %.1f MB; medians of %d rounds, thread time\n", kLevels,
                kLevels * kScenes * (kPictures + kGroups * kStates), std::filesystem::file_size(file) / 1e6, kRounds);
    const unsigned levels = LoadCase("Load / CSettings::LoadXml", 1.6);
    if (levels != unsigned(kLevels)) std::printf("the quest did not load whole (%d levels expected)\n", kLevels);

    CQuest quest;
    quest.Load();
    TiXmlDocument document;
    if (!document.LoadFile(file.c_str())) {
        std::printf("TinyXML could not read the generated quest\n");
        return 1;
    }
    std::vector<double> saved, tinySaved;
    for (int round = -bench::Size(2, 0); round < kRounds; ++round) {
        double start = ThreadMilliseconds();
        g_Sink = quest.Save(std::wstring(copy.begin(), copy.end()));
        start = ThreadMilliseconds() - start;
        double floor = ThreadMilliseconds();
        g_Sink = document.SaveFile(tinyCopy.c_str());
        floor = ThreadMilliseconds() - floor;
        if (round < 0) continue;
        saved.push_back(start);
        tinySaved.push_back(floor);
    }

    PrintRatio("Save / TiXmlDocument::SaveFile", Median(saved), Median(tinySaved), 1.2);
    // The profile manager and its options take the process's application for the game's, which this one is not.
    bench::WithoutApplication([&] { ProfilesCase(app.Folder()); });
    return bench::ExitCode();
}
