/*
 * Tests the progress bar widget, which holds two picture child widgets: a frame and a progress
 * picture with FlagClipDraw. The value is kept within 0 to 1 and sets the progress widget's width
 * to that share of the bar. Both pictures stay laid out over the whole bar. The fixture registers
 * the widget creators and two solid test images, loads bars from XML, and measures drawing in
 * whole screen pixels.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>

#include "gui/ProgressBarWidget.h"
#include "gui/WidgetFactory.h"
#include "tests/anim/ClipFixture.h"
#include "tests/gui/WidgetFixture.h"

using namespace vorn;
using graphics::CImage;
using gui::CProgressBarWidget;
using misc::Rect;
using misc::Vector;

namespace {

using ProgressBarPtr = boost::intrusive_ptr<CProgressBarWidget>;

class ProgressBarTest : public test::ClipTest {
protected:
    // The fill image's 120 x 16 is the size a loaded bar takes when its XML gives none; the
    // frame's 60 x 10 never counts.
    ProgressBarTest()
    {
        gui::RegisterWidgetCreators();
        app.AddImage("frame", 60, 10, 0xFF404040);
        app.AddImage("fill", 120, 16, 0xFF00FF00);
    }

    ProgressBarPtr Load(const std::string& xml)
    {
        return test::LoadWidget<CProgressBarWidget>(L"progress_bar_widget", xml);
    }

    // The whole pixels that the widget's drawing covers on the screen, "x0,y0 x1,y1", or "nothing" when
    // that has no area (a clip edge lands half a pixel inside).
    std::string Drawn(gui::CBaseWidget& widget)
    {
        const test::DrawnBounds bounds = test::DrawFlushed(app.Renderer(), app.Device(), widget);
        const float x0 = std::floor(bounds.x0), y0 = std::floor(bounds.y0);
        const float x1 = std::floor(bounds.x1), y1 = std::floor(bounds.y1);
        // No vertices, or a zero width or height after flooring, counts as nothing drawn.
        if (!bounds.vertices || x0 == x1 || y0 == y1) return "nothing";
        char text[80];
        std::snprintf(text, sizeof text, "%.0f,%.0f %.0f,%.0f", x0, y0, x1, y1);
        return text;
    }
};

}  // namespace

TEST_F(ProgressBarTest, ProgressCoversTheValuesShareOfTheBar)
{
    const ProgressBarPtr bar(new CProgressBarWidget(L"bar", 0, 0));
    bar->SetImages(CImage(L"frame"), CImage(L"fill"));
    bar->SetSize(200, 20);
    struct Case {
        float value;
        float stored;
        float width;
    };
    // The value is clamped to 0..1, and NaN and negatives are stored as 0. The progress width is
    // the stored value times 200: 0.25 gives 50, and 1.7 stores 1 and gives the full 200.
    const Case cases[] = {
        {0.25f, 0.25f, 50},
        {1.7f, 1, 200},
        {-1, 0, 0},
        {0.5f, 0.5f, 100},
        {std::numeric_limits<float>::quiet_NaN(), 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        bar->SetValue(c.value);
        EXPECT_EQ(bar->GetValue(), c.stored);
        EXPECT_EQ(bar->GetProgressWidget()->GetSize(), Vector<float>(c.width, 20));
        // The progress picture is laid out over the whole bar and cut by its widget.
        EXPECT_EQ(bar->GetProgressWidget()->GetImage().GetRect(), Rect<float>(0, 0, 200, 20));
        EXPECT_EQ(bar->GetFrameWidget()->GetSize(), Vector<float>(200, 20));
        EXPECT_EQ(bar->GetFrameWidget()->GetImage().GetRect(), Rect<float>(0, 0, 200, 20));
    }
    // A new size keeps the value.
    bar->SetValue(0.25f);
    // With 0.25 stored, resizing to 400 x 30 gives a 100 x 30 progress widget whose picture still
    // spans the full 400 x 30.
    bar->SetSize(400, 30);
    EXPECT_EQ(bar->GetProgressWidget()->GetSize(), Vector<float>(100, 30));
    EXPECT_EQ(bar->GetProgressWidget()->GetImage().GetRect(), Rect<float>(0, 0, 400, 30));
}

TEST_F(ProgressBarTest, PicturesAreBoxesAndTheProgressOneLiesInFrontClipped)
{
    const ProgressBarPtr bar(new CProgressBarWidget);
    EXPECT_EQ(bar->GetId(), L"");
    ASSERT_EQ(bar->GetChildWidgets().size(), 2u);
    EXPECT_EQ(bar->GetChildWidgets()[0], bar->GetProgressWidget());
    EXPECT_EQ(bar->GetChildWidgets()[1], bar->GetFrameWidget());
    EXPECT_TRUE(bar->GetProgressWidget()->HasFlags(gui::CBaseWidget::FlagClipDraw));
    EXPECT_FALSE(bar->GetFrameWidget()->HasFlags(gui::CBaseWidget::FlagClipDraw));

    CImage frame(L"frame"), fill(L"fill");
    // The widgets' pictures carry only FlagBoxImage, while the caller's frame image keeps
    // FlagIntDest.
    frame.SetFlags(CImage::FlagIntDest);
    bar->SetImages(frame, fill);
    EXPECT_EQ(bar->GetFrameWidget()->GetImage().GetFlags(), CImage::FlagBoxImage);
    EXPECT_EQ(bar->GetProgressWidget()->GetImage().GetFlags(), CImage::FlagBoxImage);
    EXPECT_EQ(frame.GetFlags(), CImage::FlagIntDest);
}

TEST_F(ProgressBarTest, DrawsTheLeftShareOfTheProgressPicture)
{
    const ProgressBarPtr bar(new CProgressBarWidget(L"bar", 0, 0));
    bar->SetImages(CImage(), CImage(L"fill"));
    bar->SetOffset(10, 5);
    bar->SetSize(200, 20);
    // With no frame picture and the value at 0, the progress widget has no width, so nothing is
    // drawn.
    EXPECT_EQ(Drawn(*bar), "nothing");
    bar->SetValue(0.25f);
    // The bar sits at 10,5, and 0.25 of 200 is 50, so the fill covers x 10 to 60 and y 5 to 25.
    EXPECT_EQ(Drawn(*bar), "10,5 60,25");
    bar->SetValue(1);
    EXPECT_EQ(Drawn(*bar), "10,5 210,25");
    // With a frame but no progress picture, the whole bar is drawn whatever the value.
    bar->SetImages(CImage(L"frame"), CImage());
    bar->SetValue(0.25f);
    EXPECT_EQ(Drawn(*bar), "10,5 210,25");
}

TEST_F(ProgressBarTest, LoadTakesTheSizeOfTheProgressPictureWhereItHasNone)
{
    struct Case {
        const char* element;
        Vector<float> size;
    };
    // A missing width or height comes from the progress picture's 120 x 16; without a usable
    // progress picture, the size stays 0 x 0.
    const Case cases[] = {
        {R"(<progress_bar_widget id="p" frame="frame" progress="fill"/>)", {120, 16}},
        {R"(<progress_bar_widget frame="frame" progress="fill" width="200"/>)", {200, 16}},
        {R"(<progress_bar_widget frame="frame" progress="fill" height="4"/>)", {120, 4}},
        // The frame's picture does not count.
        {R"(<progress_bar_widget frame="frame"/>)", {0, 0}},
        {R"(<progress_bar_widget frame="frame" progress="unknown"/>)", {0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.element);
        const ProgressBarPtr bar = Load(c.element);
        ASSERT_NE(bar, nullptr);
        EXPECT_EQ(bar->GetSize(), c.size);
        EXPECT_EQ(bar->GetValue(), 0);
        EXPECT_EQ(bar->GetFrameWidget()->GetSize(), c.size);
        // A loaded bar starts at value 0, so its progress widget has no width but is as high as
        // the bar.
        EXPECT_EQ(bar->GetProgressWidget()->GetSize(), Vector<float>(0, c.size.Y));
        EXPECT_EQ(bar->GetFrameWidget()->GetImage().GetTexture() != nullptr, true);
    }
    const ProgressBarPtr bar = Load(R"(<progress_bar_widget id="p" x="3" frame="frame" progress="fill"/>)");
    EXPECT_EQ(bar->GetId(), L"p");
    EXPECT_EQ(bar->GetOffset(), Vector<float>(3, 0));
    bar->SetValue(0.5f);
    // Half of the 120 wide bar gives a 60 wide progress widget.
    EXPECT_EQ(bar->GetProgressWidget()->GetSize(), Vector<float>(60, 16));
    EXPECT_EQ(bar->GetProgressWidget()->GetImage().GetRect(), Rect<float>(0, 0, 120, 16));
}
