/*
 * Edits and searches the quest's list of levels.
 */
#include "quest/Quest.h"

#include "quest/ChildList.h"

namespace hobe {

void CQuest::RemoveLevel(const CLevel* level)
{
    RemoveEvery(m_Levels, level);
}

void CQuest::InsertLevel(const CLevel::Ptr& level, const CLevel* reference)
{
    // A null level is ignored.
    if (level) InsertAfterReference(m_Levels, level, reference);
}

CLevel* CQuest::GetLevelById(const std::wstring& id) const
{
    // Linear search: the first level whose id matches wins, and a miss returns null.
    for (const CLevel::Ptr& level : m_Levels)
        if (level->GetIdRef() == id) return level.get();
    return nullptr;
}

}  // namespace hobe
