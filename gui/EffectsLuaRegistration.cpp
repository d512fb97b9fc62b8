/*
 * Exposes the effect base and the two timed effects to the script namespace, each class followed
 * by its intrusive-pointer holder.
 */
#include "gui/EffectsLuaRegistration.h"

#include "core/Timer.h"
#include "core/Vector.h"
#include "graphics/Color.h"
#include "gui/BaseWidget.h"
#include "gui/ColorChangeEffect.h"
#include "gui/Effect.h"
#include "gui/PositionChangeEffect.h"
#include "script/Quillet.h"

namespace vorn::gui {

void DeclareEffectsForLua(quillet::Namespace& gui)
{
    // The base gets a default constructor, so scripts can build plain effects; its draw hooks are
    // not exposed.
    gui.AddClass(quillet::Class<CEffect>("CEffect")
                     .Constructor<>()
                     .Method("InitWidget", &CEffect::InitWidget)
                     .Method("UpdateWidget", &CEffect::UpdateWidget)
                     .Method("SetDead", &CEffect::SetDead)
                     .Method("IsDead", &CEffect::IsDead));
    gui.AddClass(quillet::DeclareIntrusivePtr<CEffect>("CEffectPtrT"));

    using P = CPositionChangeEffect;
    // Declared after CEffect, which it names as its base. Its constructor takes a position vector,
    // two floats and a parent timer.
    gui.AddClass(quillet::Class<P>("CPositionChangeEffect")
                     .Base<CEffect>()
                     .Constructor<const misc::Vector<float>&, float, float, core::CTimer*>()
                     .Method("InitWidget", &P::InitWidget)
                     .Method("UpdateWidget", &P::UpdateWidget));
    gui.AddClass(quillet::DeclareIntrusivePtr<P>("CPositionChangeEffectPtrT"));

    using C = CColorChangeEffect;
    // Takes the target colour, the duration, the delay and the parent timer, in the C++
    // constructor's order.
    gui.AddClass(quillet::Class<C>("CColorChangeEffect")
                     .Base<CEffect>()
                     .Constructor<const graphics::Color&, float, float, core::CTimer*>()
                     .Method("InitWidget", &C::InitWidget)
                     .Method("UpdateWidget", &C::UpdateWidget));
    gui.AddClass(quillet::DeclareIntrusivePtr<C>("CColorChangeEffectPtrT"));
}

}  // namespace vorn::gui
