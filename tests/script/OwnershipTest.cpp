/*
 * Checks, for each way a bound function or class hands an object to Lua, who deletes it: the Lua
 * state, native code, or neither. Alive sums the instance counters of Shape, Vec and Token, so
 * each case compares the live count before a fresh state with the count after collecting and after
 * closing it. InstallOwners binds the model plus the "o" namespace, whose functions return, take
 * or detach objects under different ownership marks, and both test groups install it.
 * KeepAliveTest then shows that values taken from a temporary object keep that object alive after
 * collection, including bound methods, members, casts and iterators.
 */
#include <gtest/gtest.h>

#include <vector>

#include "tests/script/ScriptFixture.h"
#include "tests/script/TestModel.h"

namespace {

using model::Shape;

// Counts live instances so a case can see whether a Token given to Lua was deleted.
struct Token {
    static inline int alive = 0;
    Token() { ++alive; }
    ~Token() { --alive; }
};

// Shapes are counted: native code keeps them through intrusive pointers.
std::vector<boost::intrusive_ptr<Shape>> g_StoredShapes;
// Detach hands Tokens over to this vector, and clearing it is what deletes them, which is why that
// case still counts one after the state closes.
std::vector<std::unique_ptr<Token>> g_StoredTokens;
// Set only by WhoDeletesWhat, to a Shape on its stack, so ByPointer and ByReference return an
// object Lua must never delete.
Shape* g_Native = nullptr;

// One difference of this sum covers every counted type at once.
int Alive()
{
    return Shape::alive + model::Vec::alive + Token::alive;
}

// The expectations in WhoDeletesWhat show the marks: Adopt(-1) lets Lua own the returned Shape,
// Adopt(1) hands the first argument to native code, and Adopt(0) hands over the Token the method
// is called on.
void InstallOwners(vorn::lua::CLua& lua)
{
    model::InstallModel(lua);
    quillet::Namespace batch("o");
    batch
        .AddFunction(quillet::Function(
            "ByValue", +[] { return Shape(4); }))
        .AddFunction(quillet::Function(
            "ByPointer", +[] { return g_Native; }))
        .AddFunction(quillet::Function(
            "ByReference", +[]() -> const Shape& { return *g_Native; }))
        .AddFunction(quillet::Function(
            "Adopted", +[] { return new Shape(5); }, quillet::Adopt(-1)))
        .AddFunction(quillet::Function(
            "Count", +[](const boost::intrusive_ptr<Shape>& p) { return p->Refs(); }))
        .AddFunction(quillet::Function(
            "Store", +[](Shape* shape) { g_StoredShapes.emplace_back(shape); }, quillet::Adopt(1)))
        .AddClass(quillet::Class<Token>("Token").Constructor<>().Method(
            "Detach", +[](Token* token) { g_StoredTokens.emplace_back(token); }, quillet::Adopt(0)));
    lua.Install(batch);
}

TEST(OwnershipTest, WhoDeletesWhat)
{
    struct Case {
        const char* chunk;
        int afterCollect;  // live instances more than before the state, after a full collection
        int afterClose;    // and after the state is closed
    };
    const Case cases[] = {
        {"keep = model.Shape()", 1, 0},
        {"model.Shape()", 0, 0},
        {"keep = o.ByValue()", 1, 0},
        {"keep = o.ByPointer() ref = o.ByReference()", 0, 0},
        {"keep = o.Adopted()", 1, 0},
        {"o.Store(model.Shape())", 1, 1},
        {"o.Token().Detach()", 1, 1},
        {"keep = model.ShapePtrT(model.Shape())", 1, 0},
        {"model.ShapePtrT(model.Shape())", 0, 0},
        {"keep = model.CirclePtrT(model.Circle()) o.Count(keep) keep = nil", 0, 0},
        {"s = model.Shape() h = model.ShapePtrT(s) s = nil", 1, 0},
        {"s = model.Shape() h = model.ShapePtrT(s) h = nil", 1, 0},
        {"s = model.Shape() h = model.ShapePtrT(s) h = nil s = nil", 0, 0},
        {"a = model.ShapePtrT(model.Shape(1)) b = model.ShapePtrT(model.Shape(2)) a.swap(b)", 2, 0},
        {"f = model.Shape(5).GetId", 1, 0},
        {"m = model.Line().start", 2, 0},
        {"g = model.ShapePtrT(model.Shape(3)).get()", 1, 0},
        {"c = __cast(model.Circle(), 'model.Shape')", 1, 0},
        {"v = model.Vec(1, 2) + model.Vec(3, 4)", 1, 0},
    };
    std::vector<std::string> errors;
    // The sink captures the local errors by reference, so it is reset to nullptr at the end,
    // before errors goes out of scope.
    vorn::lua::CLua::SetErrorSink([&](const std::string& text) { errors.push_back(text); });
    Shape native(8);
    g_Native = &native;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.chunk);
        const int before = Alive();
        // A fresh state per case means closing it at lua.reset() shows exactly what that state
        // still owned; e.g. "o.Store(model.Shape())" stays at 1 after closing because
        // g_StoredShapes holds the shape until it is cleared.
        auto lua = std::make_unique<vorn::lua::CLua>(L"", false);
        InstallOwners(*lua);
        // Two full cycles, so objects that only become unreachable when the first cycle runs
        // finalizers are collected too.
        ASSERT_TRUE(lua->Run(std::string(c.chunk) + " collectgarbage() collectgarbage()"));
        EXPECT_EQ(Alive() - before, c.afterCollect);
        lua.reset();
        EXPECT_EQ(Alive() - before, c.afterClose);
        g_StoredShapes.clear();
        g_StoredTokens.clear();
        EXPECT_EQ(Alive(), before);
        // The message after << is evaluated only when the check fails, so front() is read only
        // when errors holds something.
        EXPECT_TRUE(errors.empty()) << errors.front();
    }
    // The stack Shape handed out by pointer and by reference must come out neither deleted nor
    // changed.
    EXPECT_EQ(native.GetId(), 8);
    EXPECT_TRUE(errors.empty()) << errors.front();
    vorn::lua::CLua::SetErrorSink(nullptr);
}

