/*
 * Maps the widget type names used in GUI files to creator functions in the factory singleton.
 */
#include "quest/QuestWidgetCreators.h"

#include "gui/WidgetFactory.h"
#include "quest/AlphaImageWidget.h"
#include "quest/MiniGameWidget.h"
#include "quest/ObjectsBoxWidget.h"
#include "quest/SceneWidget.h"

namespace hobe {

void RegisterQuestWidgetCreators()
{
    vorn::gui::WidgetFactory& f = vorn::gui::WidgetFactory::Instance();
    // The cast makes each lambda return the base widget pointer the factory expects.
    f.Register(L"scene_widget", [] { return static_cast<vorn::gui::CWidget*>(new CSceneWidget); });
    // The objects box supplies its own static creator.
    f.Register(L"objects_box_widget", &CObjectsBoxWidget::Create);
    f.Register(L"alpha_image_widget", [] { return static_cast<vorn::gui::CWidget*>(new CAlphaImageWidget); });
    f.Register(L"minigame_widget", [] { return static_cast<vorn::gui::CWidget*>(new vornminigames::CMiniGameWidget); });
}

}  // namespace hobe
