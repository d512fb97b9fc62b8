/*
 * Checks how quest scene objects draw, through probes that record each draw call's id, its
 * transform (two rows of a 2 x 3 matrix with the translation last) and its colour in the fixture's
 * drawn list. Game drawing runs back to front and skips removed and hidden objects unless they
 * carry an alpha override. The override multiplies down through a group. Rotation turns about the
 * object's position, areas show only under a level that shows them, and images and clips are
 * scaled to their set size. Editor drawing, measured by the bounds of what it draws, frames the
 * scene, the selection and areas, and shows invisible objects only when they are selected. A
 * hidden clip or group disables the clip's sounds.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "quest/Area.h"
#include "quest/ClipObject.h"
#include "quest/ImageObject.h"
#include "quest/Level.h"
#include "quest/Scene.h"
#include "quest/SceneGroup.h"
#include "tests/quest/QuestFixture.h"

namespace vorn::test {
namespace {

using hobe::CBaseSceneObject;
using hobe::CLevel;
using hobe::CScene;
using hobe::CSceneGroup;
using misc::Vector;

class QuestDrawTest : public QuestTest {
protected:
    // Each probe writes into the fixture's drawn list, so the draw order of several probes can be
    // compared.
    boost::intrusive_ptr<ProbeObject> Probe(const std::wstring& id, Vector<float> pos)
    {
        boost::intrusive_ptr<ProbeObject> probe(new ProbeObject(id, drawn));
        probe->SetPos(pos);
        return probe;
    }
    // Inserted behind everything inserted before.
    void Append(CScene& scene, const CBaseSceneObject::Ptr& object)
    {
        // The objects are walked to find the last one, and the new object is inserted after it. In
        // an empty scene this is null.
        const CBaseSceneObject* last = nullptr;
        for (auto it = scene.GetObjects(); !it.IsEnd(); it.Next()) last = it.Get().get();
        scene.InsertObject(object, last);
    }
    static CScene::AreaPtr Triangle(Vector<float> at)
    {
        // A right triangle whose bounding box runs from at to at + (10,10).
        return Polygon({at, at + Vector<float>(10, 0), at + Vector<float>(10, 10)});
    }
};

TEST_F(QuestDrawTest, GameDrawingRunsBackToFrontSkippingRemovedAndHiddenUnlessFading)
{
    CScene scene;
    auto front = Probe(L"front", Vector<float>(1, 2));
    auto removed = Probe(L"removed", Vector<float>(0, 0));
    removed->RaiseObjectFlag(CBaseSceneObject::ObjectFlagRemoved);
    auto hidden = Probe(L"hidden", Vector<float>(0, 0));
    hidden->RaiseObjectFlag(CBaseSceneObject::ObjectFlagHidden);
    auto fading = Probe(L"fading", Vector<float>(3, 4));
    fading->RaiseObjectFlag(CBaseSceneObject::ObjectFlagHidden);
    fading->SetAlphaOverride(0.5f);
    auto tinted = Probe(L"tinted", Vector<float>(5, 6));
    tinted->SetColor(graphics::Color(255, 0, 255, 200));
    // Appended in this order, "front" is frontmost and "tinted" is at the back, so drawing back to
    // front reverses the list.
    for (const auto& probe : {front, removed, hidden, fading, tinted}) Append(scene, probe);
    scene.UpdateTotalChildList();

    scene.DrawGame(app.Renderer());
    // The hidden but fading probe is drawn at 255 * 0.5 = 127.5, which is truncated to 127. The
    // tinted probe keeps its own colour.
    EXPECT_EQ(drawn, (std::vector<std::string>{"tinted [1 0 0 1 5 6] (255 0 255 200)",
                                               "fading [1 0 0 1 3 4] (255 255 255 127)",
                                               "front [1 0 0 1 1 2] (255 255 255 255)"}));
    // Each object's transform is undone after drawing, leaving the renderer as it was.
    EXPECT_EQ(app.Renderer().GetMatrix(), misc::MatrixIdentity());
}

TEST_F(QuestDrawTest, AFadingGroupFadesItsStatesAndSkipsItsHiddenOnes)
{
    CScene scene;
    boost::intrusive_ptr<CSceneGroup> group(new CSceneGroup);
    auto shown = Probe(L"shown", Vector<float>(7, 8));
    auto hidden = Probe(L"hidden", Vector<float>(0, 0));
    hidden->RaiseObjectFlag(CBaseSceneObject::ObjectFlagHidden);
    auto outgoing = Probe(L"outgoing", Vector<float>(9, 9));
    outgoing->RaiseObjectFlag(CBaseSceneObject::ObjectFlagHidden);
    outgoing->SetAlphaOverride(0.25f);
    group->InsertChild(outgoing, nullptr);
    group->InsertChild(hidden, nullptr);
    group->InsertChild(shown, nullptr);
    group->SetAlphaOverride(0.5f);
    scene.InsertObject(group, nullptr);

    scene.DrawGame(app.Renderer());
    // The group's 0.5 multiplies each state's alpha: "shown" gets 255 * 0.5 = 127, and "outgoing"
    // gets 255 * 0.25 * 0.5 = 31.875, drawn as 31. The hidden state with no override is skipped.
    EXPECT_EQ(drawn, (std::vector<std::string>{"outgoing [1 0 0 1 9 9] (255 255 255 31)",
                                               "shown [1 0 0 1 7 8] (255 255 255 127)"}));
}

TEST_F(QuestDrawTest, ObjectsAreTurnedAboutTheirCentre)
{
    auto probe = Probe(L"p", Vector<float>(10, 20));
    probe->SetAngle(float(M_PI / 2));
    probe->DrawGame(app.Renderer());
    ASSERT_EQ(drawn.size(), 1u);
    // A point 1 to the right of the centre lands 1 below it.
    EXPECT_EQ(drawn[0], "p [-4.37114e-08 1 -1 -4.37114e-08 10 20] (255 255 255 255)");
}

TEST_F(QuestDrawTest, AreasAreDrawnOnlyWhenTheLevelShowsThem)
{
    CLevel::Ptr level(new CLevel);
    CScene::Ptr scene(new CScene);
    scene->InsertArea(Triangle(Vector<float>(20, 30)), nullptr);
    // A scene outside any level draws no areas.
    EXPECT_EQ(DrawnBounds([&](graphics::CRenderer& r) { scene->DrawGame(r); }), "nothing");
    level->InsertScene(scene, nullptr);
    // The triangle spans 20..30 on each axis, and the drawn bounds reach 3 further on every side.
    EXPECT_EQ(DrawnBounds([&](graphics::CRenderer& r) { scene->DrawGame(r); }), "17,27 33,43");
    level->SetShowChildSceneAreas(false);
    EXPECT_EQ(DrawnBounds([&](graphics::CRenderer& r) { scene->DrawGame(r); }), "nothing");
}

TEST_F(QuestDrawTest, AnImageFillsItsSizeCentredOnItsOffset)
{
    AddPicture("half", "half.png");
    struct Case {
        Vector<float> size;
        float angle;
        const char* bounds;
    } const cases[] = {
        {Vector<float>(8, 8), 0, "96,46 104,54"},
        {Vector<float>(16, 8), 0, "92,46 108,54"},
        {Vector<float>(16, 8), float(M_PI / 2), "96,42 104,58"},
    };
    for (const Case& c : cases) {
        boost::intrusive_ptr<hobe::CImageObject> image(new hobe::CImageObject);
        image->SetTextureId(L"half");
        image->SetPos(Vector<float>(100, 50));
        image->SetSize(c.size);
        image->SetAngle(c.angle);
        // The picture's own 8 x 8 size stays the same whatever size the object is set to.
        EXPECT_EQ(image->GetImageSize(), Vector<float>(8, 8));
        EXPECT_EQ(DrawnBounds([&](graphics::CRenderer& r) { image->DrawGame(r); }), c.bounds)
            << c.size.X << " " << c.angle;
    }
}

TEST_F(QuestDrawTest, AClipIsScaledToItsSize)
{
    app.AddImage("box", 4, 4, 0xFFFFFFFF);
    // The clip is declared 20 x 10 with one image filling it, its polygon ±10, ±5 around (10,5).
    app.WriteClip("a", R"(<Clip id="door" w="20" h="10">)"
                       R"(<image i_id="box" c="-1" p="10 5" py="-10 -5 10 -5 10 5 -10 5"/></Clip>)");
    boost::intrusive_ptr<hobe::CClipObject> clip(new hobe::CClipObject);
    clip->SetClipId(L"door");
    EXPECT_EQ(clip->GetClipSize(), Vector<float>(20, 10));
    clip->SetPos(Vector<float>(100, 100));
    clip->SetSize(Vector<float>(40, 20));
    // Scaled to 40 x 20 and centred on (100,100), the clip spans 80..120 by 90..110.
    EXPECT_EQ(DrawnBounds([&](graphics::CRenderer& r) { clip->DrawGame(r); }), "80,90 120,110");
}

TEST_F(QuestDrawTest, AHiddenClipPlaysSilently)
{
    app.AddImage("box", 4, 4, 0xFFFFFFFF);
    app.WriteClip("a", R"(<Clip id="door" w="20" h="10"><image i_id="box" c="-1" p="10 5"/></Clip>)");
    boost::intrusive_ptr<CSceneGroup> group(new CSceneGroup);
    boost::intrusive_ptr<hobe::CClipObject> clip(new hobe::CClipObject);
    clip->SetClipId(L"door");
    // The clip gets both a parent-group link and a place in the group's child list, so the group's
    // hidden flag reaches it.
    clip->SetParentGroup(group.get());
    group->InsertChild(clip, nullptr);
    clip->Update();
    EXPECT_FALSE(clip->GetClip().IsSoundsDisabled());
    group->RaiseObjectFlag(CBaseSceneObject::ObjectFlagHidden);
    // Updating the hidden group silences the clip.
    group->Update();
    EXPECT_TRUE(clip->GetClip().IsSoundsDisabled());
    group->ClearObjectFlag(CBaseSceneObject::ObjectFlagHidden);
    clip->RaiseObjectFlag(CBaseSceneObject::ObjectFlagHidden);
    clip->Update();
    EXPECT_TRUE(clip->GetClip().IsSoundsDisabled());
    // Sound returns only once neither the clip nor its group is hidden.
    clip->ClearObjectFlag(CBaseSceneObject::ObjectFlagHidden);
    clip->Update();
    EXPECT_FALSE(clip->GetClip().IsSoundsDisabled());
}

TEST_F(QuestDrawTest, EditorDrawingShowsInvisibleObjectsOnlyWhenSelected)
{
    CScene scene;
    scene.SetOffset(Vector<float>(5, 5));
    auto shown = Probe(L"shown", Vector<float>(10, 10));
    auto ghost = Probe(L"ghost", Vector<float>(0, 0));
    ghost->RaiseFlag(CBaseSceneObject::FlagInvisible);
    auto picked = Probe(L"picked", Vector<float>(20, 20));
    picked->RaiseFlag(CBaseSceneObject::FlagInvisible | CBaseSceneObject::FlagSelected);
    boost::intrusive_ptr<CSceneGroup> group(new CSceneGroup);
    group->RaiseFlag(CBaseSceneObject::FlagInvisible);
    auto state = Probe(L"state", Vector<float>(0, 0));
    state->SetParentGroup(group.get());
    group->InsertChild(state, nullptr);
    for (const CBaseSceneObject::Ptr& object : {CBaseSceneObject::Ptr(shown), CBaseSceneObject::Ptr(ghost),
                                                CBaseSceneObject::Ptr(picked), CBaseSceneObject::Ptr(group)})
        Append(scene, object);
    scene.UpdateTotalChildList();

    scene.DrawInEditor(app.Renderer());
    // The scene offset (5,5) is added to every position. "ghost" is invisible and not selected, so
    // it is skipped, and so is the invisible group with its state. The selected invisible probe is
    // drawn at alpha 100 and, being further back, before "shown".
    EXPECT_EQ(drawn, (std::vector<std::string>{"picked [1 0 0 1 25 25] (255 255 255 100)",
                                               "shown [1 0 0 1 15 15] (255 255 255 255)"}));
}

TEST_F(QuestDrawTest, EditorDrawingFramesTheSceneTheSelectionAndPlacesAreas)
{
    auto probe = Probe(L"p", Vector<float>(50, 50));
    probe->SetSize(Vector<float>(20, 10));
    // An unselected object draws no editor frame.
    EXPECT_EQ(DrawnBounds([&](graphics::CRenderer& r) { probe->DoDrawForEditor(r); }), "nothing");
    probe->SetSelected(true);
    // The frame is the 20 x 10 size centred on (50,50).
    EXPECT_EQ(DrawnBounds([&](graphics::CRenderer& r) { probe->DoDrawForEditor(r); }), "40,45 60,55");

    CScene scene;
    scene.SetOffset(Vector<float>(5, 5));
    scene.SetSize(Vector<float>(40, 30));
    // The scene frame runs from its offset (5,5) to offset plus size (45,35).
    EXPECT_EQ(DrawnBounds([&](graphics::CRenderer& r) { scene.DrawInEditor(r); }), "5,5 45,35");
    scene.InsertArea(Triangle(Vector<float>(60, 60)), nullptr);
    // The triangle at 60..70, shifted by the scene offset to 65..75 and widened by 3, reaches 78.
    // The scene frame keeps the lower corner at 5.
    EXPECT_EQ(DrawnBounds([&](graphics::CRenderer& r) { scene.DrawInEditor(r); }), "5,5 78,78");
}

}  // namespace
}  // namespace vorn::test
