/*
 * Registers the play-time effect classes, the effects list and the Lua thread manager into the
 * script batch, after the box, cursor and play widget declarations. Each singleton is reached from
 * Lua through an Instance function in its own nested namespace, which is then merged into the
 * batch.
 */
#include "quest/PlayLuaRegistration.h"

#include "core/Timer.h"
#include "quest/AlphaEffect.h"
#include "quest/BaseEffect.h"
#include "quest/BaseSceneObject.h"
#include "quest/EffectsList.h"
#include "quest/LevelPlayLuaRegistration.h"
#include "quest/LuaThreadManager.h"
#include "script/Lua.h"
#include "script/Quillet.h"

namespace hobe {
namespace {

using vorn::core::CTimer;

// Made in Lua, an effect is counted: its value holds one reference, the
// effects list another, so either may let go first.
void DeclareEffects(quillet::Namespace& hobe)
{
    hobe.AddClass(quillet::Class<CBaseEffect>("CBaseEffect").Constructor<>());
    // Registers the counted pointer type under its own name, alongside the plain class.
    hobe.AddClass(quillet::DeclareIntrusivePtr<CBaseEffect>("CBaseEffectPtrT"));

    using A = CAlphaEffect;
    // Without a parent timer, or with nil, the fade runs on a timer under the root.
    hobe.AddClass(
        quillet::Class<A>("CAlphaEffect")
            .Base<CBaseEffect>()
            .Factory(+[](CBaseSceneObject* object, bool fadeIn, bool holdOpaque, float duration) {
                // The unary plus turns each capture-free lambda into a plain function pointer. The
                // raw object passed from Lua is wrapped in a counted pointer, so the effect shares
                // ownership of the scene object.
                return new A(CBaseSceneObject::Ptr(object), fadeIn, holdOpaque, duration);
            })
            .Factory(+[](CBaseSceneObject* object, bool fadeIn, bool holdOpaque, float duration, CTimer* parent) {
                // The same, with an explicit parent timer; the two factories differ only in their
                // argument count.
                return new A(CBaseSceneObject::Ptr(object), fadeIn, holdOpaque, duration, parent);
            }));
    hobe.AddClass(quillet::DeclareIntrusivePtr<A>("CAlphaEffectPtrT"));

    using L = CEffectsList;
    hobe.AddClass(quillet::Class<L>("CEffectsList")
                      .Constructor<>()
                      .Method("Update", &L::Update)
                      .Method("AddEffect", &L::AddEffect)
                      .Method("Clear", &L::Clear));
    quillet::Namespace instance("g_EffectsList");
    instance.AddFunction(quillet::Function(
        "Instance", +[]() -> L& { return L::Instance(); }));
    hobe.Merge(instance);
}

void DeclareThreadManager(quillet::Namespace& hobe)
{
    using M = CLuaThreadManager;
    // No constructor is declared here; scripts reach the manager through
    // g_LuaThreadManager.Instance().
    hobe.AddClass(quillet::Class<M>("CLuaThreadManager")
                      .Method("Clear", &M::Clear)
                      .Method("SetLua", &M::SetLua)
                      .Method("SetTimer", &M::SetTimer)
                      .Method("Error", &M::Error)
                      .Method("GetElapsedTime", &M::GetElapsedTime));
    quillet::Namespace instance("g_LuaThreadManager");
    instance.AddFunction(quillet::Function(
        "Instance", +[]() -> M& { return M::Instance(); }));
    hobe.Merge(instance);
}

}  // namespace

void DeclarePlayClassesForLua(quillet::Namespace& hobe)
{
    DeclareBoxAndCursorForLua(hobe);
    DeclareEffects(hobe);
    DeclarePlayWidgetsForLua(hobe);
    DeclareThreadManager(hobe);
}

}  // namespace hobe
