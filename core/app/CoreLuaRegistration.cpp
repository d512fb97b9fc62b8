/*
 * Registers the core engine types with Lua through quillet: the settings tree and a shared-pointer
 * holder for its groups, the log client, the application object, the time manager and its timers,
 * and the resource manager. Each Declare function adds its classes or functions to one namespace
 * named "core", and RegisterCoreForLua installs them all at once. Two method policies change how
 * the bindings behave. One checks who owns a settings group before a shared pointer is made from
 * it, and one turns an empty window pointer into nil. Checks that can fail call Refuse, which
 * leaves the native call before any of its work is done.
 */
#include "core/app/CoreLuaRegistration.h"

#include <memory>
#include <stdexcept>
#include <string>

#include "core/LogClient.h"
#include "core/Settings.h"
#include "core/SettingsGroup.h"
#include "core/SubSystemLogClient.h"
#include "core/TimeManager.h"
#include "core/Timer.h"
#include "core/TimerWrapper.h"
#include "core/app/Application.h"
#include "graphics/AnimatedTexture.h"
#include "graphics/Font.h"
#include "graphics/GraphicsLuaRegistration.h"
#include "graphics/Renderer.h"
#include "graphics/ResourceManager.h"
#include "graphics/Surface.h"
#include "gui/BaseWindow.h"
#include "script/Lua.h"
#include "script/ObjectRecord.h"
#include "script/Quillet.h"
#include "sound/AudioManager.h"

