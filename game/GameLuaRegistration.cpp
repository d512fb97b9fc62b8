/*
 * Exposes the game's types to Lua through quillet declarations. RegisterGameForLua installs the
 * profile, options, records and font-viewer classes and the helper functions, plus a global that
 * installs BindGame's level shortcuts later. RegisterProfilesForLua installs only the profile
 * classes, and BindGame also runs it. Each Declare function adds classes to a "tesk" namespace and
 * merges in nested namespaces whose Instance function returns a singleton; nothing reaches the
 * state until Install.
 */
#include "game/GameLuaRegistration.h"

#include "core/CheckedNumber.h"
#include "game/FlashlightEffect.h"
#include "game/FontViewerWindow.h"
#include "game/GameOptions.h"
#include "game/GuidString.h"
#include "game/Profile.h"
#include "game/ProfileManager.h"
#include "game/RecordTable.h"
#include "game/RemoveWidgetEffect.h"
#include "game/SimpleSceneEffect.h"
#include "graphics/AnimatedTexture.h"
#include "graphics/Renderer.h"
#include "gui/BaseWidget.h"
#include "script/ElementAccess.h"
#include "script/Lua.h"
#include "script/Quillet.h"

namespace tesk {
namespace {

using quillet::Overload;

void DeclareProfile(quillet::Namespace& tesk)
{
    using P = CProfile;
    // A script-side constructor lets scripts create profiles, and the enum values go over as plain
    // int constants.
    tesk.AddClass(quillet::Class<P>("CProfile")
                      .Constructor<>()
                      .Constant("GameStepTypeLevel", int(P::GameStepTypeLevel))
                      .Constant("GameStepTypeComics", int(P::GameStepTypeComics))
                      .Constant("LevelStateTypeNew", int(P::LevelStateTypeNew))
                      .Constant("LevelStateTypeInGame", int(P::LevelStateTypeInGame))
                      .Constant("LevelStateTypeFinished", int(P::LevelStateTypeFinished))
                      .Method("GetName", &P::GetName)
                      .Method("SetName", &P::SetName)
                      .Method("GetGUID", &P::GetGUID)
                      .Method("GetGameGUID", &P::GetGameGUID)
                      .Method("SetGameGUID", &P::SetGameGUID)
                      .Method("GetStep", &P::GetStep)
                      .Method("SetStep", &P::SetStep)
                      .Method("GetStepType", &P::GetStepType)
                      .Method("SetStepType", &P::SetStepType)
                      .Method("GetPointsCount", &P::GetPointsCount)
                      .Method("SetPointsCount", &P::SetPointsCount)
                      .Method("GetHintsCount", &P::GetHintsCount)
                      .Method("SetHintsCount", &P::SetHintsCount)
                      .Method("GetThermometerPoints", &P::GetThermometerPoints)
                      .Method("SetThermometerPoints", &P::SetThermometerPoints)
                      .Method("GetAlphaThermometerPoints", &P::GetAlphaThermometerPoints)
                      .Method("SetAlphaThermometerPoints", &P::SetAlphaThermometerPoints)
                      .Method("GetLevelState", &P::GetLevelState)
                      .Method("SetLevelState", &P::SetLevelState)
                      .Method("GetHintsUseCount", &P::GetHintsUseCount)
                      .Method("SetHintsUseCount", &P::SetHintsUseCount)
                      .Method("GetHintsUseFlag", &P::GetHintsUseFlag)
                      .Method("SetHintsUseFlag", &P::SetHintsUseFlag)
                      .Method("GetSaveFileName", &P::GetSaveFileName));
}

void DeclareProfileManager(quillet::Namespace& tesk)
{
    using M = CProfileManager;
    // Overload picks each member-function overload by its signature, which the address alone
    // cannot do; both overloads then go under one script name.
    tesk.AddClass(quillet::Class<M>("CProfileManager")
                      .Method("Save", &M::Save)
                      .Method("SetCurrentProfile", Overload<void(const std::wstring&)>(&M::SetCurrentProfile))
                      .Method("SetCurrentProfile", Overload<void(unsigned)>(&M::SetCurrentProfile))
                      .Method("EnumProfiles", &M::EnumProfiles)
                      .Method("GetProfile", Overload<CProfile*(unsigned) const>(&M::GetProfile))
                      .Method("GetProfile", Overload<CProfile*(const std::wstring&) const>(&M::GetProfile))
                      .Method("GetCurrentProfile", &M::GetCurrentProfile)
                      .Method("DeleteProfile", &M::DeleteProfile)
                      .Method("CreateProfile", &M::CreateProfile)
                      .Method("GetSavesFolder", &M::GetSavesFolder));
    // A nested namespace merged into "tesk", whose Instance gives scripts the manager singleton by
    // reference.
    quillet::Namespace instance("g_ProfileManager");
    // Unary plus turns the captureless lambda into a plain function pointer.
    instance.AddFunction(quillet::Function(
        "Instance", +[]() -> M& { return M::Instance(); }));
    tesk.Merge(instance);
}

void DeclareOptions(quillet::Namespace& tesk)
{
    using S = ScreenModeInfo;
    // Member binds the fields themselves, so scripts read and write them directly.
    tesk.AddClass(quillet::Class<S>("ScreenModeInfo")
                      .Constructor<>()
                      .Member("width", &S::width)
                      .Member("height", &S::height)
                      .Member("bpp32", &S::bpp32)
                      .Member("full_screen", &S::full_screen));

    using O = CGameOptions;
    // The full options class, with its constants and methods; BindGame declares the constants
    // alone only when no such class exists yet.
    tesk.AddClass(quillet::Class<O>("CGameOptions")
                      .Constant("DificultyLevelNoirmal", int(O::DificultyLevelNoirmal))
                      .Constant("DificultyLevelHard", int(O::DificultyLevelHard))
                      .Method("UpdateLocalSettings", &O::UpdateLocalSettings)
                      .Method("Save", &O::Save)
                      .Method("RestoreOptions", &O::RestoreOptions)
                      .Method("RestoreResolution", &O::RestoreResolution)
                      .Method("GetDificultyLevel", &O::GetDificultyLevel)
                      .Method("SetDificultyLevel", &O::SetDificultyLevel)
                      .Method("GetSoundVolume", &O::GetSoundVolume)
                      .Method("SetSoundVolume", &O::SetSoundVolume)
                      .Method("GetMusicVolume", &O::GetMusicVolume)
                      .Method("SetMusicVolume", &O::SetMusicVolume)
                      .Method("GetVoiceVolume", &O::GetVoiceVolume)
                      .Method("SetVoiceVolume", &O::SetVoiceVolume)
                      .Method("GetScreenMode", &O::GetScreenMode)
                      .Method("SetScreenMode", &O::SetScreenMode)
                      .Method("GetBrightness", &O::GetBrightness)
                      .Method("SetBrightness", &O::SetBrightness)
                      .Method("GetFullScreenMode", &O::GetFullScreenMode)
                      .Method("SetFullScreenMode", &O::SetFullScreenMode)
                      .Method("ApplyOptionsChanges", &O::ApplyOptionsChanges)
                      .Method("ApplyMusicChanges", &O::ApplyMusicChanges)
                      .Method("RemoveProfileOptions", &O::RemoveProfileOptions));
    quillet::Namespace instance("g_GameOptions");
    instance.AddFunction(quillet::Function(
        "Instance", +[]() -> O& { return O::Instance(); }));
    tesk.Merge(instance);
}

void DeclareRecords(quillet::Namespace& tesk)
{
    // Each entry exposes its name and score fields as "Name" and "Score".
    tesk.AddClass(
        quillet::Class<RecordInfo>("RecordInfo").Member("Name", &RecordInfo::name).Member("Score", &RecordInfo::score));

    using T = CRecordTable;
    tesk.AddClass(quillet::Class<T>("CRecordTable")
                      .Method("GetRecords", &T::GetRecords)
                      .Method("Clear", &T::Clear)
                      .Method("GetLastRecordPos", &T::GetLastRecordPos)
                      .Method("AddRecord", &T::AddRecord)
                      .Method("Save", &T::Save));

    // An entry comes out by reference: a table cleared or reloaded meanwhile
    // leaves it reporting that it is gone.
    using I = T::RecordsIteratorT;
    using Access = quillet::impl::ElementAccess<RecordInfo>;
    // The nested namespace is named like the class, so once it is merged the iterator type sits
    // under the name CRecordTable.
    quillet::Namespace nested("CRecordTable");
    // Two Get methods: the non-const iterator gives writable access and the const one read-only
    // access, both through the table's record list and the iterator's position.
    nested.AddClass(
        quillet::Class<I>("RecordsIteratorT")
            .Method(
                "Get", +[](I& it) { return Access::Of(it.GetTable().GetRecordList(), it.Get()); })
            .Method(
                "Get", +[](const I& it) { return Access::OfConst(it.GetTable().GetRecordList(), it.Get()); })
            .Method("Next", &I::Next)
            .Method("IsEnd", &I::IsEnd));
    tesk.Merge(nested);

    quillet::Namespace instance("g_RecordTable");
    instance.AddFunction(quillet::Function(
        "Instance", +[]() -> T& { return T::Instance(); }));
    tesk.Merge(instance);
}

void DeclareFontViewer(quillet::Namespace& tesk)
{
    using W = CFontViewerWindow;
    // Base makes CWindow's bound methods reachable on a viewer, and the default constructor lets
    // scripts create one.
    tesk.AddClass(quillet::Class<W>("CFontViewerWindow").Base<vorn::gui::CWindow>().Constructor<>());
    // The intrusive pointer type is declared too, so scripts can hold a viewer by reference count.
    tesk.AddClass(quillet::DeclareIntrusivePtr<W>("CFontViewerWindowPtrT"));
}

using Vec = vorn::misc::Vector<float>;

// Each call gives the widget a new scene effect, owned by the effect pointer from then on.
void AddEffectToWidget(vorn::gui::CBaseWidget& widget, float time, const Vec& startPoint, const Vec& beginScale,
                       const Vec& endScale)
{
    widget.AddEffect(vorn::gui::EffectPtr(new CSimpleSceneEffect(time, startPoint, beginScale, endScale)));
}

// Does the same with a removal effect that acts after the given delay.
void AddRemoveEffectToWidget(vorn::gui::CBaseWidget& widget, float delay)
{
    widget.AddEffect(vorn::gui::EffectPtr(new CRemoveWidgetEffect(delay)));
}

// The level state's shortcuts into the game. A state that holds the full
// options class keeps it: the constants-only class would take its place and
// the options singleton would lose its methods there.
void BindGame(vorn::lua::CLua& lua)
{
    // The profile classes are installed again, so a state that is set up only through BindGame
    // still has them.
    RegisterProfilesForLua(lua);

    quillet::Namespace tesk("tesk");
    // Each shortcut reads the options singleton at the moment it is called.
    tesk.AddFunction(quillet::Function(
        "GetDificultyLevel", +[]() { return CGameOptions::Instance().GetDificultyLevel(); }));
    tesk.AddFunction(quillet::Function(
        "SetDificultyLevel", +[](int32_t level) { CGameOptions::Instance().SetDificultyLevel(level); }));
    // Volumes go through TruncateToInt, so scripts get an integer.
    tesk.AddFunction(quillet::Function(
        "GetSoundVolume", +[]() { return vorn::misc::TruncateToInt(CGameOptions::Instance().GetSoundVolume()); }));
    tesk.AddFunction(quillet::Function(
        "GetMusicVolume", +[]() { return vorn::misc::TruncateToInt(CGameOptions::Instance().GetMusicVolume()); }));
    tesk.AddFunction(quillet::Function("AddEffectToWidget", &AddEffectToWidget));
    tesk.AddFunction(quillet::Function("AddRemoveEffectToWidget", &AddRemoveEffectToWidget));
    if (!lua.FindClassByName("tesk.CGameOptions")) {
        using O = CGameOptions;
        tesk.AddClass(quillet::Class<O>("CGameOptions")
                          .Constant("DificultyLevelNoirmal", int(O::DificultyLevelNoirmal))
                          .Constant("DificultyLevelHard", int(O::DificultyLevelHard)));
    }
    // "misc" is merged into "tesk" before the install.
    quillet::Namespace misc("misc");
    misc.AddFunction(quillet::Function(
        "RenderFlashlightEffect",
        +[](vorn::graphics::CRenderer& renderer, const vorn::graphics::CAnimatedTexture* overlay,
            const vorn::graphics::CAnimatedTexture* light, float x,
            float y) { RenderFlashlightEffect(renderer, overlay, light, x, y); }));
    tesk.Merge(misc);
    // Installs every shortcut above in one step.
    lua.Install(tesk);
}

}  // namespace

// The value goes through signed char, so bytes 0x80 to 0xFF come out negative: 0xFF gives -1,
// while 'A' gives 65.
int CharToInt(char character)
{
    return static_cast<signed char>(character);
}

// Installs only the profile and profile-manager classes; both RegisterGameForLua and BindGame call
// it.
void RegisterProfilesForLua(vorn::lua::CLua& lua)
{
    quillet::Namespace tesk("tesk");
    DeclareProfile(tesk);
    DeclareProfileManager(tesk);
    lua.Install(tesk);
}

void RegisterGameForLua(vorn::lua::CLua& lua)
{
    quillet::Namespace global;
    // BindGame is only registered here, as a global script function, and is not run; its shortcuts
    // go into the state it is given when a script calls it.
    global.AddFunction(quillet::Function("__HOBEBindGame", &BindGame));
    lua.Install(global);

    RegisterProfilesForLua(lua);

    quillet::Namespace tesk("tesk");
    // CharToInt and misc.CreateGUIDString are helpers for scripts; the options, records and font
    // viewer follow in the same namespace.
    tesk.AddFunction(quillet::Function("CharToInt", &CharToInt));
    quillet::Namespace misc("misc");
    misc.AddFunction(quillet::Function("CreateGUIDString", &CreateGUIDString));
    tesk.Merge(misc);
    DeclareOptions(tesk);
    DeclareRecords(tesk);
    DeclareFontViewer(tesk);
    // A single install puts all of it into the state.
    lua.Install(tesk);
}

}  // namespace tesk
