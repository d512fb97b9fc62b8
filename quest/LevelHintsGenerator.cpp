/*
 * Lets the hint search play a level through the IHintPlay calls. Capture and Restore save and load
 * the slots and the objects box as bytes. Targets lists a scene's clickable objects and areas, and
 * Attempts and Click play one click, with the empty hand or with a box item. The level's scripts
 * report back through ObjectTaken, SceneOpened, Minigame and LevelComplete, which update the
 * running CHintSearch. Generate prepares the log, the slot names and the start scene, runs the
 * search, then writes the file unless the search found too many moves or no way to complete the
 * level.
 */
#include "quest/LevelHintsGenerator.h"

#include <string_view>

#include "core/StringConversion.h"
#include "core/SubSystemLogClient.h"
#include "platform/system/FileSystem.h"
#include "platform/system/Folders.h"
#include "platform/system/OutputFile.h"
#include "platform/system/Path.h"
#include "platform/window/MessageBox.h"
#include "quest/Cursor.h"
#include "quest/HintSearch.h"
#include "quest/HintsFolder.h"
#include "quest/Level.h"
#include "quest/ObjectsBox.h"
#include "quest/SceneWidget.h"
#include "quest/ScriptCalls.h"
#include "script/Lua.h"

namespace hobe {

using vorn::core::CLogClient;

namespace {

// IsClickable accepts an object with no flags or with exactly this flag. Click's sweep accepts
// only exactly this flag.
constexpr int kClickableFlags = CBaseSceneObject::ObjectCanAlwaysTake;

// A message box for the one running the build; the log keeps it too.
void ShowMessage(const std::wstring& text, const std::wstring& caption)
{
    // The caption is added to the log line only when there is one.
    HintsQuestLog().LogFormat(CLogClient::Error, caption.empty() ? L"Hints: %s" : L"Hints: %s (%s)", text, caption);
    platform::MessageBox(nullptr, text, caption, platform::MB_OK);
}

bool IsClickable(const CBaseSceneObject* object)
{
    // Flags are compared whole, so any other flag, even alongside the always-take flag, makes the
    // object no click target. An object with no mouse-click script is no target either.
    const int flags = object->GetObjectFlags();
    return (flags == 0 || flags == kClickableFlags) &&
           !object->GetLuaScript(CBaseSceneObject::ScriptMouseClick).empty();
}

}  // namespace

// m_Lua records which "hobe_level" state was current at construction. Script calls made later are
// sent only while that same state is still current.
CLevelHintsGenerator::CLevelHintsGenerator(CLevel* level, CCursor* cursor, CObjectsBox* box, CSceneWidget* sceneWidget)
    : m_Level(level),
      m_Cursor(cursor ? cursor : new CCursor),
      m_Box(box ? box : new CObjectsBox),
      m_SceneWidget(sceneWidget),
      m_Slots(level),
      m_Search(new CHintSearch),
      m_Lua(vorn::lua::CLua::GetLua(L"hobe_level"))
{
}

CLevelHintsGenerator::~CLevelHintsGenerator() = default;

std::wstring CLevelHintsGenerator::LevelId() const
{
    return m_Level ? m_Level->GetId() : std::wstring();
}

void CLevelHintsGenerator::SetMaxNodes(unsigned count)
{
    // Replacing the search drops every node and every flag gathered so far.
    m_Search.reset(new CHintSearch(count));
}

unsigned CLevelHintsGenerator::GetStatesCount() const
{
    return m_Search->GetNodeCount();
}

void CLevelHintsGenerator::ObjectTaken(const std::wstring& id)
{
    // An empty id records that nothing was taken. An unknown id is recorded as whatever FindSlot
    // returns for it.
    m_Search->SetTaken(id.empty() ? CLevelSlots::kNone : m_Slots.FindSlot(id));
}

void CLevelHintsGenerator::SceneOpened(const std::wstring& id)
{
    const int index = m_Slots.FindScene(id);
    if (index < 0) {
        HintsQuestLog().LogFormat(CLogClient::Warning,
                                  L"Hints of level \"%s\": scene \"%s\" is not in the level; ignored", LevelId(), id);
        return;
    }
    CScene* scene = m_Slots.GetScene(static_cast<unsigned>(index));
    // A scene in a new window only sets its open bit. Only a main scene replaces the widget's
    // scene and is passed to the scripts.
    const bool mainScene = !scene->ReadFlag(CScene::FlagSceneInNewWindow);
    m_Search->SceneOpened(CLevelSlots::SceneBit(index), mainScene);
    if (!mainScene) return;
    // Keeps the scene alive through SetScene and the script call, either of which may drop other
    // references to it.
    const CScene::Ptr hold(scene);
    if (m_SceneWidget) m_SceneWidget->SetScene(scene);
    if (vorn::lua::CLua* lua = vorn::lua::CLua::GetLua(L"hobe_level"); lua && lua == m_Lua)
        lua->CallLuaFunction("level_hints._UpdateMainScene", scene);
}

bool CLevelHintsGenerator::IsSceneOpened(const std::wstring& id) const
{
    const int index = m_Slots.FindScene(id);
    if (index < 0) {
        HintsQuestLog().LogFormat(CLogClient::Warning, L"Hints of level \"%s\": scene \"%s\" is not in the level",
                                  LevelId(), id);
        return false;
    }
    return m_Search->IsSceneOpened(CLevelSlots::SceneBit(index));
}

void CLevelHintsGenerator::Minigame()
{
    m_Search->Minigame();
}

void CLevelHintsGenerator::LevelComplete()
{
    m_Search->LevelComplete();
}

void CLevelHintsGenerator::CallConstructionState(const char* name) const
{
    // The state may have been closed since; only a living one is called.
    vorn::lua::CLua* lua = vorn::lua::CLua::GetLua(L"hobe_level");
    if (lua && lua == m_Lua) lua->CallLuaFunction(name);
}

bool CLevelHintsGenerator::Generate()
{
    // Both references stay held for the whole run, since the scripts run by each click may release
    // the level or this generator.
    const CLevel::Ptr holdLevel(m_Level);
    const Ptr self(this);
    const unsigned slotCount = m_Slots.GetCount();
    if (slotCount == 0) return false;
    const std::wstring levelId = LevelId();
    // kNone marks "no slot", so every real slot index must stay below it. For example, a level
    // whose slot count equals kNone is refused here.
    if (slotCount >= CLevelSlots::kNone) {
        HintsQuestLog().LogFormat(
            CLogClient::Error, L"Hints of level \"%s\": %u slots are more than a hints file holds", levelId, slotCount);
        return false;
    }
    // This only warns; the full scene count still goes to the search, whose scene bits fit in one
    // byte.
    if (m_Slots.GetSceneCount() > 8)
        HintsQuestLog().LogFormat(CLogClient::Warning,
                                  L"Hints of level \"%s\": only the first 8 of its %u scenes are played", levelId,
                                  m_Slots.GetSceneCount());

    platform::MakeFolders(kHintsFolder);
    m_LogFile.reset(new platform::OutputFile);
    // The log is optional: if the file cannot be opened, m_LogFile is null and the callback writes
    // nothing.
    if (!m_LogFile->Open(platform::JoinPath(kHintsFolder, "hints.log"), false)) m_LogFile.reset();
    // The callback captures this, so it is removed after the run and the search never calls into a
    // finished generator.
    m_Search->SetLog([this](const std::string& line) {
        if (m_LogFile) m_LogFile->Write(line.data(), line.size());
    });
    std::vector<std::string> names;
    for (unsigned slot = 0; slot < slotCount; ++slot)
        names.push_back(vorn::misc::ToNarrowUtf8(m_Slots.GetId(static_cast<uint16_t>(slot))));
    m_Search->SetSlotNames(std::move(names));
    m_Search->SetPoolFullHandler([] { ShowMessage(L"maximum node count reached!", L""); });

    const int shown = m_SceneWidget ? m_Slots.FindScene(m_SceneWidget->GetSceneId()) : -1;
    // Not all bits for a scene outside the level: nothing counts as open then.
    if (shown < 0)
        HintsQuestLog().LogFormat(CLogClient::Warning,
                                  L"Hints of level \"%s\": the scene widget shows no scene of the level", levelId);
    const uint8_t startBit = CLevelSlots::SceneBit(shown);
    const CHintSearch::Outcome outcome = m_Search->Run(*this, slotCount, m_Slots.GetSceneCount(), startBit);

    // Only a completable level returns true, although the file is also written for any outcome
    // other than the two checked below.
    bool result = outcome == CHintSearch::Completable;
    if (outcome == CHintSearch::TooManyMoves) {
        HintsQuestLog().LogFormat(
            CLogClient::Error, L"Hints of level \"%s\": a situation has over 65535 moves; no hints written", levelId);
    } else if (outcome == CHintSearch::NotCompletable) {
        ShowMessage(platform::FormatWide(L"Уровень '%s' не может быть пройден", levelId), L"Ошибка генерации хинтов");
    } else {
        WriteHintsFile();
    }
    // The log is closed and the callback removed before the box cells are refreshed, so nothing
    // the final script writes reaches the log.
    if (m_LogFile) m_LogFile->Close();
    m_LogFile.reset();
    m_Search->SetLog(nullptr);
    CallConstructionState("objects_box_lua_widget.UpdateCells");
    return result;
}

bool CLevelHintsGenerator::WriteHintsFile() const
{
    const std::wstring levelId = LevelId();
    std::string path;
    // Without a path nothing is written, and this function logs nothing for that case.
    if (!HintsFilePath(levelId, path)) return false;
    std::vector<uint8_t> bytes;
    m_Search->WriteFile(bytes);
    const std::vector<std::string_view> parts{
        std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size())};
    if (platform::WriteFileReplacing(path, parts)) return true;
    HintsQuestLog().LogFormat(CLogClient::Error, L"Hints of level \"%s\": cannot write \"%s\"", levelId,
                              vorn::misc::FromUtf8Replacing(path));
    return false;
}

