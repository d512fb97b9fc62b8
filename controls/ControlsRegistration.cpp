#include "controls/ControlsRegistration.h"

#include "script/Quillet.h"

namespace vorn::gui {

const WidgetCreatorList& ControlsWidgetCreators()
{
    static const WidgetCreatorList entries = {};
    return entries;
}

void DeclareControlsForLua(quillet::Namespace& gui)
{
}

}  // namespace vorn::gui
