/*
 * Checks how image and clip-view objects write their resource ids: escaped, and placed relative to
 * the attributes shared by all clip objects. It also checks that clip objects which outlive the
 * application leave its timers alone.
 */
#include <gtest/gtest.h>

#include <memory>

#include "anim/Clip.h"
#include "anim/ClipViewObject.h"
#include "anim/ImageObject.h"
#include "core/ApplicationInstance.h"
#include "core/XmlElement.h"
#include "core/XmlWriter.h"
#include "platform/system/Clock.h"
#include "tests/anim/ClipFixture.h"

using namespace vorn;
using misc::anim::CClip;
using misc::anim::CClipObject;
using misc::anim::CClipViewObject;
using misc::anim::CImageObject;

namespace {

// The inner block closes the root element before GetText, so the returned text is complete.
std::string Saved(const CClipObject& object)
{
    misc::CXmlWriter writer(false);
    {
        misc::CXmlElement root(writer, "r");
        object.Save(root);
    }
    return writer.GetText();
}

class ImageObjectTest : public test::ClipTest {};

}  // namespace

TEST_F(ImageObjectTest, ResourceIdsAreWrittenEscapedAroundTheCommonAttributes)
{
    CImageObject image("a\"b&c");
    image.SetId("i");
    CClipViewObject view;
    view.SetId("v");
    test::TestPathHelper noPaths;
    // The parsed settings are kept in a static vector so that the child element returned from the
    // lambda stays valid after the lambda's own pointer is gone.
    const core::SettingsGroupPtr element = [&] {
        auto settings = std::make_shared<core::CSettings>();
        const std::string text = "<?xml version=\"1.0\"?>\n<r clip_id=\"x&quot;y&amp;z\"/>";
        EXPECT_TRUE(settings->ParseXml(text.data(), text.size()));
        static std::vector<std::shared_ptr<core::CSettings>> keep;
        keep.push_back(settings);
        return settings->GetFirstChild();
    }();
    view.Load(*element, noPaths);
    EXPECT_EQ(view.GetClipId(), "x\"y&z");

    const std::string savedImage = Saved(image);
    const std::string savedView = Saved(view);
    // An image writes i_id after the shared vis attribute. A clip view writes clip_id straight
    // after its tag name, before id.
    EXPECT_LT(savedImage.find(" vis="), savedImage.find(" i_id=\"a&quot;b&amp;c\"")) << savedImage;
    EXPECT_NE(savedImage.find(" i_id=\"a&quot;b&amp;c\""), std::string::npos) << savedImage;
    EXPECT_EQ(savedView.find("<clip clip_id=\"x&quot;y&amp;z\" id=\"v\""), savedView.find("<clip")) << savedView;
}

TEST(ClipLifetime, ObjectsOutlivingTheApplicationLeaveItsTimersAlone)
{
    // The clock is made before the application and outlives it.
    platform::ManualClock clock(1000);
    std::unique_ptr<CClip> clip;
    {
        test::AnimApp app;
        clip = std::make_unique<CClip>();
        clip->GetObjects().push_back(new CImageObject);
        clip->GetObjects().push_back(new CClipViewObject);
        clip->GetObjects()[0]->Play();
        ASSERT_NE(static_cast<CImageObject*>(clip->GetObjects()[0])->GetAnimationTimer(), nullptr);
    }
    // The application is gone by now, but the clip still holds an image whose animation timer was
    // started; resetting the clip afterwards must not touch that timer.
    ASSERT_EQ(core::GetApplication(), nullptr);
    // The time manager deleted every timer with the application.
    clip.reset();
}