void CLevelHintsGenerator::Capture(uint8_t* bytes)
{
    m_Slots.Capture(*m_Box, bytes);
}

void CLevelHintsGenerator::Restore(const uint8_t* bytes)
{
    m_Slots.Restore(*m_Box, bytes);
    // Refreshes the box widget's cells so they show the box as restored, not as the last click
    // left it.
    CScriptCalls::CallLevel("objects_box_lua_widget.UpdateCells");
}

void CLevelHintsGenerator::Targets(unsigned scene, std::vector<uint16_t>& slots)
{
    slots.clear();
    const CScene* s = m_Slots.GetScene(scene);
    // Objects come first, then areas. The slot of each target is looked up by id.
    for (auto objects = s->GetObjects(); !objects.IsEnd(); objects.Next())
        if (IsClickable(objects.Get().get())) slots.push_back(m_Slots.FindSlot(objects.Get()->GetIdRef()));
    for (auto areas = s->GetAreas(); !areas.IsEnd(); areas.Next())
        if (IsClickable(areas.Get().get())) slots.push_back(m_Slots.FindSlot(areas.Get()->GetIdRef()));
}

unsigned CLevelHintsGenerator::Attempts(uint16_t)
{
    // Attempt 0 is the empty hand, and attempt n holds box item n-1 (see Click). So the count is 1
    // plus whatever EnumObjects returns.
    return 1 + m_Box->EnumObjects();
}

