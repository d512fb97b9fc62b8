// Reading and writing "properties/quest.xml": the Load and Save of every
// model class. Owned by the quest-file work, which replaces these bodies.
#include "quest/Area.h"
#include "quest/ClipObject.h"
#include "quest/ImageObject.h"
#include "quest/Level.h"
#include "quest/Quest.h"
#include "quest/Scene.h"
#include "quest/SceneGroup.h"

namespace hobe {

void CBaseSceneObject::Save(vorn::misc::CXmlElement&, bool) const {}
void CBaseSceneObject::Load(const vorn::core::CSettingsGroup&, bool) {}
void CSceneGroup::Save(vorn::misc::CXmlElement&, bool) const {}
void CSceneGroup::Load(const vorn::core::CSettingsGroup&, bool) {}
void CSceneObject::Save(vorn::misc::CXmlElement&, bool) const {}
void CSceneObject::Load(const vorn::core::CSettingsGroup&, bool) {}
void CObject::Save(vorn::misc::CXmlElement&, bool) const {}
void CObject::Load(const vorn::core::CSettingsGroup&, bool) {}
void CImageObject::Save(vorn::misc::CXmlElement&, bool) const {}
void CImageObject::Load(const vorn::core::CSettingsGroup&, bool) {}
void CClipObject::Save(vorn::misc::CXmlElement&, bool) const {}
void CClipObject::Load(const vorn::core::CSettingsGroup&, bool) {}
void CArea::Save(vorn::misc::CXmlElement&, bool) const {}
void CArea::Load(const vorn::core::CSettingsGroup&, bool) {}
void CScene::Load(const vorn::core::CSettingsGroup&, bool) {}
void CScene::Save(vorn::misc::CXmlElement&, bool) const {}
void CLevel::Load(const vorn::core::CSettingsGroup&, bool) {}
void CLevel::Save(vorn::misc::CXmlElement&, bool) const {}
void CQuest::Load() {}
bool CQuest::Save(const std::wstring&) const { return false; }

}  // namespace hobe
