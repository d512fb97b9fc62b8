#pragma once
#include "script/Quillet.h"

namespace vorn::gui {

class CButtonWidget;

// The basic widgets of vorn.gui, each followed by its holder class:
// CImageWidget, CLabelWidget, CClipWidget and CButtonWidget, then (after the
// controls, which take their place between them) CProgressBarWidget.
// The button class is made early with its constants.
quillet::Class<CButtonWidget> MakeButtonWidgetClassForLua();
void DeclareBasicWidgetsForLua(quillet::Namespace& gui, quillet::Class<CButtonWidget>&& button);
void DeclareProgressBarForLua(quillet::Namespace& gui);

}  // namespace vorn::gui
