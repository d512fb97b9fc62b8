/*
 * Helpers the controls share: playing sounds, finding fonts, sending actions to a parent, reading
 * insets and refusing non-finite values. Each step that needs the application or one of its
 * services does nothing when that service is absent.
 */
#include "controls/ControlSupport.h"

#include <cmath>
#include <string>

#include "core/ApplicationBase.h"
#include "core/ApplicationInstance.h"
#include "core/BadCast.h"
#include "core/LogClient.h"
#include "core/SettingsGroup.h"
#include "core/SubSystemLogClient.h"
#include "graphics/ResourceManager.h"
#include "gui/Widget.h"
#include "gui/WidgetLoadPath.h"
#include "sound/AudioManager.h"

namespace vorn::gui {

void PlayControlSound(const std::wstring& type)
{
    if (type.empty()) return;
    core::CApplicationBase* app = core::GetApplication();
    // The -2 arguments are the same for every control sound.
    if (sound::CAudioManager* audio = app ? app->GetAudioManager() : nullptr) audio->Play(type, -2, -2, -2, -2, -2);
}

graphics::CFont* FindControlFont(const std::wstring& id)
{
    if (id.empty()) return nullptr;
    core::CApplicationBase* app = core::GetApplication();
    core::CResourceManager* resources = app ? app->GetResourceManager() : nullptr;
    return resources ? resources->GetFont(id) : nullptr;
}

void SendToParent(CWidget& widget, const wchar_t* action)
{
    // The parent handles the action as if one of its own children sent it.
    if (CBaseWidget* parent = widget.GetParentWidget()) parent->OnChildAction(action, &widget);
}

Insets<float> ReadInsets(const core::CSettingsGroup& style, const wchar_t* name, const CBaseWidget& owner,
                         Insets<float> insets)
{
    const core::SettingsGroupPtr group = style.GetChild(name);
    try {
        // Delegates to the overload that reads a group; a conversion error is rethrown naming this
        // group and the owner.
        insets = ReadInsets(*group, insets);
    } catch (const core::BadCast& e) {
        CWidgetLoadPath::RethrowBadCast(e, *group, owner);
    }
    return insets;
}

bool IsFiniteControlValue(float value, const CBaseWidget& control, const wchar_t* operation)
{
    // std::isfinite rejects NaN and both infinities.
    if (std::isfinite(value)) return true;
    core::GetGuiLog().LogFormat(core::CLogClient::Warning,
                                L"Control \"%s\": %s refuses the value %s; it keeps its state", control.GetId().c_str(),
                                operation, std::to_wstring(value).c_str());
    return false;
}

}  // namespace vorn::gui
