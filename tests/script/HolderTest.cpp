#include <gtest/gtest.h>

#include <vector>

#include "core/SettingsGroup.h"
#include "tests/script/ScriptFixture.h"
#include "tests/script/TestModel.h"

namespace {

using model::Circle;
using model::Shape;
using ShapePtr = boost::intrusive_ptr<Shape>;

struct Scene {
    std::vector<ShapePtr> shapes;
    ShapePtr& At(unsigned index) { return shapes.at(index); }
};

// A shape whose own method is called "get", hidden by the holder's.
struct Odd : Shape {
    int get() const { return 99; }
};

// A shape a value of another class converts to: a holder made from the value
// holds a shape made from it.
struct Spot : Shape {
    explicit Spot(const model::Vec& v) : Shape(static_cast<int>(v.x + v.y)) {}
};

class HolderTest : public vorn::test::ScriptFixture {
protected:
    void SetUp() override
    {
        ScriptFixture::SetUp();
        model::InstallModel(Lua());
        quillet::Namespace batch("h");
        batch.AddClass(quillet::Class<Scene>("Scene").Method("At", &Scene::At))
            .AddClass(quillet::Class<Odd>("Odd").Base<Shape>().Constructor<>().Method("get", &Odd::get))
            .AddClass(quillet::DeclareIntrusivePtr<Odd>("OddPtrT"))
            .AddClass(quillet::Class<Spot>("Spot").Base<Shape>().Constructor<const model::Vec&>())
            .AddClass(quillet::DeclareIntrusivePtr<Spot>("SpotPtrT"))
            .AddFunction(quillet::Function(
                "ById", +[](const ShapePtr& p) { return p ? p->GetId() : -1; }))
            .AddFunction(quillet::Function(
                "Base", +[](Shape* p) { return p ? p->Kind() : "null"; }))
            .AddFunction(quillet::Function(
                "CircleOnly", +[](const boost::intrusive_ptr<Circle>& p) { return p->Kind(); }))
            .AddConstant(quillet::Constant("scene", &m_Scene));
        Lua().Install(batch);
        ASSERT_TRUE(m_Errors.empty()) << LastError();
    }

