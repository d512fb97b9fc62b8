#include "game/GameLuaRegistration.h"

#include "game/GameOptions.h"
#include "game/GuidString.h"
#include "game/Profile.h"
#include "game/ProfileManager.h"
#include "game/RecordTable.h"
#include "script/Lua.h"
#include "script/Quillet.h"

namespace tesk {
namespace {

using quillet::Overload;

void DeclareProfile(quillet::Namespace& tesk)
{
    using P = CProfile;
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
    quillet::Namespace instance("g_ProfileManager");
    instance.AddFunction(quillet::Function(
        "Instance", +[]() -> M& { return M::Instance(); }));
    tesk.Merge(instance);
}

void DeclareOptions(quillet::Namespace& tesk)
{
    using S = ScreenModeInfo;
    tesk.AddClass(quillet::Class<S>("ScreenModeInfo")
                      .Constructor<>()
                      .Member("width", &S::width)
                      .Member("height", &S::height)
                      .Member("bpp32", &S::bpp32)
                      .Member("full_screen", &S::full_screen));

    using O = CGameOptions;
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
                      .Method("ApplyMusicChanges", &O::ApplyMusicChanges));
    quillet::Namespace instance("g_GameOptions");
    instance.AddFunction(quillet::Function(
        "Instance", +[]() -> O& { return O::Instance(); }));
    tesk.Merge(instance);
}

void DeclareRecords(quillet::Namespace& tesk)
{
    tesk.AddClass(
        quillet::Class<RecordInfo>("RecordInfo").Member("Name", &RecordInfo::name).Member("Score", &RecordInfo::score));

    using T = CRecordTable;
    tesk.AddClass(quillet::Class<T>("CRecordTable")
                      .Method("GetRecords", &T::GetRecords)
                      .Method("Clear", &T::Clear)
                      .Method("GetLastRecordPos", &T::GetLastRecordPos)
                      .Method("AddRecord", &T::AddRecord)
                      .Method("Save", &T::Save));

    using I = T::RecordsIteratorT;
    quillet::Namespace nested("CRecordTable");
    nested.AddClass(quillet::Class<I>("RecordsIteratorT")
                        .Method("Get", Overload<RecordInfo&()>(&I::Get))
                        .Method("Get", Overload<const RecordInfo&() const>(&I::Get))
                        .Method("Next", &I::Next)
                        .Method("IsEnd", &I::IsEnd));
    tesk.Merge(nested);

    quillet::Namespace instance("g_RecordTable");
    instance.AddFunction(quillet::Function(
        "Instance", +[]() -> T& { return T::Instance(); }));
    tesk.Merge(instance);
}

}  // namespace

void RegisterProfilesForLua(vorn::lua::CLua& lua)
{
    quillet::Namespace tesk("tesk");
    DeclareProfile(tesk);
    DeclareProfileManager(tesk);
    lua.Install(tesk);
}

void RegisterGameForLua(vorn::lua::CLua& lua)
{
    // "__HOBEBindGame" comes first, with the level state's binding.
    RegisterProfilesForLua(lua);

    quillet::Namespace tesk("tesk");
    // CharToInt comes here, before the guid maker.
    quillet::Namespace misc("misc");
    misc.AddFunction(quillet::Function("CreateGUIDString", &CreateGUIDString));
    tesk.Merge(misc);
    DeclareOptions(tesk);
    DeclareRecords(tesk);
    // The font viewer window and its holder close the batch.
    lua.Install(tesk);
}

}  // namespace tesk
