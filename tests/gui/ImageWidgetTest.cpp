/*
 * Tests CImageWidget on the WidgetTest fixture, which supplies a 40 by 30 picture named pic, a
 * root widget, and helpers to parse, draw and press. The widget takes the picture's size unless
 * width or height is given, keeps its size when the picture changes, and lets presses through to
 * what lies behind it.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/SettingsGroup.h"
#include "gui/ImageWidget.h"
#include "tests/gui/WidgetFixture.h"

using namespace vorn;
using gui::CImageWidget;
using gui::ImageWidgetPtr;
using test::WidgetTest;

namespace {

class ImageWidget : public WidgetTest {
protected:
    ImageWidget() { Strip("pic", 40, 30, {0xFF112233, 0xFF112233, 0xFF112233, 0xFF112233}); }

    // Builds a widget with no picture and loads it from an image_widget element with the given
    // attributes and no templates.
    ImageWidgetPtr Load(const std::string& attributes)
    {
        ImageWidgetPtr image(new CImageWidget(L"", L"", 0, 0));
        image->Load(*Parse("<image_widget " + attributes + "/>"), *core::CSettingsGroup::Empty());
        return image;
    }
};

// Counts the presses that reach it.
struct PressTarget : gui::CWidget {
    PressTarget() : CWidget(L"behind", 0, 0) { SetSize(400, 300); }
    // Only hit-pass presses are counted.
    bool OnMouseDown(const misc::Vector<int>&, int, int, bool broadcast) override
    {
        presses += broadcast ? 0 : 1;
        return true;
    }
    int presses = 0;
};

}  // namespace

TEST_F(ImageWidget, IsSizedByItsPictureOrStretchedOverTheGivenSize)
{
    // A missing or unknown picture draws nothing but still keeps any size given, so width 10 gives
    // 10 by 0.
    struct Case {
        const char* attributes;
        misc::Vector<float> size;
        std::string drawn;
    } cases[] = {
        {"image=\"pic\"", {40, 30}, "0,0 40,30"},
        {"image=\"pic\" width=\"300\"", {300, 30}, "0,0 300,30"},
        {"image=\"pic\" width=\"100\" height=\"60\"", {100, 60}, "0,0 100,60"},
        {"", {0, 0}, "nothing"},
        {"image=\"missing\" width=\"10\"", {10, 0}, "nothing"},
    };
    for (const Case& c : cases) {
        ImageWidgetPtr image = Load(c.attributes);
        EXPECT_EQ(image->GetSize(), c.size) << c.attributes;
        EXPECT_EQ(Drawn(*image), c.drawn) << c.attributes;
    }
}

TEST_F(ImageWidget, ConstructedFromAPictureTakesItsSizeAndKeepsItsSizeOnANewPicture)
{
    ImageWidgetPtr image(new CImageWidget(L"pic", L"i", 0, 0));
    EXPECT_EQ(image->GetSize(), misc::Vector<float>(40, 30));
    image->SetSize(80, 20);
    EXPECT_EQ(image->GetImage().GetRect(), misc::Rect<float>(0, 0, 80, 20));
    image->SetImage(graphics::CImage(L"pic"));
    EXPECT_EQ(image->GetSize(), misc::Vector<float>(80, 20));
    EXPECT_EQ(Drawn(*image), "0,0 80,20");
}

TEST_F(ImageWidget, ClicksPassThroughToWhatLiesBehind)
{
    boost::intrusive_ptr<PressTarget> behind(new PressTarget);
    root->AddWidget(behind);
    ImageWidgetPtr image(new CImageWidget(L"pic", L"i", 0, 0));
    root->AddWidget(image);
    ASSERT_EQ(root->GetChildWidgets().front(), gui::WidgetPtr(image));
    // The image widget is disabled as constructed, so the press at (5, 5) over it reaches behind.
    EXPECT_TRUE(image->HasFlags(gui::CBaseWidget::FlagDisabled));
    Down(5, 5);
    EXPECT_EQ(behind->presses, 1);
}
