/*
 * This fixture builds a CLevel with an objects box, cursor and scene widget, and installs the
 * "gen" script verbs. The verbs are captureless lambdas turned into plain function pointers by
 * unary plus, so they reach the running test through the static current. AddScene, AddObject and
 * AddArea append to the back of their lists, and the first scene added becomes the widget's scene.
 * The generator is optional: verbs that report to it check it first, so scripts work before
 * MakeGenerator is called.
 */
#pragma once
// A level played through the real click flow for the hint generator and
// reader: scenes of box objects whose click scripts call "gen.*" verbs,
// which change the level as a game's scripts would (take into the box, set
// flags, open scenes) and report to the running generator.
#include <memory>
#include <string>
#include <vector>

#include "quest/Cursor.h"
#include "quest/Level.h"
#include "quest/LevelHintsGenerator.h"
#include "quest/ObjectsBox.h"
#include "quest/Scene.h"
#include "quest/SceneWidget.h"
#include "tests/quest/LevelScriptFixture.h"

namespace vorn::test {

class HintLevelTest : public LevelScriptTest {
protected:
    HintLevelTest()
    {
        // Set before any verb can run; only one fixture may exist at a time because every verb
        // goes through this pointer.
        current = this;
        quillet::Namespace verbs("gen");
        verbs.AddFunction(quillet::Function(
            "Take", +[](const std::wstring& id) { current->Take(id); }));
        verbs.AddFunction(quillet::Function(
            "Drop", +[](const std::wstring& id) { current->box->RemoveObject(id); }));
        verbs.AddFunction(quillet::Function(
            "Flags", +[](const std::wstring& id, int flags) {
                // An unknown id is ignored.
                if (auto* o = current->level->FindObjectById(id, true, true)) o->SetObjectFlags(flags);
            }));
        verbs.AddFunction(quillet::Function(
            "FlagsOf", +[](const std::wstring& id) {
                auto* o = current->level->FindObjectById(id, true, true);
                // For an unknown id this returns -1 instead of flags.
                return o ? o->GetObjectFlags() : -1;
            }));
        verbs.AddFunction(quillet::Function(
            "Holds", +[](const std::wstring& id) { return current->box->FindObjectInBox(id); }));
        verbs.AddFunction(quillet::Function(
            "Held", +[]() {
                auto* o = current->cursor->GetCursorObject();
                // With nothing in hand the script gets empty text.
                return Text(o ? Narrow(o->GetIdRef()) : std::string());
            }));
        verbs.AddFunction(quillet::Function(
            "Open", +[](const std::wstring& id) {
                if (current->generator) current->generator->SceneOpened(id);
            }));
        verbs.AddFunction(quillet::Function(
            "IsOpen",
            +[](const std::wstring& id) { return current->generator && current->generator->IsSceneOpened(id); }));
        verbs.AddFunction(quillet::Function(
            "Complete", +[]() {
                if (current->generator) current->generator->LevelComplete();
            }));
        verbs.AddFunction(quillet::Function(
            "Minigame", +[]() {
                if (current->generator) current->generator->Minigame();
            }));
        state->Install(verbs);
        // The script defines objects_box_lua_widget.UpdateCells and level_hints._UpdateMainScene
        // as empty functions, so level scripts that call them run without a real widget.
        Run("run_scripts = true\nobjects_box_lua_widget = {}\nfunction objects_box_lua_widget.UpdateCells() end\n"
            "level_hints = {}\nfunction level_hints._UpdateMainScene(s) end");
        level->SetId(L"L1");
        // The widget starts empty so that the first AddScene call becomes its scene.
        widget->SetScene(nullptr);
    }
    ~HintLevelTest() override
    {
        // The generator holds raw pointers to the level, cursor, box and widget; it is released
        // here, and current is then cleared.
        generator.reset();
        current = nullptr;
    }

    void Take(const std::wstring& id)
    {
        // The object is removed first, then inserted into the box, then reported as taken. This
        // reference keeps it alive between those steps. An unknown id changes nothing and reports
        // nothing.
        CBaseSceneObjectPtr object(level->FindObjectById(id, false, true));
        if (!object) return;
        object->RaiseObjectFlag(hobe::CBaseSceneObject::ObjectFlagRemoved);
        box->InsertObject(object, nullptr);
        if (generator) generator->ObjectTaken(id);
    }

    using CBaseSceneObjectPtr = hobe::CBaseSceneObject::Ptr;

    hobe::CScene* AddScene(const std::wstring& id, bool popUp = false)
    {
        hobe::CScene::Ptr scene(new hobe::CScene);
        scene->SetId(id);
        scene->SetSize(misc::Vector<float>(200, 100));
        if (popUp) scene->SetFlags(hobe::CScene::FlagSceneInNewWindow);
        hobe::CScene* last = nullptr;
        // The loop leaves last at the final scene, so the insert appends; for a level with no
        // scenes it stays null.
        for (auto scenes = level->GetScenes(); !scenes.IsEnd(); scenes.Next()) last = scenes.Get().get();
        level->InsertScene(scene, last);
        if (!widget->GetScene()) widget->SetScene(scene.get());
        return scene.get();
    }
    // At the back of the scene's list (objects keep the order they are added in).
    hobe::CBaseSceneObject* AddObject(hobe::CScene* scene, const std::wstring& id, const std::string& click,
                                      int flags = 0)
    {
        CBaseSceneObjectPtr object(new BoxObject(id, 10, 10, 10, 10));
        object->SetLuaScript(click, hobe::CBaseSceneObject::ScriptMouseClick);
        object->SetObjectFlags(flags);
        const hobe::CBaseSceneObject* last = nullptr;
        for (auto objects = scene->GetObjects(); !objects.IsEnd(); objects.Next()) last = objects.Get().get();
        scene->InsertObject(object, last);
        scene->UpdateTotalChildList();
        return object.get();
    }
    hobe::CBaseSceneObject* AddArea(hobe::CScene* scene, const std::wstring& id, const std::string& click,
                                    int flags = 0)
    {
        boost::intrusive_ptr<hobe::CArea> area(new hobe::CArea);
        area->SetId(id);
        area->SetLuaScript(click, hobe::CBaseSceneObject::ScriptMouseClick);
        area->SetObjectFlags(flags);
        const hobe::CArea* last = nullptr;
        for (auto areas = scene->GetAreas(); !areas.IsEnd(); areas.Next()) last = areas.Get().get();
        scene->InsertArea(area, last);
        return area.get();
    }

    hobe::CLevelHintsGenerator& MakeGenerator()
    {
        // A new generator replaces any earlier one.
        generator.reset(new hobe::CLevelHintsGenerator(level.get(), cursor.get(), box.get(), widget.get()));
        return *generator;
    }

    std::string HintsFile(const std::string& name = "L1") const
    {
        // The name defaults to the level id set in the constructor.
        return ReadFileBytes(files.Game().File("hints/" + name));
    }

    static inline HintLevelTest* current = nullptr;
    boost::intrusive_ptr<hobe::CLevel> level{new hobe::CLevel};
    boost::intrusive_ptr<hobe::CObjectsBox> box{new hobe::CObjectsBox};
    boost::intrusive_ptr<hobe::CCursor> cursor{new hobe::CCursor};
    boost::intrusive_ptr<hobe::CSceneWidget> widget{new hobe::CSceneWidget};
    hobe::CLevelHintsGenerator::Ptr generator;
};

}  // namespace vorn::test
