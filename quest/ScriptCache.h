#pragma once
#include <memory>
#include <string>
#include <unordered_map>

#include "quest/BaseSceneObject.h"

namespace hobe {

// The process-wide compiler and starter of object scripts: each script is
// compiled once, the first time it runs, into a numbered global function of
// the level's Lua state, and started as a Lua thread through the scripts'
// "CreateScript" in the thread manager's state. Compiled names are kept per
// object (the one acting as self) and kind; a destroyed object's names go
// with it. Main thread only.
class CScriptCache {
public:
    static CScriptCache& Instance();

    // Runs the script of the kind (CBaseSceneObject::Scripts) of the object,
    // or of its group when the object has none; nothing inside a disabled
    // group. With events the script is wrapped in the click events and its
    // object announced first; with the wrong-item call an empty script still
    // starts "empty_script_function".
    void RunObjectScript(int kind, CBaseSceneObject* object, bool events, bool wrongItemCall);
    // Forgets every compiled name; numbering starts at 0 again.
    void Clear();
    // The compiled name of the kind for the object acting as self; empty when none.
    std::string GetFunctionName(const CBaseSceneObject* self, int kind) const;

private:
    struct Entry {
        std::weak_ptr<const char> life;
        std::string names[CBaseSceneObject::ScriptCount];
    };

    CScriptCache() = default;
    // Defines the function in the level's state and caches its name; empty
    // when the state is missing and nothing could be defined.
    std::string Compile(const CBaseSceneObject& self, int kind, const std::string& script, bool events,
                        bool wrongItemCall);
    void DropDestroyed();

    std::unordered_map<const CBaseSceneObject*, Entry> m_Entries;
    unsigned m_Counter = 0;
};

}  // namespace hobe
