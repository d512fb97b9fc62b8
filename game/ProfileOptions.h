#pragma once
#include <cstdint>
#include <string>

#include "core/SettingsGroup.h"

namespace tesk {

// The options one player profile keeps: difficulty, the three volumes (0 to
// 100) and brightness, which the program only stores for the scripts.
struct ProfileOptions {
    // Start values, then the defaults of the application's constants.
    ProfileOptions();

    // Reads the defaults over the fields: the options of the group
    // "default_options" of "Constants"; a missing option keeps the field.
    void LoadDefaults();

    // The option element of that id among the defaults; null when there is none.
    static vorn::core::SettingsGroupPtr FindDefaultOption(const std::wstring& id);

    int32_t dificulty_level = 0;
    std::wstring guid;
    float sound_volume = 0;
    float music_volume = 0;
    float voice_volume = 0;
    float brightness = 0;
};

}  // namespace tesk
