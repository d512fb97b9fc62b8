#include "core/app/CoreLuaRegistration.h"

#include <string>

#include "core/LogClient.h"
#include "core/SubSystemLogClient.h"
#include "core/app/Application.h"
#include "script/Lua.h"
#include "script/Quillet.h"

namespace vorn::core {
namespace {

void DeclareLogClasses(quillet::Namespace& core)
{
    using quillet::Overload;
    core.AddClass(quillet::Class<CLogClient>("CLogClient")
                      .Constant("Trace", CLogClient::Trace)
                      .Constant("Info", CLogClient::Info)
                      .Constant("Warning", CLogClient::Warning)
                      .Constant("Error", CLogClient::Error)
                      .Constant("Critical", CLogClient::Critical)
                      .Constant("Fatal", CLogClient::Fatal));
    core.AddClass(
        quillet::Class<CSubSystemLogClient>("CSubSystemLogClient")
            .Method("LogString", Overload<bool(int, const std::wstring&) const>(&CSubSystemLogClient::LogString))
            .Method("LogString", Overload<bool(int, const std::string&) const>(&CSubSystemLogClient::LogString))
            .Method("LogString", Overload<bool(int, const char*) const>(&CSubSystemLogClient::LogString))
            .Method("LogString", Overload<bool(int, const wchar_t*) const>(&CSubSystemLogClient::LogString)));
    core.AddFunction(quillet::Function(
        "GetLog", +[]() -> CSubSystemLogClient& { return GetLog(); }));
}

void DeclareApplication(quillet::Namespace& core)
{
    using quillet::Overload;
    using sound::CAudioManager;
    core.AddClass(
        quillet::Class<CApplication>("CApplication")
            .Method("GetAudioManager", Overload<CAudioManager*()>(&CApplication::GetAudioManager))
            .Method("GetAudioManager", Overload<const CAudioManager*() const>(&CApplication::GetAudioManager)));
    core.AddConstant(quillet::Constant("g_Application", CApplication::Instance()));
}

}  // namespace

void RegisterCoreForLua(lua::CLua& lua)
{
    quillet::Namespace core("core");
    DeclareLogClasses(core);
    DeclareApplication(core);
    quillet::Namespace vornBatch("vorn");
    vornBatch.Merge(core);
    lua.Install(vornBatch);
}

}  // namespace vorn::core