namespace vorn::core {
namespace {

using graphics::CAnimatedTexture;
using graphics::CFont;
using graphics::CSurface;
using quillet::Overload;

// A refusal of the script interface: the binding reports the text and the
// call gives no results.
[[noreturn]] void Refuse(const char* text)
{
    // Refuse throws, so nothing after a Refuse call runs. AddChildChecked, RemoveTimer and
    // LoadOnDemandSurfaces all depend on this to skip the operation the check guards.
    throw std::invalid_argument(text);
}

// A native operation that wants a shared group, for a group scripts hold by
// pointer: the group's own control block when it is shared, else a pointer
// that owns nothing (the group outlives the call).
SettingsGroupPtr ShareForCall(const CSettingsGroup& group)
{
    // The cast is needed because weak_from_this has to be called on a non-const group, while the
    // scripts pass the group as const.
    auto* mutableGroup = const_cast<CSettingsGroup*>(&group);
    // The lock gives a non-null pointer only while some shared pointer still owns the group, so
    // the call keeps the group alive through its existing control block.
    if (SettingsGroupPtr shared = mutableGroup->weak_from_this().lock()) return shared;
    // This uses the aliasing constructor with an empty owner. The pointer is non-null but has a
    // use count of zero, and nothing is deleted when its last copy goes away.
    return SettingsGroupPtr(SettingsGroupPtr(), mutableGroup);
}

// A shared pointer may take over a group that Lua owns, or join one that is
// shared already. Any other group (the settings root, a group held by value)
// belongs to native code, which would delete it a second time.
class SettingsGroupHolderPolicy : public quillet::impl::GenericMethodPolicy {
public:
    // This runs before the SettingsGroupPtrT factory, with context.first as the group argument. A
    // group Lua owns is handed over, a group that is already shared passes through, and anything
    // else is refused.
    void BeforeCall(const quillet::impl::PolicyContext& context) override
    {
        quillet::impl::ObjectRecord* record = quillet::impl::ToObject(context.L, context.first);
        // A group that is gone is reported when the argument is taken.
        if (!record || !record->object || record->cls->IsHolder() || quillet::impl::IsGone(*record)) return;
        // Lua gives up ownership before the factory takes the group. Without this, both Lua's
        // collector and the new shared pointer would delete the group.
        if (record->owned) {
            quillet::impl::GiveUpOwnership(*record);
            return;
        }
        // The record may hold a derived type such as CSettings, so the stored pointer is cast to
        // CSettingsGroup before weak_from_this is used on it.
        auto* group = static_cast<CSettingsGroup*>(
            record->cls->CastPointerTo(context.host, quillet::impl::KeyOf<CSettingsGroup>(), record->object));
        // A weak reference that has not expired means a control block already exists, so the
        // factory can join it instead of starting a second owner.
        if (group && !group->weak_from_this().expired()) return;
        Refuse("SettingsGroupPtrT: the group belongs to native code and can't be shared.");
    }
};

// SettingsGroupPtrT is declared as a holder. Its convert adapter unwraps the held pointer wherever
// a CSettingsGroup is expected, its factory builds the holder from a group after the policy check,
// and "get" returns the raw group.
quillet::Class<SettingsGroupPtr> DeclareSettingsGroupPtr()
{
    using namespace quillet::impl;
    quillet::Class<SettingsGroupPtr> cls("SettingsGroupPtrT");
    cls.SetHolder();
    cls.ConvertAdapter(
        std::make_unique<ClassUpCastConvertAdapter<SettingsGroupPtr, CSettingsGroup>>(&HeldPointer<SettingsGroupPtr>));
    cls.Factory(&MakeSharedHolder<CSettingsGroup>, std::make_unique<SettingsGroupHolderPolicy>());
    cls.Method("get", &HeldPointer<SettingsGroupPtr>);
    return cls;
}

// A child that already has a parent, or that would contain its new parent,
// would leave the tree inconsistent or make a cycle.
void AddChildChecked(CSettingsGroup& group, const SettingsGroupPtr& child, const std::wstring& name)
{
    // A null child is ignored without any error, and the tree stays unchanged.
    if (!child) return;
    if (child->GetParent()) Refuse("CSettingsGroup::AddChild: the child has a parent already.");
    // The loop walks from the new parent up to the root. If the child turns up on that path, it is
    // the parent itself or one of its ancestors. For example, with root → a → b, adding the
    // parentless root under b visits b, then a, then root, and is refused.
    for (const CSettingsGroup* at = &group; at; at = at->GetParent()) {
        if (at == child.get()) Refuse("CSettingsGroup::AddChild: a group can't be added below itself.");
    }
    group.AddChild(child, name);
}

void DeclareSettings(quillet::Namespace& core)
{
    using G = CSettingsGroup;
    using Result = const CSettingsGroup*;
    // The lookup lambdas pass Lua the raw pointer held by the shared pointer each lookup returns.
    // The tree keeps its own references, and an empty result becomes a null pointer.
    core.AddClass(quillet::Class<G>("CSettingsGroup")
                      .ExplicitConstructor<const std::wstring&>()
                      .Method("GetId", &G::GetId)
                      .Method("AddChild", &AddChildChecked)
                      .Method("RemoveChild", &G::RemoveChild)
                      .Method("EnumChildren", &G::EnumChildren)
                      .Method(
                          "GetFirstChild", +[](const G& g) -> Result { return g.GetFirstChild().get(); })
                      .Method(
                          "GetFirstChildRef", +[](const G& g) -> Result { return g.GetFirstChildRef().get(); })
                      .Method(
                          "GetChild",
                          +[](const G& g, const std::wstring& name, bool recursive) -> Result {
                              return g.GetChild(name, recursive).get();
                          })
                      .Method(
                          "GetChildRef",
                          +[](const G& g, const std::wstring& name, bool recursive) -> Result {
                              return g.GetChildRef(name, recursive).get();
                          })
                      .Method(
                          "GetChildByAttribute",
                          +[](const G& g, const std::wstring& element, const std::wstring& attribute,
                              const std::wstring& value, bool recursive) -> Result {
                              return g.GetChildByAttribute(element, attribute, value, recursive).get();
                          })
                      .Method(
                          "GetChildByAttributeRef",
                          +[](const G& g, const std::wstring& element, const std::wstring& attribute,
                              const std::wstring& value, bool recursive) -> Result {
                              return g.GetChildByAttributeRef(element, attribute, value, recursive).get();
                          })
                      .Method(
                          "GetNamedChild",
                          +[](const G& g, const std::wstring& name, bool recursive) -> Result {
                              return g.GetNamedChild(name, recursive).get();
                          })
                      .Method(
                          "GetNamedChildRef",
                          +[](const G& g, const std::wstring& name, bool recursive) -> Result {
                              return g.GetNamedChildRef(name, recursive).get();
                          })
                      .Method(
                          "GetNextSibling", +[](const G& g) -> Result { return g.GetNextSibling().get(); })
                      .Method(
                          "GetNextSiblingRef", +[](const G& g) -> Result { return g.GetNextSiblingRef().get(); })
                      .Method("IsValue", &G::IsValue)
                      .Method("GetValue", &G::GetValue)
                      .Method("EnumAttributes", &G::EnumAttributes)
                      .Method("GetAttribute", &G::GetAttribute)
                      .Method("CopyTo", &G::CopyTo));
    // Declaring CSettingsGroup as the base lets scripts call the group methods on a CSettings
    // object, including the application's settings root.
    core.AddClass(quillet::Class<CSettings>("CSettings")
                      .Base<CSettingsGroup>()
                      .Constructor<>()
                      .Method("LoadXml", &CSettings::LoadXml));
    // The holder class is added after CSettingsGroup because its convert adapter and factory
    // convert to and from that class.
    core.AddClass(DeclareSettingsGroupPtr());
}

void DeclareLogClasses(quillet::Namespace& core)
{
    // The level constants are attached to the CLogClient class so scripts can pass them as the
    // first argument of LogString.
    core.AddClass(quillet::Class<CLogClient>("CLogClient")
                      .Constant("Trace", CLogClient::Trace)
                      .Constant("Info", CLogClient::Info)
                      .Constant("Warning", CLogClient::Warning)
                      .Constant("Error", CLogClient::Error)
                      .Constant("Critical", CLogClient::Critical)
                      .Constant("Fatal", CLogClient::Fatal));
    // Overload picks out each of the four LogString members, one per string type, so all four are
    // registered under the same script name.
    core.AddClass(
        quillet::Class<CSubSystemLogClient>("CSubSystemLogClient")
            .Method("LogString", Overload<bool(int, const std::wstring&) const>(&CSubSystemLogClient::LogString))
            .Method("LogString", Overload<bool(int, const std::string&) const>(&CSubSystemLogClient::LogString))
            .Method("LogString", Overload<bool(int, const char*) const>(&CSubSystemLogClient::LogString))
            .Method("LogString", Overload<bool(int, const wchar_t*) const>(&CSubSystemLogClient::LogString)));
    // GetLog is also offered as a free function, so scripts can log without going through
    // g_Application.
    core.AddFunction(quillet::Function(
        "GetLog", +[]() -> CSubSystemLogClient& { return GetLog(); }));
}

// An empty window pointer reaches Lua as nil rather than as an empty holder.
class EmptyWindowIsNilPolicy : public quillet::impl::GenericMethodPolicy {
public:
    // Only a call with exactly one result is inspected, and that result is at the top of the Lua
    // stack. The count is returned unchanged because the empty holder is replaced by exactly one
    // nil.
    int AfterCall(const quillet::impl::PolicyContext& context, int resultCount) override
    {
        if (resultCount != 1) return resultCount;
        const quillet::impl::ObjectRecord* record = quillet::impl::ToObject(context.L, -1);
        // The record's object is the returned gui::BaseWindowPtr. Testing it as a boolean finds
        // the empty pointer that GetMainWindow or GetTopWindow return when there is no window.
        if (record && record->object && !*static_cast<const gui::BaseWindowPtr*>(record->object)) {
            lua_pop(context.L, 1);
            lua_pushnil(context.L);
        }
        return resultCount;
    }
};

void DeclareApplication(quillet::Namespace& core)
{
    using A = CApplication;
    using graphics::CRenderer;
    using sound::CAudioManager;
    core.AddClass(
        quillet::Class<A>("CApplication")
            .Constant("DebugNone", DebugNone)
            .Constant("DebugCheats", DebugCheats)
            .Constant("DebugLight", DebugLight)
            .Constant("DebugHeavy", DebugHeavy)
            .Method(
                "Load", +[](A& app) { app.Load(); })
            .Method("SetMainWindow", &A::SetMainWindow)
            .Method(
                "GetMainWindow", +[](A& app) { return app.GetMainWindow(); },
                std::make_unique<EmptyWindowIsNilPolicy>())
            .Method(
                "GetTopWindow", +[](A& app) { return app.GetTopWindow(); }, std::make_unique<EmptyWindowIsNilPolicy>())
            // Rebuilding the device inside a scene is refused, as for the renderer's own calls.
            .Method(
                "ChangeScreenMode",
                +[](A& app, bool fullScreen, bool bpp32, unsigned width, unsigned height) {
                    // The renderer can be null, for example before one exists. In that case there
                    // is no scene to refuse in, and the mode change is tried directly.
                    const CRenderer* renderer = app.GetRenderer();
                    // A refusal returns false, the same as a mode that could not be set, and the
                    // current mode stays as it is.
                    if (renderer && graphics::RefusedInScene(*renderer, "ChangeScreenMode")) return false;
                    return app.ChangeScreenMode(fullScreen, bpp32, width, height);
                })
            .Method("WindowFitsDesktop", &A::WindowFitsDesktop)
            .Method("GetAppDataFolder", &A::GetAppDataFolder)
            .Method("Shutdown", &A::Shutdown)
            .Method(
                "GetLog", +[](A& app) -> CSubSystemLogClient& { return app.GetLog(); })
            .Method(
                "GetLog", +[](const A& app) -> CSubSystemLogClient& { return app.GetLog(); })
            .Method("GetSettings", Overload<CSettings&()>(&A::GetSettings))
            .Method("GetSettings", Overload<const CSettings&() const>(&A::GetSettings))
            .Method("GetTimeManager", Overload<CTimeManager&()>(&A::GetTimeManager))
            .Method("GetTimeManager", Overload<const CTimeManager&() const>(&A::GetTimeManager))
            .Method("GetRenderer", Overload<CRenderer*()>(&A::GetRenderer))
            .Method("GetRenderer", Overload<const CRenderer*() const>(&A::GetRenderer))
            .Method("GetResourceManager", Overload<CResourceManager*()>(&A::GetResourceManager))
            .Method("GetResourceManager", Overload<const CResourceManager*() const>(&A::GetResourceManager))
            .Method("GetAudioManager", Overload<CAudioManager*()>(&A::GetAudioManager))
            .Method("GetAudioManager", Overload<const CAudioManager*() const>(&A::GetAudioManager))
            .Method("GetDebugLevel", &A::GetDebugLevel)
            .Method("SetDebugLevel", &A::SetDebugLevel));
    // The pointer is read when RegisterCoreForLua runs, so g_Application is only valid if the
    // application exists by then. Otherwise the constant stays null.
    core.AddConstant(quillet::Constant("g_Application", CApplication::Instance()));
}

// Timers that scripts attach have no owner: scripts remove them by hand.
CTimer* Unowned(CTimer* timer)
{
    // A failed attach returns null, which passes through unchanged, so scripts receive the null
    // result.
    if (timer) timer->SetOwned(false);
    return timer;
}

void DeclareTimers(quillet::Namespace& core)
{
    using M = CTimeManager;
    using T = CTimer;
    core.AddClass(quillet::Class<M>("CTimeManager")
                      .Method("Pause", &M::Pause)
                      .Method("GetTime", &M::GetTime)
                      .Method(
                          "AttachTimer", +[](M& manager, const std::wstring& id,
                                             T* parent) { return Unowned(manager.AttachTimer(id, parent)); })
                      .Method(
                          "GetTimer", +[](M& manager, const std::wstring& id) { return manager.GetTimer(id); })
                      .Method(
                          "RemoveTimer", +[](M& manager, T* timer) {
                              // Removal goes ahead only when neither the timer nor any timer below
                              // it has an owner. This keeps scripts from removing timers that
                              // native code still holds.
                              if (!manager.IsOwnedWithin(timer)) {
                                  manager.RemoveTimer(timer);
                                  return;
                              }
                              Refuse("CTimeManager::RemoveTimer: the timer, or a timer below it, has an owner.");
                          }));
    core.AddClass(
        quillet::Class<T>("CTimer")
            .Method("GetId", &T::GetId)
            .Method(
                "AttachTimer", +[](T& timer, const std::wstring& id) { return Unowned(timer.AttachTimer(id)); })
            .Method("GetChildTimer", &T::GetChildTimer)
            .Method("SetK", &T::SetK)
            .Method("GetK", &T::GetK)
            .Method("GetTime", &T::GetTime)
            .Method("SetTime", &T::SetTime)
            .Method("GetFrameDelta", &T::GetFrameDelta)
            .Method("Pause", &T::Pause)
            .Method("IsPaused", &T::IsPaused)
            .Method(
                "Destroy", +[](T& timer) {
                    RefuseOwnedTimer(&timer, "CTimer::Destroy");
                    timer.Destroy();
                }));
    core.AddClass(quillet::Class<CTimerWrapper>("CTimerWrapper")
                      .ExplicitFactory(+[](T* timer) {
                          RefuseOwnedTimer(timer, "CTimerWrapper");
                          return new CTimerWrapper(timer);
                      })
                      .ExplicitConstructor<const CTimerWrapper&>()
                      .Method("Get", Overload<T*()>(&CTimerWrapper::Get))
                      .Method("Get", Overload<const T*() const>(&CTimerWrapper::Get)));
}

void DeclareResourceManager(quillet::Namespace& core)
{
    using R = CResourceManager;
    // LoadResources accepts any group a script holds, and ShareForCall gives the manager a shared
    // pointer to it without making a second owner.
    core.AddClass(
        quillet::Class<R>("CResourceManager")
            .Method(
                "LoadResources",
                +[](R& manager, const CSettingsGroup& group) { manager.LoadResources(ShareForCall(group)); })
            // The lookups change nothing; the manager only lacks const overloads of them.
            .Method(
                "GetTexture",
                +[](const R& manager, const std::wstring& id) -> const CAnimatedTexture* {
                    return const_cast<R&>(manager).GetTexture(id);
                })
            .Method("RemoveTexture", Overload<void(const std::wstring&)>(&R::RemoveTexture))
            .Method("RemoveTexture", Overload<void(const CAnimatedTexture*)>(&R::RemoveTexture))
            .Method(
                "GetFont",
                +[](const R& manager, const std::wstring& id) -> const CFont* {
                    return const_cast<R&>(manager).GetFont(id);
                })
            .Method("RemoveFont", Overload<void(const std::wstring&)>(&R::RemoveFont))
            .Method("RemoveFont", Overload<void(const CFont*)>(&R::RemoveFont))
            .Method("LoadSurface", &R::LoadSurface)
            .Method("GetSurface", &R::GetSurface)
            .Method(
                "GetSurfacePath",
                +[](const R& manager, CSurface* surface) { return const_cast<R&>(manager).GetSurfacePath(surface); })
            .Method("RemoveSurface", Overload<void(const std::wstring&)>(&R::RemoveSurface))
            .Method("RemoveSurface", Overload<void(const CSurface*)>(&R::RemoveSurface))
            .Method(
                "LoadOnDemandSurfaces",
                +[](R& manager) {
                    // Instance returns null when no application has been registered, and this case
                    // is refused before the manager is called.
                    CApplication* app = CApplication::Instance();
                    if (!app) Refuse("CResourceManager::LoadOnDemandSurfaces: there is no application.");
                    // The settings root is normally held directly rather than through a shared
                    // pointer, so ShareForCall usually hands over a pointer that owns nothing.
                    manager.LoadOnDemandSurfaces(ShareForCall(app->GetSettings()));
                })
            .Method("UnloadAllOnDemandSurfaces", &R::UnloadAllOnDemandSurfaces)
            .Method("CreateSurfaceCopy", Overload<CSurface*(CSurface*)>(&R::CreateSurfaceCopy))
            .Method("CreateSurfaceCopy", Overload<CSurface*(CSurface*, int, int)>(&R::CreateSurfaceCopy))
            .Method("CreateTextureCopy", &R::CreateTextureCopy)
            .Method("InvalidateSurfaces", &R::InvalidateSurfaces)
            .Method("RestoreLostSurfaces", &R::RestoreLostSurfaces)
            .Method("CollectUnusedResources", &R::CollectUnusedResources));
}

}  // namespace

// All five Declare steps fill the one "core" namespace. That namespace is then merged into one
// named "vorn", and only "vorn" is installed into the Lua state.
void RegisterCoreForLua(lua::CLua& lua)
{
    quillet::Namespace core("core");
    DeclareSettings(core);
    DeclareApplication(core);
    DeclareLogClasses(core);
    DeclareTimers(core);
    DeclareResourceManager(core);
    quillet::Namespace vornBatch("vorn");
    vornBatch.Merge(core);
    lua.Install(vornBatch);
}

}  // namespace vorn::core
