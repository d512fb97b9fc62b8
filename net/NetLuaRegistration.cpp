/*
 * Registers the network clients with the Lua binding. The HTTP base class carries the state
 * constants and the request methods; both HTTP clients are declared on it with the same id and
 * proxy constructor and a holder type each, while the mail client gets the constants on its own
 * with an id-only constructor. CreateHTTPClient is registered with a policy that lets the returned
 * Lua value own the new client.
 */
#include "net/NetLuaRegistration.h"

#include <memory>
#include <string>

#include "net/BaseHTTPClient.h"
#include "net/SMTPClient.h"
#include "net/SocketHTTPClient.h"
#include "net/WinHTTPClient.h"
#include "script/Lua.h"
#include "script/ObjectRecord.h"

namespace vorn::gui {
namespace {

using quillet::impl::GenericMethodPolicy;
using quillet::impl::PolicyContext;

// The new client's Lua value takes a reference, given back at collection.
class NewClientPolicy : public GenericMethodPolicy {
public:
    // Only a call that left exactly one value, and that value an object record, is changed; any
    // other result passes through as it is.
    int AfterCall(const PolicyContext& context, int resultCount) override
    {
        if (resultCount == 1)
            if (quillet::impl::ObjectRecord* record = quillet::impl::ToObject(context.L, -1))
                quillet::impl::TakeOwnership(*record);
        return resultCount;
    }
};

// Returns the class so that the rest of a declaration can chain on it.
template <class C>
quillet::Class<C>& StateConstants(quillet::Class<C>& cls)
{
    cls.Constant("StateConnecting", C::StateConnecting)
        .Constant("StateConnectingFailed", C::StateConnectingFailed)
        .Constant("StateConnectingSuccessful", C::StateConnectingSuccessful)
        .Constant("StateTransferring", C::StateTransferring)
        .Constant("StateTransferringFailed", C::StateTransferringFailed)
        .Constant("StateTransferringSuccessful", C::StateTransferringSuccessful)
        .Constant("StateCancelled", C::StateCancelled);
    return cls;
}

template <class C>
void DeclareHTTPClient(quillet::Namespace& gui, const char* name, const char* holder)
{
    // The template keyword is needed because Class<C> depends on the parameter C.
    gui.AddClass(
        quillet::Class<C>(name).template Base<CBaseHTTPClient>().template Constructor<const std::wstring&, bool>());
    gui.AddClass(quillet::DeclareIntrusivePtr<C>(holder));
}

}  // namespace

void DeclareNetClientsForLua(quillet::Namespace& gui)
{
    using B = CBaseHTTPClient;
    quillet::Class<B> base("CBaseHTTPClient");
    // IsRunning and the static time-out, deadline and limit settings are not exposed to scripts.
    StateConstants(base)
        .Base<CWidget>()
        .Constructor<const std::wstring&, bool>()
        .Method("Get", &B::Get)
        .Method("Post", &B::Post)
        .Method("Abort", &B::Abort)
        .Method("Pause", &B::Pause)
        .Method("GetState", &B::GetState)
        .Method("GetProgress", &B::GetProgress);
    gui.AddClass(std::move(base));
    DeclareHTTPClient<CSocketHTTPClient>(gui, "CSocketHTTPClient", "CSocketHTTPClientPtrT");
    DeclareHTTPClient<CWinHTTPClient>(gui, "CWinHTTPClient", "CWinHTTPClientPtrT");

    using S = CSMTPClient;
    quillet::Class<S> smtp("CSMTPClient");
    StateConstants(smtp)
        .Base<CWidget>()
        .Constructor<const std::wstring&>()
        .Method("Send", &S::Send)
        .Method("Abort", &S::Abort)
        .Method("Pause", &S::Pause)
        .Method("GetState", &S::GetState)
        .Method("GetProgress", &S::GetProgress);
    gui.AddClass(std::move(smtp));
    gui.AddClass(quillet::DeclareIntrusivePtr<S>("CSMTPClientPtrT"));

    gui.AddFunction(quillet::Function("CreateHTTPClient", &CreateHTTPClient, std::make_unique<NewClientPolicy>()));
}

}  // namespace vorn::gui
