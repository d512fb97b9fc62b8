/*
 * Creates native objects for a bound class from Lua arguments and hands them to Lua. Call looks up
 * the class, runs the policy hooks, makes the object through the subclass's CreateObject via
 * Create, and pushes it as a userdata owned by Lua. The policy runs once per call: a one-parameter
 * constructor runs it inside Create, so it also wraps implicit creation of temporaries, while any
 * other arity runs it in Call, around both creation and push.
 */
#include "script/GenericConstructor.h"

#include "script/Dispatch.h"
#include "script/GenericClass.h"
#include "script/Host.h"
#include "script/ObjectRecord.h"

namespace quillet::impl {

GenericConstructor::GenericConstructor(TypeKey key, int arity, bool isExplicit, PolicyPtr policy)
    : m_Key(key), m_Policy(std::move(policy)), m_Explicit(isExplicit), m_Arity(arity)
{
}

GenericConstructor::~GenericConstructor() = default;

bool GenericConstructor::CanCreateFrom(CHost& host, lua_State* L, int index) const
{
    // Scores below kNoMatch are matches; an explicit constructor, or one taking other than one
    // argument, never creates implicitly.
    return m_Arity == 1 && !m_Explicit && MatchParams(host, L, index, false, true) < kNoMatch;
}

std::string GenericConstructor::GetSignature(CHost& host) const
{
    const GenericClass* cls = host.FindClass(m_Key);
    std::string text = cls ? cls->GetShortName().ToString() : std::string("unknown type");
    text += '(';
    AppendParamTypes(host, text);
    text += ')';
    return text;
}

void* GenericConstructor::Create(CHost& host, lua_State* L, int first)
{
    // Other arities skip the hooks here because Call already runs them.
    if (m_Arity != 1 || !m_Policy) return CreateObject(host, L, first);
    const PolicyContext context{host, L, nullptr, false, first};
    m_Policy->RunBefore(context);
    void* object = CreateObject(host, L, first);
    // A null result means creation was abandoned, so the after-hook is skipped.
    if (object) m_Policy->RunAfter(context, 1);
    return object;
}

int GenericConstructor::Call(CHost& host, lua_State* L)
{
    GenericClass* cls = host.FindClass(m_Key);
    if (!cls) {
        host.Error("CustomClass::Constructor panic - can't find GenericClass!\n");
        return 0;
    }
    const PolicyContext context{host, L, nullptr, false, 1};
    const bool outerHooks = m_Arity != 1 && m_Policy;
    if (outerHooks) m_Policy->RunBefore(context);
    void* object = Create(host, L, 1);
    // An abandoned creation pushes nothing, and the outer after-hook does not run.
    if (!object) return 0;
    // The object is destroyed again should the userdata not be made.
    struct Guard {
        GenericClass* cls;
        void* object;
        ~Guard()
        {
            if (object) cls->Destroy(object);
        }
    } guard{cls, object};
    PushObject(host, L, object, cls, true, false);
    // Cleared once pushed, so the guard leaves the object to the userdata that now holds it.
    guard.object = nullptr;
    return outerHooks ? m_Policy->RunAfter(context, 1) : 1;
}

}  // namespace quillet::impl
