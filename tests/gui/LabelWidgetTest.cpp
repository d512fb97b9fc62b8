/*
 * Checks the label widget's settings and layout on a test font where every letter is 10 wide, a
 * line is 20 high and lines sit 4 apart. Labels are either built directly or loaded through the
 * fixture's Load, which pairs a "label_widget" element with a template "t". Each test compares
 * justification flags, font scale, sizes or drawn bounds against tables of worked cases. Labels
 * built directly usually call Update after a scale change and before measuring or drawing.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "core/BadCast.h"
#include "core/SettingsGroup.h"
#include "graphics/TextRender.h"
#include "gui/LabelWidget.h"
#include "tests/gui/WidgetFixture.h"

using namespace vorn;
using gui::CLabelWidget;
using gui::LabelWidgetPtr;
using test::WidgetTest;

namespace {

// The test font: every letter 10 wide, a line 20 high, lines 4 apart.
class LabelWidget : public WidgetTest {
protected:
    // A label loaded from a "label_widget" element (attributes as written)
    // with the template "t" on the test font.
    LabelWidgetPtr Load(const std::string& attributes, const std::string& templateAttributes = "font=\"f\"")
    {
        // The template group is parsed again on each call, so every label gets its own "t". Its
        // attributes default to the test font "f", and a test may replace them to change the font
        // or the style.
        const core::SettingsGroupPtr templates =
            Parse("<GUITemplates><label_template id=\"t\" " + templateAttributes + "/></GUITemplates>");
        // The test's attributes are appended as written, so an empty string loads a label that has
        // only the template.
        const core::SettingsGroupPtr element = Parse("<label_widget label_template=\"t\" " + attributes + "/>");
        LabelWidgetPtr label(new CLabelWidget);
        // The templates go in beside the element so that Load can resolve "t"; the style test
        // below shows which keys each of the two is read for.
        label->Load(*element, *templates);
        return label;
    }
    static std::string Size(const misc::Vector<float>& size)
    {
        // Each component is truncated toward zero, so sizes compare as whole numbers: a width of
        // 66.9 would print as 66.
        return std::to_string(int(size.X)) + "x" + std::to_string(int(size.Y));
    }
};

}  // namespace

TEST_F(LabelWidget, JustificationKeyGivesOneFlagPerDirection)
{
    struct Case {
        const char* attribute;
        unsigned flags;
    } cases[] = {
        {"justification=\"right bottom\"", 128 + 1024},
        {"justification=\"center\"", 64 + 512},
        {"justification=\"left right\"", 32},
        {"justification=\"\"", 0},
        {"", 0},
        {"justification=\"left center\"", 32 + 512},
        {"justification=\"top\"", 256},
        {"justification=\"bottom right top\"", 128 + 256},
    };
    // In these cases an empty key and a missing key both give no flags, and "center" alone sets a
    // flag for each direction. Where two words name the same direction only one flag for that
    // direction survives, so "left right" gives just 32.
    for (const Case& c : cases) EXPECT_EQ(Load(c.attribute)->GetJustificationFlags(), c.flags) << c.attribute;
}

TEST_F(LabelWidget, SetJustificationsTakesMinusOneZeroOneAndIgnoresOtherValues)
{
    struct Case {
        int horizontal, vertical;
        unsigned flags;
    } cases[] = {
        {CLabelWidget::JustifyLeft, CLabelWidget::JustifyTop, 32 + 256},
        {CLabelWidget::JustifyCenterH, CLabelWidget::JustifyCenterV, 64 + 512},
        {CLabelWidget::JustifyRight, CLabelWidget::JustifyBottom, 128 + 1024},
        {1, 5, 128},
        {7, 1, 1024},
        {2, -2, 0},
    };
    LabelWidgetPtr label(new CLabelWidget(Font(), L"ab", L"l", 0, 0));
    // The cases run in order on one label, so each also shows that nothing carries over. After 128
    // + 1024, the pair 1, 5 leaves only 128, so a value outside -1..1 clears its direction's flag
    // instead of keeping the old one.
    for (const Case& c : cases) {
        label->SetJustifications(c.horizontal, c.vertical);
        EXPECT_EQ(label->GetJustificationFlags(), c.flags) << c.horizontal << "," << c.vertical;
    }
}

TEST_F(LabelWidget, FontScaleIsClampedToATenthAndAHundred)
{
    struct Case {
        float set;
        float stored;
    } cases[] = {{0.01f, 0.1f}, {500, 100}, {2, 2}, {0.1f, 0.1f}, {100, 100}, {std::nanf(""), 0.1f}};
    LabelWidgetPtr label(new CLabelWidget);
    for (const Case& c : cases) {
        label->SetFontScale(c.set);
        EXPECT_FLOAT_EQ(label->GetFontScale(), c.stored) << c.set;
    }
}

TEST_F(LabelWidget, LoadedFontScaleAboveAThousandthIsClampedOtherwiseKept)
{
    struct Case {
        const char* attribute;
        float scale;
    } cases[] = {
        {"", 1},
        {"label_font_scale=\"0.001\"", 1},
        {"label_font_scale=\"0\"", 1},
        {"label_font_scale=\"-3\"", 1},
        {"label_font_scale=\"3\"", 3},
        {"label_font_scale=\"0.05\"", 0.1f},
        {"label_font_scale=\"500\"", 100},
    };
    // Load treats 0.001 or less, zero and negatives as not set and keeps the default scale 1.
    // Anything larger goes through the same clamp as SetFontScale, so 0.05 becomes 0.1 and 500
    // becomes 100.
    for (const Case& c : cases) EXPECT_FLOAT_EQ(Load(c.attribute)->GetFontScale(), c.scale) << c.attribute;
}

TEST_F(LabelWidget, NonNumericFontScaleRaisesTheConversionErrorWithALogLine)
{
    // The conversion error leaves Load as an exception, and exactly one log line is recorded,
    // naming the element, its id, the key and the bad value.
    EXPECT_THROW(Load("id=\"l\" label_font_scale=\"big\""), core::BadCast);
    const std::vector<std::wstring> log = TakeLog();
    EXPECT_EQ(log, std::vector<std::wstring>{L"gui/30: Element \"label_widget\" (id \"l\") loading into widget \"l\": "
                                             L"\"label_font_scale\" = \"big\" is not a number (bad cast)"});
}

TEST_F(LabelWidget, ScaleTwoLaysTheTextOutInHalfTheWidthDrawnTwiceAsLarge)
{
    // "abcd efgh" is 90 wide: one line in 100, two lines 24 apart in 50;
    // glyphs are drawn a line (20) high.
    struct Case {
        float scale;
        std::string drawn;
    } cases[] = {
        {1, "0,0 90,20"},
        {2, "0,0 80,88"},
    };
    for (const Case& c : cases) {
        LabelWidgetPtr label(new CLabelWidget(Font(), L"abcd efgh", L"l", 0, 0));
        label->SetWordBreak(true);
        label->SetSize(100, 100);
        label->SetFontScale(c.scale);
        // Update comes after SetFontScale and before drawing, so the drawn bounds reflect the new
        // scale.
        label->Update();
        EXPECT_EQ(Drawn(*label), c.drawn) << c.scale;
    }
}

TEST_F(LabelWidget, PreferredSizeExcludesTheFontScale)
{
    LabelWidgetPtr label(new CLabelWidget(Font(), L"abc", L"l", 0, 0));
    label->SetInsets(gui::Insets<float>(1, 2, 3, 4));
    // The 30-wide text plus left 1 and right 2 gives 33; the 20-high line plus top 3 and bottom 4
    // gives 27.
    EXPECT_EQ(Size(label->GetPreferredSize()), "33x27");
    label->SetFontScale(3);
    label->Update();
    // The result is the same after scale 3 and Update, because the preferred size is measured
    // unscaled.
    EXPECT_EQ(Size(label->GetPreferredSize()), "33x27");
}

TEST_F(LabelWidget, LoadGrowsToTheTextButNeverShrinks)
{
    struct Case {
        const char* attributes;
        std::string size;
    } cases[] = {
        {"text=\"abcdef\"", "60x20"},
        {"text=\"abcdef\" width=\"5\" height=\"5\"", "60x20"},
        {"text=\"abcdef\" width=\"300\" height=\"40\"", "300x40"},
        {"text=\"abcdef\" width=\"300\"", "300x20"},
    };
    // Each axis grows to the 60 by 20 text but keeps a larger given size. A missing height counts
    // as smaller, so width 300 alone gives 300x20.
    for (const Case& c : cases) EXPECT_EQ(Size(Load(c.attributes)->GetSize()), c.size) << c.attributes;
}

TEST_F(LabelWidget, ResizeToFitTextShrinksOnlyWhenExact)
{
    struct Case {
        float width, height;
        bool exact;
        std::string size;
    } cases[] = {
        {200, 50, true, "30x20"},
        {200, 50, false, "200x50"},
        {10, 5, false, "30x20"},
        {10, 50, false, "30x50"},
    };
    for (const Case& c : cases) {
        LabelWidgetPtr label(new CLabelWidget(Font(), L"abc", L"l", 0, 0));
        label->SetSize(c.width, c.height);
        // With exact set, the label takes the 30 by 20 text size even when it was larger.
        // Otherwise each axis only grows on its own, so 10x50 becomes 30x50.
        label->ResizeToFitText(c.exact);
        EXPECT_EQ(Size(label->GetSize()), c.size) << c.width << "x" << c.height << " " << c.exact;
    }
}

TEST_F(LabelWidget, WordBreakMeasuresDownToTheLastCharacter)
{
    struct Case {
        std::wstring text;
        std::string preferred;
    } cases[] = {
        // Content width 100 - 3 - 7 = 90; top 2 and bottom 8.
        {L"", "100x10"},
        {L"abc", "100x30"},
        // Three lines (the blank after "efgh" does not fit in 90): 2 + 24 + 24 + 20 + 8.
        {L"abcd efgh ijkl", "100x78"},
    };
    for (const Case& c : cases) {
        LabelWidgetPtr label(new CLabelWidget(Font(), c.text, L"l", 0, 0));
        label->SetInsets(gui::Insets<float>(3, 7, 2, 8));
        label->SetSize(100, 100);
        label->SetWordBreak(true);
        // With word break on, the preferred width stays at the set 100. Height is the lines plus
        // top 2 and bottom 8: empty text gives just 10, and "abc" gives 2 + 20 + 8 = 30.
        EXPECT_EQ(Size(label->GetPreferredSize()), c.preferred) << platform::WideToUtf8(c.text);
    }
}

TEST_F(LabelWidget, UnknownFontDrawsNothingMeasuresZeroAndIsLogged)
{
    // The second argument replaces the template's attributes, so the template names a font the
    // test does not provide.
    LabelWidgetPtr label = Load("id=\"l\" text=\"abc\"", "font=\"missing\"");
    EXPECT_EQ(label->GetFont(), nullptr);
    EXPECT_EQ(Size(label->GetPreferredSize()), "0x0");
    EXPECT_EQ(Size(label->GetSize()), "0x0");
    label->SetSize(100, 40);
    // Even after SetSize gives it 100 by 40, a label without a font draws nothing.
    EXPECT_EQ(Drawn(*label), "nothing");
    const std::vector<std::wstring> log = TakeLog();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0], L"gui/20: Label \"l\": unknown font \"missing\"; it shows nothing");
}

TEST_F(LabelWidget, StyleComesFromTheTemplateAndContentFromTheElement)
{
    // Keys in the wrong place are not read.
    LabelWidgetPtr label = Load(
        "text=\"ab\" font=\"missing\" label_underline=\"false\" multi_string_flag=\"true\" justification=\"right\"",
        "font=\"f\" label_underline=\"true\" text=\"zzz\" multi_string_flag=\"false\" justification=\"left\"");
    EXPECT_EQ(label->GetFont(), Font());
    EXPECT_TRUE(label->GetUnderline());
    EXPECT_EQ(label->GetText(), L"ab");
    EXPECT_TRUE(label->GetWordBreak());
    EXPECT_EQ(label->GetJustificationFlags(), unsigned(graphics::CTextRender::TextRenderRight));
}

TEST_F(LabelWidget, UpdateReplacesTheMatrixByTheFontScale)
{
    LabelWidgetPtr label(new CLabelWidget(Font(), L"ab", L"l", 0, 0));
    label->SetRotation(misc::MatrixRotation(1.0f));
    label->SetFontScale(2);
    label->Update();
    // The point (10, 5) maps to (20, 10), a pure scaling by 2, so the rotation set before Update
    // no longer acts.
    const misc::Vector<float> corner = misc::Vector<float>(10, 5) * label->GetRotation();
    EXPECT_FLOAT_EQ(corner.X, 20);
    EXPECT_FLOAT_EQ(corner.Y, 10);
}
