#include "quest/QuestWidgetCreators.h"

#include "gui/WidgetFactory.h"
#include "quest/AlphaImageWidget.h"
#include "quest/MiniGameWidget.h"

namespace hobe {

void RegisterQuestWidgetCreators()
{
    vorn::gui::WidgetFactory& f = vorn::gui::WidgetFactory::Instance();
    f.Register(L"alpha_image_widget", [] { return static_cast<vorn::gui::CWidget*>(new CAlphaImageWidget); });
    f.Register(L"minigame_widget",
               [] { return static_cast<vorn::gui::CWidget*>(new vornminigames::CMiniGameWidget); });
}

}  // namespace hobe