class KeepAliveTest : public vorn::test::ScriptFixture {
protected:
    void SetUp() override
    {
        ScriptFixture::SetUp();
        InstallOwners(Lua());
    }
};

// What was taken from a Lua-owned object stays usable after the object itself is dropped.
TEST_F(KeepAliveTest, TakenValuesKeepTheirSourceAlive)
{
    // Every value is taken from a temporary that nothing else references, and the chunk collects
    // twice before any check, so each later Eval proves that temporary survived.
    Do("f = model.Shape(5).GetId"
       " m = model.Line().finish"
       " g = model.ShapePtrT(model.Shape(3)).get()"
       " c = __cast(model.Circle(6), model.Shape)"
       " u = __cast_unsafe(model.Shape(7), 'model.Shape')"
       " view = model.CirclePtrT(model.Circle(2)).GetId"
       " collectgarbage() collectgarbage()");
    EXPECT_EQ(Eval("f()"), "5");
    Do("m.x = 4");
    EXPECT_EQ(Eval("m.x"), "4");
    EXPECT_EQ(Eval("g.GetId()"), "3");
    EXPECT_EQ(Eval("c.Kind()"), "circle");
    EXPECT_EQ(Eval("u.GetId()"), "7");
    // A GetId bound through a CirclePtrT holder is expected to answer 0, not the circle's 2.
    EXPECT_EQ(Eval("view()"), "0");
    EXPECT_TRUE(m_Errors.empty()) << LastError();
}

// Values of a class marked as referring into its source (iterators) keep it alive too.
TEST_F(KeepAliveTest, IteratorsKeepTheirContainerAlive)
{
    // Holds a raw pointer into a Bag's vector, so an Iterator is only usable while that Bag lives;
    // KeepsSourceAlive below is what keeps the Bag.
    struct Iterator {
        const std::vector<int>* items;
        size_t at;
        int Value() const { return (*items)[at]; }
        Iterator Next() const { return Iterator{items, at + 1}; }
    };
    struct Bag {
        std::vector<int> items{10, 20, 30};
        Iterator Begin() const { return Iterator{&items, 0}; }
    };
    quillet::Namespace batch("it");
    batch
        .AddClass(quillet::Class<Iterator>("Iterator")
                      .KeepsSourceAlive()
                      .Method("Value", &Iterator::Value)
                      .Operator(
                          quillet::OpAdd,
                          +[](const Iterator& i, int n) {
                              // The new step shares the old step's items pointer, so it refers
                              // into the same Bag.
                              return Iterator{i.items, i.at + n};
                          }))
        .AddClass(quillet::Class<Bag>("Bag").Constructor<>().Method("Begin", &Bag::Begin));
    Lua().Install(batch);
    // The Bag is a temporary, so after the collections only i references it; i is at index 1.
    Do("i = it.Bag().Begin() + 1 collectgarbage() collectgarbage()");
    // i + 1 is at index 2, whose item is 30.
    EXPECT_EQ(Eval("(i + 1).Value()"), "30");
    // Stepping does not chain the steps to each other: only the bag is kept.
    Do("for n = 1, 1000 do i = i + 0 end collectgarbage()");
    // After 1000 steps of adding 0, i still sits at index 1, item 20, and every discarded step has
    // been collectable.
    EXPECT_EQ(Eval("i.Value()"), "20");
    EXPECT_TRUE(m_Errors.empty()) << LastError();
}

}  // namespace
