/*
 * Creates an image or clip object from a quest-file element according to its type value, then has
 * the object load itself. Any other type, an empty one included, is logged with the file name and
 * id and gives null.
 */
#include "quest/SceneObjectFactory.h"

#include "core/LogClient.h"
#include "core/SettingsGroup.h"
#include "core/SubSystemLogClient.h"
#include "quest/ClipObject.h"
#include "quest/ImageObject.h"
#include "quest/QuestReader.h"
#include "quest/SceneGroup.h"

namespace hobe {

CBaseSceneObject::Ptr CSceneObjectFactory::Create(const vorn::core::CSettingsGroup& element, bool structureOnly)
{
    static const std::wstring typeName = L"type", idName = L"id";
    const std::wstring& type = element.GetValue(typeName);
    CBaseSceneObject::Ptr object;
    if (type == L"image") object = new CImageObject;
    else if (type == L"clip") object = new CClipObject;
    else {
        vorn::core::GetCoreLog().LogFormat(vorn::core::CLogClient::Warning,
                                           L"Quest file \"%s\": object \"%s\" of unknown type \"%s\" skipped",
                                           CQuestReader::GetFileName(), element.GetValue(idName), type);
        return nullptr;
    }
    // structureOnly is passed through unchanged to the object's own Load.
    object->Load(element, structureOnly);
    return object;
}

}  // namespace hobe
