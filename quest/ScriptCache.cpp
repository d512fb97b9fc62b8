/*
 * Compiles object scripts on first use and starts them. RunObjectScript picks the object's script,
 * or its group's when the object has none, and looks up a cached function name by the acting
 * object and kind. Only on a miss does it call Compile, which defines a numbered function in the
 * level state and records its name. Each entry holds a weak life token, so entries of dead objects
 * read as absent; DropDestroyed sweeps them before every compile.
 */
#include "quest/ScriptCache.h"

#include "quest/ScriptCalls.h"
#include "quest/SceneGroup.h"

namespace hobe {

CScriptCache& CScriptCache::Instance()
{
    // A function-local static, built on first use, so the whole process shares one cache.
    static CScriptCache cache;
    return cache;
}

void CScriptCache::RunObjectScript(int kind, CBaseSceneObject* object, bool events, bool wrongItemCall)
{
    if (!object || kind < 0 || kind >= CBaseSceneObject::ScriptCount) return;
    // The scripts may drop the object or its group while they run.
    const CBaseSceneObject::Ptr held(object);
    const CBaseSceneObject::Ptr group(object->GetParentGroup());
    if (group && group->ReadObjectFlag(CBaseSceneObject::ObjectFlagDisable)) return;

    // self is what the started function receives. It becomes the group when the object's own
    // script is empty, so the name is also cached under the group.
    CBaseSceneObject::Ptr self = held;
    std::string script = object->GetLuaScript(kind);
    if (script.empty() && group) {
        self = group;
        script = group->GetLuaScript(kind);
    }
    // With the wrong-item call an empty script still goes on, to start the shared
    // "empty_script_function" instead of a compiled one.
    if (script.empty() && !wrongItemCall) return;

    std::string name = GetFunctionName(self.get(), kind);
    // A cache hit skips compiling: a second click on the same object reuses, say,
    // __object_script_0.
    if (name.empty()) {
        name = script.empty() ? std::string("empty_script_function")
                              : Compile(*self, kind, script, events, wrongItemCall);
        if (name.empty()) return;
    }
    // The object is announced first in the thread manager's state; then the thread is created with
    // the function name and self.
    if (events) CScriptCalls::CallThreads("quest.SetScriptObject", quillet::impl::Counted(self.get()));
    CScriptCalls::CallThreads("CreateScript", name, quillet::impl::Counted(self.get()));
}

void CScriptCache::Clear()
{
    m_Entries.clear();
    m_Counter = 0;
}

std::string CScriptCache::GetFunctionName(const CBaseSceneObject* self, int kind) const
{
    if (kind < 0 || kind >= CBaseSceneObject::ScriptCount) return std::string();
    const auto found = m_Entries.find(self);
    // An entry outliving its object belongs to nobody (a new object may have its address).
    if (found == m_Entries.end() || found->second.life.expired()) return std::string();
    return found->second.names[kind];
}

std::string CScriptCache::Compile(const CBaseSceneObject& self, int kind, const std::string& script, bool events,
                                  bool wrongItemCall)
{
    vorn::lua::CLua* lua = CScriptCalls::LevelState("Run");
    if (!lua) return std::string();
    DropDestroyed();
    // The counter only grows between Clear calls. After three compiles the next name is
    // __object_script_3.
    const std::string name = "__object_script_" + std::to_string(m_Counter++);
    std::string text = "function " + name + "(self)\n";
    if (events) text += "pre_click_event()\n";
    text += script;
    if (wrongItemCall) text += "\nwrone_item_click()";
    if (events) text += "\npost_click_event()";
    text += "\nend";
    Entry& entry = m_Entries[&self];
    // An entry at this address from a dead object is replaced with the new object's token and
    // empty names, so no old name carries over.
    if (entry.life.expired()) entry = Entry{self.GetLifeToken(), {}};
    entry.names[kind] = name;
    // A chunk that does not compile keeps its name: the error is reported once here.
    lua->Run(text);
    return name;
}

void CScriptCache::DropDestroyed()
{
    // erase returns the following iterator, which keeps the loop valid while entries are removed.
    for (auto it = m_Entries.begin(); it != m_Entries.end();)
        it = it->second.life.expired() ? m_Entries.erase(it) : std::next(it);
}

}  // namespace hobe
