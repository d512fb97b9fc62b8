/*
 * Fills a profile's options from the defaults in the application's settings: each field is looked
 * up by id in the group default_options of Constants and parsed with the save reader's number
 * parsers. A missing application, option or value attribute leaves the field at its start value; a
 * value that does not parse also leaves it and logs a warning.
 */
#include "game/ProfileOptions.h"

#include "core/LogClient.h"
#include "core/SubSystemLogClient.h"
#include "core/app/Application.h"
#include "game/SaveFileReader.h"

namespace tesk {

using namespace vorn;

namespace {

// A default that is no number keeps the field; the constants are the game's
// own file, so a warning is all it takes.
void WarnRefused(const std::wstring& id, const std::wstring& value)
{
    core::GetMiscLog().LogFormat(core::CLogClient::Warning,
                                 L"Default option \"%s\": value \"%s\" refused (not a number); the field is kept", id,
                                 value);
}

void ReadDefault(const std::wstring& id, float& field)
{
    const core::SettingsGroupPtr option = ProfileOptions::FindDefaultOption(id);
    if (!option || !option->IsValue(L"value")) return;
    // ParseFloat writes the field only when it succeeds, so a refused value keeps the field; an
    // empty value sets it to 0.
    if (!CSaveFileReader::ParseFloat(option->GetValue(L"value"), field)) WarnRefused(id, option->GetValue(L"value"));
}

void ReadDefault(const std::wstring& id, int32_t& field)
{
    const core::SettingsGroupPtr option = ProfileOptions::FindDefaultOption(id);
    if (!option || !option->IsValue(L"value")) return;
    // Same rules as the float form, through ParseInt.
    if (!CSaveFileReader::ParseInt(option->GetValue(L"value"), field)) WarnRefused(id, option->GetValue(L"value"));
}

}  // namespace

ProfileOptions::ProfileOptions()
{
    LoadDefaults();
}

core::SettingsGroupPtr ProfileOptions::FindDefaultOption(const std::wstring& id)
{
    core::CApplication* app = core::CApplication::Instance();
    // Without an application instance there are no defaults, and every field keeps its start
    // value.
    if (!app) return nullptr;
    return app->GetSettings()
        .GetChild(L"Constants")
        ->GetChild(L"default_options")
        ->GetChildByAttributeRef(L"option", L"id", id);
}

void ProfileOptions::LoadDefaults()
{
    ReadDefault(L"sound_volume", sound_volume);
    ReadDefault(L"music_volume", music_volume);
    ReadDefault(L"voice_volume", voice_volume);
    ReadDefault(L"brightness", brightness);
    ReadDefault(L"dificulty_level", dificulty_level);
}

}  // namespace tesk
