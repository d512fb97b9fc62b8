/*
 * Helpers shared by the game's window effects. They read effect settings (numbers, pairs, floats
 * and colours) from the "Effects" settings group and give the application clock. They also fill
 * the whole design area and do the scale arithmetic that the show, hide and scene effects use
 * alike.
 */
#include "game/WindowEffectSupport.h"

#include <locale>
#include <sstream>

#include "core/ApplicationBase.h"
#include "core/ApplicationInstance.h"
#include "core/BadCast.h"
#include "core/Matrix.h"
#include "core/Poly.h"
#include "core/Rect.h"
#include "core/SubSystemLogClient.h"
#include "core/TimeManager.h"
#include "graphics/Renderer.h"
#include "gui/BaseWindow.h"

namespace tesk {

using namespace vorn;

namespace {

// Reads up to count numbers into out, stopping at the first that does not parse.
void ReadNumbers(const std::wstring& text, float* out, int count)
{
    std::wistringstream stream(text);
    // The classic locale keeps "." as the decimal point, so "1.5" reads the same under any process
    // locale.
    stream.imbue(std::locale::classic());
    for (int i = 0; i < count; ++i) {
        float value = 0;
        // After a failed read the stream stays failed, so every later slot keeps the value the
        // caller preset.
        if (!(stream >> value)) return;
        out[i] = value;
    }
}

}  // namespace

float EffectTime()
{
    const core::CApplicationBase* application = core::GetApplication();
    return application ? application->GetTimeManager().GetTime() : 0.0f;
}

core::SettingsGroupPtr FindGuiEffect(const std::wstring& id)
{
    core::CApplicationBase* application = core::GetApplication();
    if (!application) return nullptr;
    const core::SettingsGroupPtr effects = application->GetSettings().GetChild(L"Effects");
    return effects ? effects->GetChildByAttributeRef(L"gui_effect", L"id", id, true) : nullptr;
}

misc::Vector<float> ReadEffectPair(const std::wstring& text)
{
    float values[2] = {0, 0};
    // The values are zeroed first, so a partly readable text fills only what parsed: "2 x" gives
    // (2, 0).
    ReadNumbers(text, values, 2);
    return misc::Vector<float>(values[0], values[1]);
}

float ReadEffectNumber(const std::wstring& text)
{
    float value = 0;
    ReadNumbers(text, &value, 1);
    return value;
}

float ReadEffectFloat(const core::CSettingsGroup& element, const std::wstring& name)
{
    try {
        return element.GetFloatValue(name);
    } catch (const core::BadCast& e) {
        // A BadCast from the getter is logged as a gui warning and replaced by 0, so a bad setting
        // never stops an effect.
        core::GetGuiLog().LogFormat(core::CLogClient::Warning, L"%s; 0 is used", core::BadCast::Describe(e));
        return 0.0f;
    }
}

graphics::Color ReadEffectColor(const core::CSettingsGroup& element, const std::wstring& name)
{
    return graphics::Color::FromString(element.GetValue(name));
}

void FillDesignArea(graphics::CRenderer& renderer, const graphics::Color& color)
{
    const graphics::CRenderer::StateGuard state(renderer);
    // The inverse of the current transform times that transform.
    renderer.GetStateStack().SetTransform(misc::MatrixIdentity());
    // The rectangle spans the renderer's source resolution from (0, 0), which under the identity
    // transform covers the whole design area.
    const auto [width, height] = renderer.GetSourceResolution();
    renderer.RenderFilledPoly4(misc::Poly4FromRect(misc::Rect<float>(0, 0, float(width), float(height))), color);
}

bool MayDisableForAnimation(const gui::CBaseWidget& widget)
{
    const auto* window = dynamic_cast<const gui::CBaseWindow*>(&widget);
    // A widget that is not a window may be disabled, and so may a window with a parent window;
    // only a window without one is refused.
    return !window || window->GetParentWindow();
}

misc::Vector<float> ScaleAt(const misc::Vector<float>& begin, const misc::Vector<float>& end, float elapsed,
                            float duration)
{
    // The scale is linear in the elapsed time: begin 0.5 and end 1 at 150 of 300 gives 0.75. A
    // duration of 0 would divide by zero, which every caller shown checks first.
    return misc::Vector<float>(begin.X + elapsed * (end.X - begin.X) / duration,
                               begin.Y + elapsed * (end.Y - begin.Y) / duration);
}

void ApplyEndScale(gui::CBaseWidget& widget, const misc::Matrix<float>& matrix, const misc::Vector<float>& end,
                   const misc::Vector<float>& size, const misc::Vector<float>& offset)
{
    widget.SetRotation(matrix * misc::MatrixScale(end.X, end.Y));
    // Shifting by half the size lost to scaling keeps the centre fixed: an end scale of 0.5 on a
    // 200-wide widget moves the offset right by 50.
    widget.SetOffset((1 - end.X) * size.X * 0.5f + offset.X, (1 - end.Y) * size.Y * 0.5f + offset.Y);
}

}  // namespace tesk