void CLevelHintsGenerator::ClickObject(CBaseSceneObject* object)
{
    if (m_SceneWidget) m_SceneWidget->RunMouseCickScript(object, vorn::misc::Vector<float>(-1000, -1000));
}

uint16_t CLevelHintsGenerator::Click(uint16_t target, unsigned attempt)
{
    const CBaseSceneObject::Ptr object(m_Slots.GetObject(target));
    // A slot that has no object yields no click and reports no held item.
    if (!object) return CLevelSlots::kNone;
    CBaseSceneObject::Ptr held;
    // If the box no longer has item attempt-1, held stays null and the click is made with the
    // empty hand.
    if (attempt > 0)
        if (const BoxItem* item = m_Box->GetObject(attempt - 1)) held = item->Item;
    // The cursor is set before the click, so the click script sees the held item, or an empty
    // cursor.
    m_Cursor->SetCursorObject(held.get());
    // The flag is read before the click, because the click's script may change it.
    const bool alwaysTake = object->GetObjectFlags() & CBaseSceneObject::ObjectCanAlwaysTake;
    ClickObject(object.get());
    if (alwaysTake) {
        // The slot recorded by the first click is saved here and restored after the sweep. Each
        // sweep click starts from kNone, so a take made during the sweep never replaces it.
        const uint16_t taken = m_Search->GetTaken();
        for (unsigned scene = 0; scene < m_Slots.GetSceneCount(); ++scene) {
            const CScene::Ptr s(m_Slots.GetScene(scene));
            std::vector<CBaseSceneObject::Ptr> sweep;
            // The scene's objects and areas are copied first, because the clicks may change the
            // scene's lists while they are walked.
            for (auto objects = s->GetObjects(); !objects.IsEnd(); objects.Next()) sweep.push_back(objects.Get());
            for (auto areas = s->GetAreas(); !areas.IsEnd(); areas.Next()) sweep.push_back(areas.Get());
            for (const CBaseSceneObject::Ptr& other : sweep) {
                // Only exactly always-takeable: clicking every object would work doors too.
                if (other->GetObjectFlags() != kClickableFlags) continue;
                m_Search->SetTaken(CLevelSlots::kNone);
                ClickObject(other.get());
            }
        }
        m_Search->SetTaken(taken);
    }
    // Tells the search which box item the click used, or kNone for the empty hand.
    return held ? m_Slots.FindSlot(held->GetIdRef()) : CLevelSlots::kNone;
}

}  // namespace hobe
