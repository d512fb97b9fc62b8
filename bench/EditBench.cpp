// The multi-line edit against the text layout underneath it, with the demo's
// edit font. A text of 10,000 characters in 200 lines, 20 of them visible:
// a keystroke in the middle (a character typed, then taken back with
// Backspace, so the text stays the same) against one MeasureText of the
// whole text; the edit's draw against RenderText of the 20 lines it shows.
// Then the edit at its ceiling of 65,536 characters: a keystroke and a draw
// against the 16.7 ms of one frame at 60 Hz. Draws are laid out and batched
// and their primitives dropped at the device, so the figures are the engine's
// work, not the rasterizer's.
// Each figure is the median of rounds that time one case and then its floor
// in this thread's processor time.
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "controls/EditWidget.h"
#include "controls/ScrollWidget.h"
#include "core/Settings.h"
#include "graphics/Font.h"
#include "graphics/TextRender.h"

using namespace vorn;
using bench::Median;
using bench::PrintRatio;
using bench::ThreadMilliseconds;
using gui::CEditWidget;

namespace {

const int kRounds = bench::Size(31, 1);
const int kKeystrokes = bench::Size(20, 1);
const int kDraws = bench::Size(50, 1);
constexpr int kVisibleLines = 20;

// Sink for the results, so that no side is optimised away.
volatile long g_Sink;

// A headless renderer and the demo's edit font, run in the demo's folder.
class EditApp : public bench::BenchApp {
public:
    EditApp() : BenchApp("vorn-edit-bench-")
    {
        Start(VORN_SOURCE_DIR "/demo", true);
        const char fonts[] = R"(<?xml version="1.0"?><Resources>
            <image id="edit_font_16_glyphs" file="fonts/edit_font_16.png"/>
            <font id="edit_font_16" file="fonts/edit_font_16.xml" image="edit_font_16_glyphs"/></Resources>)";
        m_Fonts.ParseXml(fonts, sizeof fonts - 1);
        m_ResourceManager->LoadResources(m_Fonts.GetFirstChild());
        const char templates[] = R"(<?xml version="1.0"?><GUITemplates><edit_template id="bench" font="edit_font_16"
            color_text="#255 255 255 255" color_selected_text="#255 64 64 64" color_selection="#255 192 192 192"/>
            </GUITemplates>)";
        m_Templates.ParseXml(templates, sizeof templates - 1);
    }

    const graphics::CFont* Font() { return m_ResourceManager->GetFont(L"edit_font_16"); }
    const core::CSettingsGroup& Templates() const { return *m_Templates.GetFirstChild(); }

private:
    core::CSettings m_Fonts;
    core::CSettings m_Templates;
};

// Lines of the given length (newline included) over letters, accents and Cyrillic.
std::wstring Text(size_t characters, size_t lineLength)
{
    const std::wstring letters = L"Über den Fjord zieht der Nebel \u0416\u0438\u0437\u043d\u044c \u00e9t\u00e9 ";
    std::wstring text;
    text.reserve(characters);
    while (text.size() < characters) {
        const bool lineEnd = text.size() % lineLength == lineLength - 1;
        text += lineEnd ? L'\n' : letters[text.size() % letters.size()];
    }
    return text;
}

// A multi-line edit with a vertical scroll bar, as tall as the visible lines,
// focused, the caret in the middle of the text and scrolled to it.
gui::EditWidgetPtr MakeEdit(EditApp& app, const std::wstring& text)
{
    const graphics::CFont* font = app.Font();
    const int height = kVisibleLines * (font->PixHeight + font->LineSpacing) - font->LineSpacing;
    core::CSettings element;
    const std::string xml =
        "<?xml version=\"1.0\"?><edit_widget id=\"bench\" edit_template=\"bench\" multiline=\"true\" "
        "vert_scroll=\"true\" "
        "width=\"900\" height=\"" +
        std::to_string(height) + "\"/>";
    element.ParseXml(xml.data(), xml.size());
    gui::EditWidgetPtr edit(new CEditWidget);
    edit->Load(*element.GetFirstChild(), app.Templates());
    edit->SetText(text);
    edit->SetFocused(true);
    edit->SetCaretPos(int(text.size() / 2), true);
    return edit;
}

// A character typed and taken back: two keystrokes.
void Keystrokes(CEditWidget& edit)
{
    edit.OnChar(L'x', 0, 0, false);
    edit.OnKeyDown(8, 0, 0, false);
}

// The lines the edit shows, for the floor of the draw.
std::wstring VisibleText(const CEditWidget& edit)
{
    const std::wstring& text = edit.GetText();
    const graphics::CFont* font = edit.GetFont();
    const int step = font->PixHeight + font->LineSpacing;
    const int first = int(edit.GetVerticalScroll()->GetValue()) / step;
    size_t from = 0;
    for (int line = 0; line < first; ++line) from = text.find(L'\n', from) + 1;
    size_t to = from;
    for (int line = 0; line <= kVisibleLines && to < text.size(); ++line) {
        const size_t newline = text.find(L'\n', to);
        to = newline == std::wstring::npos ? text.size() : newline + 1;
    }
    return text.substr(from, to - from);
}