    Scene m_Scene;
};

TEST_F(HolderTest, EmptyHoldersAndGet)
{
    Do("empty = model.ShapePtrT(nil)");
    EXPECT_EQ(Eval("empty.get()"), "nil");
    EXPECT_EQ(Eval("h.ById(empty)"), "-1");
    Do("s = model.Shape(4) held = model.ShapePtrT(s)");
    // A counted object stays Lua's: its record and the holder hold a reference each.
    EXPECT_EQ(Eval("__get_typeex(s)"), "model.Shape owned");
    EXPECT_EQ(Eval("rawequal(held.get(), s)"), "false");
    EXPECT_EQ(Eval("held.get().GetId()"), "4");
    EXPECT_EQ(Eval("held.GetId() + held.id"), "8");  // the pointee's methods and members on the holder
    EXPECT_EQ(Eval("held.Refs()"), "2");
    EXPECT_EQ(Eval("h.OddPtrT(h.Odd()).get().GetId()"), "0");  // the holder's own get comes first
}

TEST_F(HolderTest, AHolderMadeFromAValueOfAnotherClassLeavesTheValueToTheScript)
{
    const int vectors = model::Vec::alive;
    Do("v = model.Vec(1, 2) held = h.SpotPtrT(v)");
    EXPECT_EQ(Eval("__get_typeex(v)"), "model.Vec owned");
    EXPECT_EQ(Eval("held.GetId() .. ' ' .. held.Refs()"), "3 1");
    Do("v, held = nil, nil collectgarbage() collectgarbage()");
    EXPECT_EQ(model::Vec::alive, vectors);
    EXPECT_TRUE(m_Errors.empty()) << LastError();
}

TEST_F(HolderTest, HolderCosts)
{
    Do("shape = model.ShapePtrT(model.Shape(1)) circle = model.CirclePtrT(model.Circle(2)) circle.SetId(2)");
    const std::pair<const char*, const char*> cases[] = {
        {"h.ById(shape)", "1"},
        {"h.ById(circle)", "2"},          // a derived holder: a temporary holder of the base
        {"h.ById(model.Shape(3))", "3"},  // an object: a temporary holder
        {"h.ById(nil)", "-1"},
        {"h.Base(shape)", "shape"},    // the held pointer where the pointee is wanted
        {"h.Base(circle)", "circle"},  // and where a base of the pointee is wanted
        {"h.CircleOnly(circle)", "circle"},
    };
    for (const auto& [call, result] : cases) EXPECT_EQ(Eval(call), result) << call;
    EXPECT_TRUE(m_Errors.empty()) << LastError();
    Do("h.CircleOnly(shape)");
    EXPECT_NE(LastError().find("Caused by: no one can be used."), std::string::npos);
    // The temporaries were released after their calls; the shapes the
    // holders were built from give theirs back when collected.
    Do("collectgarbage() collectgarbage()");
    EXPECT_EQ(Eval("shape.Refs() .. circle.Refs()"), "11");
}

TEST_F(HolderTest, HoldersByReferenceLeaveTheListAlone)
{
    m_Scene.shapes = {ShapePtr(new Shape(1)), ShapePtr(new Circle(2))};
    Do("first = h.scene.At(0) second = h.scene.At(1) kind = second.Kind() first = nil second = nil collectgarbage()");
    EXPECT_EQ(Eval("kind"), "circle");
    EXPECT_EQ(m_Scene.shapes[0]->Refs(), 1);
    EXPECT_EQ(m_Scene.shapes[1]->GetId(), 0);
    Do("h.scene.At(0).SetId(7) kept = model.ShapePtrT(h.scene.At(1).get())");
    EXPECT_EQ(m_Scene.shapes[0]->GetId(), 7);
    EXPECT_EQ(m_Scene.shapes[1]->Refs(), 2);
    // A const holder allows the pointee's const methods only; its get is not const.
    Do("k = __const(h.scene.At(0))");
    EXPECT_EQ(Eval("k.GetId()"), "7");
    Do("k.SetId(1)");
    EXPECT_NE(LastError().find("'model.Shape.SetId const'"), std::string::npos);
    Do("k.get().SetId(8)");
    EXPECT_EQ(m_Scene.shapes[0]->GetId(), 8);
}

TEST_F(HolderTest, SwapExchangesWithoutCounting)
{
    Do("a = model.ShapePtrT(model.Shape(1)) b = model.ShapePtrT(model.Shape(2)) collectgarbage() a.swap(b)");
    EXPECT_EQ(Eval("a.GetId() .. b.GetId()"), "21");
    EXPECT_EQ(Eval("a.Refs() .. b.Refs()"), "11");
}

TEST_F(HolderTest, ASingletonHeldFromTheStartIsNeverDeleted)
{
    static const ShapePtr singleton(new Shape(42));
    Lua().Install(quillet::Namespace("s").AddConstant(quillet::Constant("one", singleton.get())));
    Do("for i = 1, 3 do local held = model.ShapePtrT(s.one) end collectgarbage() collectgarbage()");
    EXPECT_EQ(singleton->Refs(), 1);
    EXPECT_EQ(Eval("s.one.GetId()"), "42");
}

using vorn::core::CSettingsGroup;
using vorn::core::SettingsGroupPtr;

std::weak_ptr<CSettingsGroup> g_Watched;

class SharedHolderTest : public vorn::test::ScriptFixture {
protected:
    void SetUp() override
    {
        ScriptFixture::SetUp();
        quillet::Namespace batch("core");
        batch
            .AddClass(quillet::Class<CSettingsGroup>("CSettingsGroup")
                          .Factory(+[](const wchar_t* name) { return new CSettingsGroup(name ? name : L""); })
                          .Method(
                              "GetChildCount", +[](const CSettingsGroup& g) { return g.EnumChildren(); }))
            .AddClass(quillet::DeclareSharedPtr<CSettingsGroup>("SettingsGroupPtrT"))
            .AddClass(quillet::Class<model::Vec>("Vec").Constructor<float, float>().Member("x", &model::Vec::x))
            .AddClass(quillet::DeclareSharedPtr<model::Vec>("VecPtrT"))
            .AddFunction(quillet::Function(
                "Watch",
                +[](const SettingsGroupPtr& group) {
                    g_Watched = group;
                    return static_cast<int>(group.use_count());
                }))
            .AddConstant(quillet::Constant("shared", m_Shared.get()));
        Lua().Install(batch);
    }

    SettingsGroupPtr m_Shared = std::make_shared<CSettingsGroup>(L"root");
};

TEST_F(SharedHolderTest, AnObjectAlreadySharedJoinsItsControlBlock)
{
    Do("held = core.SettingsGroupPtrT(core.shared)");
    EXPECT_EQ(m_Shared.use_count(), 2);
    EXPECT_EQ(Eval("core.Watch(held)"), "2");  // the holder itself is passed
    Do("held = nil collectgarbage() collectgarbage()");
    EXPECT_EQ(m_Shared.use_count(), 1);
    EXPECT_EQ(Eval("core.Watch(core.shared)"), "2");  // a temporary holder in the same block
    EXPECT_EQ(m_Shared.use_count(), 1);
    EXPECT_TRUE(m_Errors.empty()) << LastError();
}

TEST_F(SharedHolderTest, ALuaObjectIsTakenOverOnce)
{
    Do("g = core.CSettingsGroup('mine') held = core.SettingsGroupPtrT(g) core.Watch(held)");
    EXPECT_EQ(Eval("__get_typeex(g)"), "core.CSettingsGroup");
    EXPECT_FALSE(g_Watched.expired());
    Do("held = nil collectgarbage() collectgarbage()");
    EXPECT_TRUE(g_Watched.expired());
    Do("g = nil collectgarbage()");
    // A class without shared-from-this gets a control block of its own.
    Do("v = core.VecPtrT(core.Vec(1, 2)) x = v.x");
    EXPECT_EQ(Eval("x"), "1");
    EXPECT_TRUE(m_Errors.empty()) << LastError();
}

}  // namespace
