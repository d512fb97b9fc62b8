#pragma once
#include <list>
#include <string>

#include "quest/Level.h"
#include "quest/TreeNode.h"

namespace hobe {

// The whole hidden-object game: its levels, read from and written to
// "properties/quest.xml". Made and kept by the scripts.
class CQuest : public CTreeNode {
public:
    using Levels = std::list<CLevel::Ptr>;
    using LevelIterator = vorn::misc::CGenericIterator<Levels>;
    using ConstLevelIterator = vorn::misc::CConstGenericIterator<Levels>;

    CQuest() = default;
    // Shares the same level objects.
    CQuest(const CQuest& other) = default;

    // Every element equal to the level.
    virtual void RemoveLevel(const CLevel* level);
    // After the reference, else at the front.
    virtual void InsertLevel(const CLevel::Ptr& level, const CLevel* reference);

    LevelIterator GetLevels() { return LevelIterator(m_Levels); }
    ConstLevelIterator GetLevels() const { return ConstLevelIterator(m_Levels); }
    unsigned EnumLevels() const { return static_cast<unsigned>(m_Levels.size()); }
    CLevel* GetLevelById(const std::wstring& id) const;

    // The levels of "properties/quest.xml", replacing the list.
    void Load();
    // False (logged) when the file could not be written; the old file stays whole.
    bool Save(const std::wstring& fileName) const;

private:
    Levels m_Levels;
};

}  // namespace hobe
