/*
 * Keeps the game's options in one object: a map of options per profile keyed by guid, the active
 * profile's copy, the screen mode all profiles share, and saved copies of both that the restore
 * calls go back to. Load reads "options.xml" from the saves folder into the map and the screen
 * mode, then takes that mode as the saved one. SelectProfile copies a profile's entry into the
 * active options and applies screen and sound. UpdateLocalSettings copies the active options back
 * into the map, and Save writes the map and the mode and then marks both as saved.
 */
#include "game/GameOptions.h"

#include <cmath>
#include <utility>
#include <vector>

#include "core/LogClient.h"
#include "core/SubSystemLogClient.h"
#include "core/SystemServices.h"
#include "core/XmlElement.h"
#include "core/XmlWriter.h"
#include "core/app/Application.h"
#include "game/SaveFileReader.h"
#include "graphics/Renderer.h"
#include "platform/system/Folders.h"
#include "platform/system/Path.h"
#include "sound/AudioManager.h"

namespace tesk {

using namespace vorn;

namespace {

// Joined to the saves folder by SavesFolderFile, the same way for Load and for Save.
const wchar_t kFileName[] = L"options.xml";
// A window larger than this is a wrong value, not a wish.
constexpr int32_t kMaxWindowSide = 16384;

// The first UTF-16 unit of a character: its lead surrogate above the BMP.
uint32_t FirstUnit(wchar_t c)
{
    const uint32_t code = static_cast<uint32_t>(c);
    // Where wchar_t holds a whole code point, U+1F600 gives 0x1F600 - 0x10000 = 0xF600, shifted
    // right by 10 is 0x3D, so 0xD800 + 0x3D = 0xD83D; with a 16-bit wchar_t no value reaches
    // 0x10000 and the unit is returned as it is.
    return code >= 0x10000 ? 0xD800 + ((code - 0x10000) >> 10) : code;
}
// The trail surrogate of a character above the BMP (U+1F600 gives 0xDC00 + (0xF600 & 0x3FF) =
// 0xDE00); 0 for a BMP character, which has no second unit.
uint32_t SecondUnit(wchar_t c)
{
    const uint32_t code = static_cast<uint32_t>(c);
    return code >= 0x10000 ? 0xDC00 + ((code - 0x10000) & 0x3FF) : 0;
}

// Reads the first child "option" whose "id" matches; without such a child the field keeps the
// value it had, so defaults survive a file that lacks the option.
void ReadOption(CSaveFileReader& reader, const core::CSettingsGroup& parent, const std::wstring& id, float& field)
{
    if (const core::SettingsGroupPtr option = parent.GetChildByAttributeRef(L"option", L"id", id))
        reader.ReadFloat(*option, L"value", field);
}

void ReadOption(CSaveFileReader& reader, const core::CSettingsGroup& parent, const std::wstring& id, int32_t& field)
{
    if (const core::SettingsGroupPtr option = parent.GetChildByAttributeRef(L"option", L"id", id))
        reader.ReadInt(*option, L"value", field);
}

// Writes the same "option" form, with "id" and "value" attributes, that ReadOption looks up.
void WriteOption(misc::CXmlElement& parent, const char* id, const std::string& value)
{
    misc::CXmlElement option(parent, "option");
    option.Attr("id", id);
    option.Attr("value", value);
}

// Stores a level unless it is no finite number, which is logged and refused.
void SetLevel(float& field, float value, const wchar_t* id)
{
    // std::isfinite refuses NaN and both infinities; any finite value is stored as given, with no
    // range check.
    if (std::isfinite(value)) {
        field = value;
        return;
    }
    core::GetMiscLog().LogFormat(core::CLogClient::Warning,
                                 L"Option \"%s\": value %f refused (not a finite number); the option keeps %f", id,
                                 value, field);
}

}  // namespace

// Equal units are skipped; at the first difference the lead units decide, so a character above the
// BMP sorts as its surrogates do in UTF-16: below U+E000..U+FFFF, not above them. When one text is
// a prefix of the other, the shorter comes first.
bool Utf16Less::operator()(const std::wstring& a, const std::wstring& b) const
{
    const size_t n = a.size() < b.size() ? a.size() : b.size();
    for (size_t i = 0; i < n; ++i) {
        if (a[i] == b[i]) continue;
        const uint32_t ua = FirstUnit(a[i]), ub = FirstUnit(b[i]);
        if (ua != ub) return ua < ub;
        // The lead units tie, so the trail units decide; a BMP character counts 0 here and sorts
        // first.
        return SecondUnit(a[i]) < SecondUnit(b[i]);
    }
    return a.size() < b.size();
}

CGameOptions& CGameOptions::Instance()
{
    // A function-local static, initialised once on the first call.
    static CGameOptions instance;
    return instance;
}

CGameOptions::CGameOptions() = default;

void CGameOptions::SetSavesFolder(const std::wstring& folder)
{
    m_SavesFolder = folder;
    // An empty folder is stored but nothing is created; a folder that does not exist is made by
    // MakeFolders with mode 0700.
    if (!folder.empty() && !misc::CheckExistPath(folder)) platform::MakeFolders(platform::NativePath(folder), 0700);
}

void CGameOptions::Load()
{
    // The root name "Options" is the one Save writes.
    CSaveFileReader reader(SavesFolderFile(m_SavesFolder, kFileName), L"Options");
    // Cleared first, so a profile that is not in the file is dropped, even when the file has no
    // root.
    m_ProfileOptions.clear();
    if (const core::SettingsGroupPtr root = reader.GetRoot()) {
        for (const core::SettingsGroupPtr& element : root->GetChild(L"Profiles_Options")->GetChildren()) {
            if (element->GetId() != L"profile_options") continue;
            // A missing "guid" attribute reads as the empty key.
            const std::wstring guid = element->IsValue(L"guid") ? element->GetValue(L"guid") : std::wstring();
            auto found = m_ProfileOptions.find(guid);
            // A guid seen twice makes one entry: the later element overwrites only the options it
            // holds.
            if (found == m_ProfileOptions.end()) {
                found = m_ProfileOptions.emplace(guid, ProfileOptions()).first;
                found->second.guid = guid;
            }
            ProfileOptions& entry = found->second;
            ReadOption(reader, *element, L"brightness", entry.brightness);
            ReadOption(reader, *element, L"sound_volume", entry.sound_volume);
            ReadOption(reader, *element, L"music_volume", entry.music_volume);
            ReadOption(reader, *element, L"voice_volume", entry.voice_volume);
            ReadOption(reader, *element, L"dificulty_level", entry.dificulty_level);
        }
        // Without "Common_Options" the screen mode stays as it was.
        if (const core::SettingsGroupPtr common = root->GetChildRef(L"Common_Options")) {
            const core::SettingsGroupPtr option = common->GetChildByAttributeRef(L"option", L"id", L"full_screen");
            // Only the exact text "true" turns full screen on; any other text, such as "1", turns
            // it off, and a missing value keeps the current setting.
            if (option && option->IsValue(L"value")) m_ActiveMode.full_screen = option->GetValue(L"value") == L"true";
            ReadWindowSize(reader, *common);
        }
    }
    // What was read becomes the mode that RestoreResolution and RestoreOptions go back to; m_Saved
    // is set only by SelectProfile and Save.
    m_SavedMode = m_ActiveMode;
}

// The window's size, kept only as a pair a window can have: a size that
// is missing, damaged or out of range leaves the one in force.
void CGameOptions::ReadWindowSize(CSaveFileReader& reader, const core::CSettingsGroup& common)
{
    // Starting from the mode in force makes a missing option read as no change.
    int32_t width = m_ActiveMode.width, height = m_ActiveMode.height;
    ReadOption(reader, common, L"width", width);
    ReadOption(reader, common, L"height", height);
    // The pair is unchanged, so there is nothing to check or log.
    if (width == m_ActiveMode.width && height == m_ActiveMode.height) return;
    // Both sides must lie in 1..16384 together: 800x0 or 20000x600 is refused as a whole, and
    // neither side is taken alone.
    if (width > 0 && height > 0 && width <= kMaxWindowSide && height <= kMaxWindowSide) {
        m_ActiveMode.width = width;
        m_ActiveMode.height = height;
        return;
    }
    core::GetMiscLog().LogFormat(core::CLogClient::Warning,
                                 L"%s: window size %dx%d refused: a window side must be 1 to %d pixels",
                                 reader.GetPath().c_str(), width, height, kMaxWindowSide);
}

void CGameOptions::Save()
{
    // The scope of the root element closes before SaveWholeFile, so the document is complete when
    // it is written.
    misc::CXmlWriter writer;
    {
        misc::CXmlElement root(writer, "Options");
        {
            misc::CXmlElement common(root, "Common_Options");
            WriteOption(common, "full_screen", misc::XmlFormatBool(m_ActiveMode.full_screen));
            WriteOption(common, "width", misc::XmlFormatInt(m_ActiveMode.width));
            WriteOption(common, "height", misc::XmlFormatInt(m_ActiveMode.height));
        }
        misc::CXmlElement profiles(root, "Profiles_Options");
        // Entries are written in the Utf16Less order of their guids. The active options appear
        // only as far as UpdateLocalSettings has copied them into the map.
        for (const auto& [guid, options] : m_ProfileOptions) {
            misc::CXmlElement entry(profiles, "profile_options");
            entry.AttrText("guid", guid);
            WriteOption(entry, "sound_volume", misc::XmlFormatFloat(options.sound_volume));
            WriteOption(entry, "music_volume", misc::XmlFormatFloat(options.music_volume));
            WriteOption(entry, "voice_volume", misc::XmlFormatFloat(options.voice_volume));
            WriteOption(entry, "brightness", misc::XmlFormatFloat(options.brightness));
            WriteOption(entry, "dificulty_level", misc::XmlFormatInt(options.dificulty_level));
        }
    }
    SaveWholeFile(SavesFolderFile(m_SavesFolder, kFileName), writer);
    // After the write, the active options and mode become what the restore calls return to.
    m_Saved = m_Active;
    m_SavedMode = m_ActiveMode;
}

void CGameOptions::SelectProfile(const std::wstring& guid)
{
    auto found = m_ProfileOptions.find(guid);
    if (found == m_ProfileOptions.end()) {
        // An unknown guid gets a default entry, which the next Save writes out.
        found = m_ProfileOptions.emplace(guid, ProfileOptions()).first;
        found->second.guid = guid;
    }
    m_Active = found->second;
    // The profile's options become both active and saved, then the screen mode and the volumes are
    // applied at once.
    m_Saved = m_Active;
    ApplyOptionsChanges();
    ApplyMusicChanges();
}

void CGameOptions::UpdateLocalSettings()
{
    // With no profile selected (an empty guid) there is nothing to copy; a guid that was removed
    // from the map is not added back.
    if (m_Active.guid.empty()) return;
    const auto found = m_ProfileOptions.find(m_Active.guid);
    if (found != m_ProfileOptions.end()) found->second = m_Active;
}

void CGameOptions::ApplyOptionsChanges()
{
    core::CApplication* app = core::CApplication::Instance();
    // Without an application or a renderer nothing is applied, and full_screen is left as it is.
    if (!app || !app->GetRenderer()) return;
    if (m_ActiveMode.full_screen) {
        app->ChangeScreenMode(true, m_ActiveMode.bpp32, 0, 0);
    } else if (FitsAsWindow(*app, m_ActiveMode.width, m_ActiveMode.height) || FallBackToFittingWindow(*app)) {
        app->ChangeScreenMode(false, m_ActiveMode.bpp32, static_cast<unsigned>(m_ActiveMode.width),
                              static_cast<unsigned>(m_ActiveMode.height));
    } else if (app->GetRenderer()->GetWidth() == 0) {
        // A desktop too small for any window: the starting game takes the whole display.
        app->ChangeScreenMode(true, m_ActiveMode.bpp32, 0, 0);
    }
    // The renderer's real state is read back. When no window fits a display that is already
    // running, the screen mode is left unchanged, and this flag then reports the mode in force.
    m_ActiveMode.full_screen = app->GetRenderer()->IsFullscreen();
}

bool CGameOptions::FitsAsWindow(const core::CApplication& app, int32_t width, int32_t height)
{
    // Both sides are tested for being positive before the cast, so a negative side cannot wrap
    // into a huge unsigned value.
    return width > 0 && height > 0 &&
           app.WindowFitsDesktop(static_cast<unsigned>(width), static_cast<unsigned>(height));
}

// A saved size may come from a larger desktop than this one: the window
// takes the largest that fits of the 4:3 sizes the options offer (and the
// smallest mode) and of the display's own modes.
bool CGameOptions::FallBackToFittingWindow(const core::CApplication& app)
{
    // The fixed sizes come first and the renderer's modes after them; a size listed twice does no
    // harm.
    std::vector<std::pair<int32_t, int32_t>> sizes = {{640, 480}, {800, 600}, {1024, 768}, {1280, 960}, {1600, 1200}};
    for (const graphics::CRenderer::Resolution& mode : app.GetRenderer()->GetAvailableResolutions())
        sizes.emplace_back(mode.Width, mode.Height);
    const std::pair<int32_t, int32_t>* best = nullptr;
    for (const auto& size : sizes) {
        if (!FitsAsWindow(app, size.first, size.second)) continue;
        // The largest area wins, computed in 64 bits. On a tie the size listed first stays:
        // 1280x960 and 1600x768 both have 1228800 pixels, and 1280x960 is kept.
        if (!best || int64_t(size.first) * size.second > int64_t(best->first) * best->second) best = &size;
    }
    if (!best) {
        core::GetMiscLog().LogFormat(
            core::CLogClient::Warning,
            L"Screen mode %dx%d refused: no window of that size, nor of any other, fits the desktop%s",
            m_ActiveMode.width, m_ActiveMode.height,
            app.GetRenderer()->GetWidth() == 0 ? L"; full screen is used" : L"");
        return false;
    }
    core::GetMiscLog().LogFormat(core::CLogClient::Warning,
                                 L"Screen mode %dx%d refused: a window of that size does not fit the desktop; "
                                 L"%dx%d, the largest that fits, is used",
                                 m_ActiveMode.width, m_ActiveMode.height, best->first, best->second);
    // The fitting size replaces the stored one, so the next Save keeps it.
    m_ActiveMode.width = best->first;
    m_ActiveMode.height = best->second;
    return true;
}

void CGameOptions::ApplyMusicChanges()
{
    core::CApplication* app = core::CApplication::Instance();
    sound::CAudioManager* audio = app ? app->GetAudioManager() : nullptr;
    // Without an audio manager the volumes stay stored and reach the audio only at a later call.
    if (!audio) return;
    // Only the three volumes go to the groups "music", "sound" and "voice"; brightness and
    // difficulty are not applied here.
    audio->SetGroupVolume(L"music", m_Active.music_volume);
    audio->SetGroupVolume(L"sound", m_Active.sound_volume);
    audio->SetGroupVolume(L"voice", m_Active.voice_volume);
}

void CGameOptions::RestoreResolution()
{
    // Undoes only the screen mode; the profile's levels stay as they are.
    m_ActiveMode = m_SavedMode;
    ApplyOptionsChanges();
}

void CGameOptions::RestoreOptions()
{
    // Also reverts the levels, but only the screen mode is applied here; the volumes reach the
    // audio when ApplyMusicChanges runs.
    m_Active = m_Saved;
    m_ActiveMode = m_SavedMode;
    ApplyOptionsChanges();
}

void CGameOptions::SetSoundVolume(float volume)
{
    SetLevel(m_Active.sound_volume, volume, L"sound_volume");
}

void CGameOptions::SetMusicVolume(float volume)
{
    SetLevel(m_Active.music_volume, volume, L"music_volume");
}

void CGameOptions::SetVoiceVolume(float volume)
{
    SetLevel(m_Active.voice_volume, volume, L"voice_volume");
}

void CGameOptions::SetBrightness(float brightness)
{
    SetLevel(m_Active.brightness, brightness, L"brightness");
}

bool CGameOptions::SetScreenMode(const ScreenModeInfo& mode)
{
    // Any mode is stored and true is returned; the size is checked only when ApplyOptionsChanges
    // runs.
    m_ActiveMode = mode;
    return true;
}

}  // namespace tesk
