#pragma once
#include <cstdint>
#include <string>

namespace tesk {

// One player: a name, a guid naming the player's save file, and the progress
// counters whose meaning belongs to the scripts.
class CProfile {
public:
    enum { GameStepTypeLevel = 0, GameStepTypeComics = 1 };
    enum { LevelStateTypeNew = 0, LevelStateTypeInGame = 1, LevelStateTypeFinished = 2 };

    // Empty texts (no guid either) and the start values of the counters.
    CProfile();
    // The start values with a fresh guid.
    explicit CProfile(const std::wstring& name);

    // 1 to 64 letters, digits, "{", "}", "-" and "_": a guid that can name a
    // file in the saves folder and nothing outside it.
    static bool IsUsableGuid(const std::wstring& guid);

    const std::wstring& GetName() const { return m_Name; }
    void SetName(const std::wstring& name) { m_Name = name; }
    const std::wstring& GetGUID() const { return m_Guid; }
    void SetGUID(const std::wstring& guid) { m_Guid = guid; }
    const std::wstring& GetGameGUID() const { return m_GameGuid; }
    void SetGameGUID(const std::wstring& guid) { m_GameGuid = guid; }
    const std::wstring& GetStep() const { return m_Step; }
    void SetStep(const std::wstring& step) { m_Step = step; }
    int32_t GetStepType() const { return m_StepType; }
    void SetStepType(int32_t value) { m_StepType = value; }
    int32_t GetPointsCount() const { return m_PointsCount; }
    void SetPointsCount(int32_t value) { m_PointsCount = value; }
    int32_t GetHintsCount() const { return m_HintsCount; }
    void SetHintsCount(int32_t value) { m_HintsCount = value; }
    int32_t GetThermometerPoints() const { return m_ThermometerPoints; }
    void SetThermometerPoints(int32_t value) { m_ThermometerPoints = value; }
    int32_t GetAlphaThermometerPoints() const { return m_AlphaThermometerPoints; }
    void SetAlphaThermometerPoints(int32_t value) { m_AlphaThermometerPoints = value; }
    int32_t GetLevelState() const { return m_LevelState; }
    void SetLevelState(int32_t value) { m_LevelState = value; }
    int32_t GetHintsUseCount() const { return m_HintsUseCount; }
    void SetHintsUseCount(int32_t value) { m_HintsUseCount = value; }
    int32_t GetHintsUseFlag() const { return m_HintsUseFlag; }
    void SetHintsUseFlag(int32_t value) { m_HintsUseFlag = value; }

    // The profile's save file in the profile manager's saves folder; empty
    // (and logged) when the guid could name no file of its own there.
    std::wstring GetSaveFileName() const;

private:
    std::wstring m_Name;
    std::wstring m_Guid;
    std::wstring m_GameGuid;
    std::wstring m_Step;
    int32_t m_StepType = -1;
    int32_t m_PointsCount = 0;
    int32_t m_HintsCount = 0;
    int32_t m_ThermometerPoints = 0;
    int32_t m_AlphaThermometerPoints = 0;
    int32_t m_LevelState = 0;
    int32_t m_HintsUseCount = 0;
    int32_t m_HintsUseFlag = 0;
};

}  // namespace tesk