void KeystrokeCase(EditApp& app)
{
    gui::EditWidgetPtr edit = MakeEdit(app, Text(10000, 50));
    const misc::Rect<int> area = edit->GetTextRect();
    const std::wstring text = edit->GetText();
    graphics::CTextRender layout;
    std::vector<double> typed, measured;
    for (int round = -bench::Size(3, 0); round < kRounds; ++round) {
        const double start = ThreadMilliseconds();
        for (int i = 0; i < kKeystrokes; ++i) Keystrokes(*edit);
        const double end = ThreadMilliseconds();
        misc::Vector<int> size;
        const double floorStart = ThreadMilliseconds();
        for (int i = 0; i < kKeystrokes * 2; ++i) {
            layout.MeasureText(app.Font(), text.c_str(), area, edit->GetTextFlags(), unsigned(text.size()), size);
            g_Sink = size.X;
        }
        const double floorEnd = ThreadMilliseconds();
        if (round < 0) continue;
        typed.push_back((end - start) / (kKeystrokes * 2));
        measured.push_back((floorEnd - floorStart) / (kKeystrokes * 2));
    }
    if (edit->GetText() != text) std::printf("the keystrokes changed the text\n");
    PrintRatio("keystroke / MeasureText", Median(typed), Median(measured), 8.0);
}

void DrawCase(EditApp& app)
{
    gui::EditWidgetPtr edit = MakeEdit(app, Text(10000, 50));
    graphics::CRenderer& renderer = app.Renderer();
    const graphics::CFont* font = app.Font();
    const std::wstring visible = VisibleText(*edit);
    const misc::Rect<int> area = edit->GetTextRect();
    const int step = font->PixHeight + font->LineSpacing;
    const misc::Rect<int> box(area.X, area.Y + int(edit->GetVerticalScroll()->GetValue()) / step * step, area.Width,
                              area.Height);
    const graphics::Color white(255, 255, 255, 255), none(0, 0, 0, 0);
    app.Device().drop = true;
    std::vector<double> drawn, floor;
    for (int round = -bench::Size(3, 0); round < kRounds; ++round) {
        if (!renderer.BeginScene()) {
            std::printf("BeginScene failed\n");
            return;
        }
        const double start = ThreadMilliseconds();
        for (int i = 0; i < kDraws; ++i) {
            edit->Draw(renderer);
            renderer.GetStateCache().Flush();
        }
        const double end = ThreadMilliseconds();
        const double floorStart = ThreadMilliseconds();
        for (int i = 0; i < kDraws; ++i) {
            renderer.RenderText(font, visible.c_str(), box, edit->GetTextFlags(), unsigned(visible.size()), white, none,
                                white, none, -1, -1);
            renderer.GetStateCache().Flush();
        }
        const double floorEnd = ThreadMilliseconds();
        renderer.EndScene();
        if (round < 0) continue;
        drawn.push_back((end - start) / kDraws);
        floor.push_back((floorEnd - floorStart) / kDraws);
    }
    PrintRatio("draw / RenderText of 20 lines", Median(drawn), Median(floor), 3.0);
}

void CeilingCase(EditApp& app)
{
    gui::EditWidgetPtr edit = MakeEdit(app, Text(CEditWidget::kMaxCharsCeiling - 1, 64));
    graphics::CRenderer& renderer = app.Renderer();
    app.Device().drop = true;
    std::vector<double> frames;
    for (int round = -bench::Size(3, 0); round < kRounds; ++round) {
        if (!renderer.BeginScene()) {
            std::printf("BeginScene failed\n");
            return;
        }
        const double start = ThreadMilliseconds();
        edit->OnChar(L'x', 0, 0, false);
        edit->Draw(renderer);
        renderer.GetStateCache().Flush();
        const double end = ThreadMilliseconds();
        renderer.EndScene();
        edit->OnKeyDown(8, 0, 0, false);
        if (round >= 0) frames.push_back(end - start);
    }
    const double frame = Median(frames);
    bench::PrintLimit("keystroke + draw at 65,536 characters", frame, 16.7, "ms");
}

}  // namespace

int main()
{
    EditApp app;
    if (!app.Font()) {
        std::printf("the demo's edit font did not load\n");
        return 1;
    }
    std::printf("multi-line edit of 10,000 characters in 200 lines, %d visible; medians of %d rounds, thread time\n",
                kVisibleLines, kRounds);
    KeystrokeCase(app);
    DrawCase(app);
    CeilingCase(app);
    return bench::ExitCode();
}
