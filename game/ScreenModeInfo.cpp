/*
 * Sets full_screen from the profile options' default "full_screen" value; only the exact text
 * "true" turns it on, and an absent option or value leaves it false.
 */
#include "game/ScreenModeInfo.h"

#include "game/ProfileOptions.h"

namespace tesk {

ScreenModeInfo::ScreenModeInfo()
{
    if (const vorn::core::SettingsGroupPtr option = ProfileOptions::FindDefaultOption(L"full_screen"))
        if (option->IsValue(L"value")) full_screen = option->GetValue(L"value") == L"true";
}

}  // namespace tesk
