// Quest files: the text of one read as "properties/quest.xml" by the quest's
// Load, then every level saved in full and in structure-only mode, read back
// and saved again: from the second round on the text must stay the same. The
// loaded quest is also cloned, drawn on a headless 64 x 64 renderer and hit
// tested. The game folder (the current folder) holds the clip and the
// pictures a quest file may name ("lantern"; "key" and its "key_mask").
// Watching files is off: nothing starts threads.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "anim/ClipLibrary.h"
#include "core/Settings.h"
#include "core/SettingsGroup.h"
#include "core/XmlElement.h"
#include "core/XmlWriter.h"
#include "graphics/Renderer.h"
#include "quest/Level.h"
#include "quest/Quest.h"
#include "quest/Scene.h"
#include "quest/SceneGroup.h"
#include "tests/fuzz/support/GameFolder.h"
#include "tests/fuzz/support/GameFuzzApp.h"

using hobe::CLevel;
using hobe::CQuest;
using hobe::CScene;
using vorn::fuzz::WritePicture;
using vorn::fuzz::WriteText;

namespace {

constexpr unsigned kScreen = 64;

const char* const kLanternClip = R"(<?xml version="1.0" encoding="UTF-8"?>
<Clip id="lantern" x="0" y="0" w="32" h="48">
  <image id="body" vis="true" p="16 24" py="-8 -12 8 -12 8 12 -8 12" c="#255 255 255 255" at="2" i_id="key">
    <kp t="0" itpl="true" p="16 24"/>
    <kp t="400" itpl="true" p="20 24"/>
  </image>
</Clip>
)";

const char* const kResources = R"(<?xml version="1.0" encoding="UTF-8"?>
<Resources>
  <image id="key" file="images/key.png"/>
  <image id="key_mask" file="images/key_mask.png"/>
</Resources>
)";

class QuestFuzzApp : public vorn::fuzz::GameFuzzApp {
public:
    explicit QuestFuzzApp(const std::string& game) : GameFuzzApp(game) { OpenScreen(kScreen); }
};

// Made once and kept for the whole run, as the clip library is.
QuestFuzzApp& App()
{
    static QuestFuzzApp* const app = [] {
        const std::filesystem::path game = vorn::fuzz::PrepareGameFolder();
        WriteText(game / "clips/lantern.xml", kLanternClip);
        WriteText(game / "clips/groups.xml", "<?xml version=\"1.0\"?>\n<groups/>\n");
        WriteText(game / "properties/resources.xml", kResources);
        // Transparent corners, so that hit tests see both answers.
        WritePicture(game / "images/key.png", 8, 6, 0xFFE0A040, true);
        WritePicture(game / "images/key_mask.png", 4, 3, 0xFFFFFFFF, true);

        vorn::misc::anim::CClipLibrary::Instance().Unload();
        return new QuestFuzzApp(game.string());
    }();
    return *app;
}

// The levels as the quest writes them, in one mode.
std::string Save(const CQuest& quest, bool structureOnly)
{
    vorn::misc::CXmlWriter writer(true);
    {
        vorn::misc::CXmlElement root(writer, "Quest");
        for (auto it = quest.GetLevels(); !it.IsEnd(); it.Next()) it.Get()->Save(root, structureOnly);
    }
    return writer.GetText();
}

// The text read back as the quest reads its file, in one mode.
CQuest Load(const std::string& text, bool structureOnly)
{
    vorn::core::CSettings settings;
    // What the writer writes the reader must read.
    if (!settings.ParseXml(text.data(), text.size())) std::abort();
    CQuest quest;
    const CLevel* last = nullptr;
    for (vorn::core::SettingsGroupPtr element = settings.GetChildRef(L"level", true); element;
         element = element->GetNextSiblingRef()) {
        CLevel::Ptr level = new CLevel;
        level->Load(*element, structureOnly);
        quest.InsertLevel(level, last);
        last = level.get();
    }
    return quest;
}

void Use(const CQuest& quest)
{
    vorn::graphics::CRenderer& renderer = App().Renderer();
    App().Step(20);
    for (auto levels = quest.GetLevels(); !levels.IsEnd(); levels.Next()) {
        const CLevel::Ptr copy = levels.Get()->Clone();
        for (auto scenes = copy->GetScenes(); !scenes.IsEnd(); scenes.Next()) {
            CScene& scene = *scenes.Get();
            scene.UpdateGame();
            if (renderer.BeginScene()) {
                scene.DrawGame(renderer);
                scene.DrawInEditor(renderer);
                renderer.EndScene();
            }
            for (auto objects = scene.GetChilds(); !objects.IsEnd(); objects.Next())
                for (float x : {-1.0f, 0.5f, 3.0f, 200.0f})
                    objects.Get()->HitTest(vorn::misc::Vector<float>(x, x * 0.75f));
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    App();
    {
        std::ofstream file("properties/quest.xml", std::ios::binary | std::ios::trunc);
        file.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
        if (!file) std::abort();
    }
    CQuest quest;
    quest.Load();
    Use(quest);

    for (bool structureOnly : {false, true}) {
        const std::string first = Save(quest, structureOnly);
        const std::string second = Save(Load(first, structureOnly), structureOnly);
        const CQuest again = Load(second, structureOnly);
        if (Save(again, structureOnly) != second) std::abort();
        if (!structureOnly) Use(again);
    }
    return 0;
}
