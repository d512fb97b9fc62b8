#include "script/LuaRegistration.h"

#include <string>

#include "core/StringConversion.h"
#include "core/SubSystemLogClient.h"
#include "script/Lua.h"
#include "script/Quillet.h"

namespace vorn::lua {
namespace {

void LoadNarrowScript(CLua& state, const char* path)
{
    if (!path) {
        state.Error("CLua::LoadScript: error - no script path given.");
        return;
    }
    state.LoadScript(misc::ToWide(path, misc::kSystemCodePage));
}

}  // namespace

void RegisterLuaForLua(CLua& lua)
{
    using quillet::Overload;
    quillet::Namespace classBatch("CLua");
    classBatch.AddFunction(quillet::Function("GetLua", +[](const std::wstring& name) { return CLua::GetLua(name); }));

    quillet::Namespace luaBatch("lua");
    luaBatch.AddFunction(quillet::Function("GetLog", +[]() -> core::CSubSystemLogClient& { return core::GetLog(); }));
    // A Lua string fits both forms of Run equally well; they run the same
    // chunk, and the narrow form takes it without a conversion.
    luaBatch.AddClass(quillet::Class<CLua>("CLua")
                          .Constructor<const std::wstring&, bool>()
                          .Method("LoadScript", &LoadNarrowScript)
                          .Method("LoadScript", &CLua::LoadScript)
                          .Method("Run", Overload<bool(const std::wstring&)>(&CLua::Run))
                          .PreferredMethod("Run", Overload<bool(const std::string&)>(&CLua::Run))
                          .Method("CheckFileChanges", &CLua::CheckFileChanges)
                          .Method("GetId", &CLua::GetId));
    luaBatch.Merge(classBatch);

    quillet::Namespace vornBatch("vorn");
    vornBatch.Merge(luaBatch);
    lua.Install(vornBatch);
}

}  // namespace vorn::lua
