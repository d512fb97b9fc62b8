#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <boost/intrusive_ptr.hpp>

#include "core/RefCountedObj.h"
#include "script/Lua.h"
#include "script/Quillet.h"

namespace {

class Counted : public vorn::misc::CRefCountedObj {
public:
    static inline int alive = 0;
    explicit Counted(int id) : m_Id(id) { ++alive; }
    ~Counted() override { --alive; }

    int GetId() const { return m_Id; }
    int Refs() const { return GetRefCount(); }

private:
    int m_Id;
};

using CountedPtr = boost::intrusive_ptr<Counted>;

// Native code keeping counted objects: through the adopting and the plain
// entry points alike it takes its own reference.
struct Keeper {
    std::vector<CountedPtr> items;
    void Add(Counted* item) { items.emplace_back(item); }
    void Hold(const CountedPtr& item) { items.push_back(item); }
    void Remove(Counted* item)
    {
        for (auto it = items.begin(); it != items.end(); ++it) {
            if (it->get() == item) {
                items.erase(it);
                return;
            }
        }
    }
    Counted* Detached(int id)
    {
        auto* made = new Counted(id);
        items.emplace_back(made);
        return made;
    }
};

Keeper g_Keeper;

void InstallCounted(vorn::lua::CLua& lua)
{
    quillet::Namespace batch("t");
    batch
        .AddClass(quillet::Class<Counted>("Counted")
                      .Constructor<int>()
                      .Method("GetId", &Counted::GetId)
                      .Method("Refs", &Counted::Refs)
                      .Method(
                          "Keep", +[](Counted* self) { g_Keeper.Add(self); }, quillet::Adopt(0)))
        .AddClass(quillet::DeclareIntrusivePtr<Counted>("CountedPtrT"))
        .AddClass(quillet::Class<Keeper>("Keeper")
                      .Method("Add", &Keeper::Add, quillet::Adopt(1))
                      .Method("AddPlain", &Keeper::Add)
                      .Method("Hold", &Keeper::Hold)
                      .Method("Remove", &Keeper::Remove)
                      .Method("Detached", &Keeper::Detached, quillet::Adopt(-1)))
        .AddConstant(quillet::Constant("keeper", &g_Keeper));
    lua.Install(batch);
}

// A counted object made in Lua holds one reference from its userdata: native
// owners take their own, and collecting the userdata only gives it back.
TEST(CountedOwnershipTest, TheUserdataHoldsOneReference)
{
    struct Case {
        const char* chunk;   // run, then a full collection
        const char* result;  // the value of "result" afterwards
        int afterCollect;    // live objects after the collection
        int afterClose;      // after the state is closed
    };
    const Case cases[] = {
        // made then collected: deleted once
        {"do local c = t.Counted(1) result = c.Refs() end", "1", 0, 0},
        {"keep = t.Counted(1) result = keep.Refs()", "1", 1, 0},
        // adopted by a native owner, then collected: alive until the owner drops it
        {"do local c = t.Counted(2) t.keeper.Add(c) result = c.Refs() end", "2", 1, 1},
        {"do local c = t.Counted(2) t.keeper.AddPlain(c) result = c.Refs() end", "2", 1, 1},
        {"do local c = t.Counted(2) t.keeper.Hold(c) result = c.Refs() end", "2", 1, 1},
        {"do local c = t.Counted(2) c.Keep() result = c.Refs() end", "2", 1, 1},
        {"keep = t.keeper.Detached(3) result = keep.Refs()", "2", 1, 1},
        // a temporary made from a number for the call, kept by native code
        {"t.keeper.AddPlain(9) result = 'kept'", "kept", 1, 1},
        // add, remove, then used again
        {"c = t.Counted(4) t.keeper.Add(c) t.keeper.Remove(c) result = c.GetId() .. c.Refs()", "41", 1, 0},
        {"c = t.Counted(4) c.Keep() t.keeper.Remove(c) result = c.GetId() .. c.Refs()", "41", 1, 0},
        {"c = t.keeper.Detached(4) t.keeper.Remove(c) result = c.GetId() .. c.Refs()", "41", 1, 0},
        // a holder built from it: each keeps its own reference
        {"c = t.Counted(5) h = t.CountedPtrT(c) result = c.Refs()", "2", 1, 0},
        {"c = t.Counted(5) h = t.CountedPtrT(c) h = nil collectgarbage() result = c.GetId() .. c.Refs()", "51", 1, 0},
        {"local c = t.Counted(5) h = t.CountedPtrT(c) c = nil collectgarbage() result = h.GetId() .. h.Refs()", "51", 1,
         0},
        {"do local c = t.Counted(5) local h = t.CountedPtrT(c) result = h.Refs() end", "2", 0, 0},
        // the state closed while objects are alive, some of them shared with native code
        {"a = t.Counted(6) b = t.Counted(7) t.keeper.Add(b) h = t.CountedPtrT(a) result = a.Refs() .. b.Refs()", "22",
         2, 1},
    };
    std::vector<std::string> errors;
    vorn::lua::CLua::SetErrorSink([&](const std::string& text) { errors.push_back(text); });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.chunk);
        auto lua = std::make_unique<vorn::lua::CLua>(L"", false);
        InstallCounted(*lua);
        ASSERT_TRUE(lua->Run(std::string(c.chunk) + " collectgarbage() collectgarbage()"));
        lua_State* L = lua->GetLuaState();
        lua_getglobal(L, "result");
        EXPECT_STREQ(lua_tostring(L, -1), c.result);
        lua_pop(L, 1);
        EXPECT_EQ(Counted::alive, c.afterCollect);
        lua.reset();
        EXPECT_EQ(Counted::alive, c.afterClose);
        for (const CountedPtr& item : g_Keeper.items) EXPECT_EQ(item->Refs(), 1);
        g_Keeper.items.clear();
        EXPECT_EQ(Counted::alive, 0);
        EXPECT_TRUE(errors.empty()) << errors.front();
        errors.clear();
    }
    vorn::lua::CLua::SetErrorSink(nullptr);
}

}  // namespace
