/*
 * Checks that editing a clip file on disk reloads every live clip built from it at that clip's
 * next Update. This includes copies whose source is gone and clips nested inside clip views, and
 * the reload keeps each clip's position and size. The groups file is watched as well. ClipTest
 * supplies the manual clock, the file writer and the library whose watcher reports the changed
 * files.
 */
#include <gtest/gtest.h>

#include <memory>

#include "anim/Clip.h"
#include "anim/ClipLibrary.h"
#include "anim/ClipViewObject.h"
#include "platform/system/Clock.h"
#include "tests/anim/ClipFixture.h"

using namespace vorn;
using misc::Vector;
using misc::anim::CClip;
using misc::anim::CClipViewObject;

namespace {

class ClipWatchTest : public test::ClipTest {
protected:
    // The watching threads look once a second of the clock: step it, then give
    // them up to ten seconds of real time to notice.
    bool WaitForChange()
    {
        // A single one-second step of the clock triggers one check by the watcher. The loop then
        // polls 1000 times at 10 ms, which is ten seconds of real time.
        clock.Advance(1000);
        for (int i = 0; i < 1000; ++i) {
            if (Library().IsFilesChanged()) return true;
            platform::SleepMs(10);
        }
        return false;
    }
};

}  // namespace

TEST_F(ClipWatchTest, EditedFileReloadsEveryLiveClipAtTheNextUpdate)
{
    app.WriteClip("a", R"(<Clip id="door" w="10" h="20"><image id="knob"/><clip id="view" clip_id="lamp"/></Clip>)");
    app.WriteClip("b", R"(<Clip id="lamp" w="5" h="5"><image id="bulb"/></Clip>)");
    app.WriteClip("groups", R"(<Groups/>)");
    CClip door;
    door.Load("door");
    door.SetPos(Vector<float>(7, 8));
    door.SetSize(Vector<float>(70, 80));
    CClip lamp;
    lamp.Load("lamp");
    // The orphan is copied from a heap copy that is destroyed at once, so the reload must reach a
    // clip whose source no longer exists.
    auto source = std::make_unique<CClip>(lamp);
    const CClip orphan(*source);
    source.reset();
    door.Update();
    EXPECT_FALSE(Library().IsFilesChanged());

    app.WriteClip("b", R"(<Clip id="lamp" w="5" h="5"><image id="bulb"/><image id="glow"/></Clip>)");
    ASSERT_TRUE(WaitForChange());
    // Only b.xml changed, so it is the one file reported.
    EXPECT_EQ(Library().GetWatcher().GetChangedFiles(), std::vector<std::wstring>{L"clips/b.xml"});
    // Updating any live clip applies the reload everywhere and clears the changed flag.
    door.Update();

    EXPECT_FALSE(Library().IsFilesChanged());
    EXPECT_EQ(lamp.GetObjects().size(), 2u);
    EXPECT_EQ(orphan.GetObjects().size(), 2u) << "a copy whose source is gone reloads too";
    ASSERT_EQ(door.GetObjects().size(), 2u);
    // The second object of "door" is the clip view of "lamp", whose nested clip must also gain the
    // new image.
    const CClip& nested = static_cast<const CClipViewObject*>(door.GetObjects()[1])->GetClip();
    EXPECT_EQ(nested.GetObjects().size(), 2u);
    EXPECT_EQ(door.GetPos(), Vector<float>(7, 8)) << "placement kept";
    EXPECT_EQ(door.GetSize(), Vector<float>(70, 80));

    app.WriteClip("groups", R"(<Groups><group name="g"><Clip guid="a"/></group></Groups>)");
    ASSERT_TRUE(WaitForChange()) << "the groups file is watched as well";
    // The regrouping is applied through a clip other than the one it moves.
    lamp.Update();
    EXPECT_EQ(Library().FindClip("door")->GetParent()->GetId(), L"group");
}
