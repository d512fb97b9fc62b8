/*
 * Exercises the script built-ins __cast, __cast_unsafe, __get_type, __get_typeex, __get_rtti_type
 * and __const against the model classes. Before each test the fixture installs the model and
 * creates three global records, circle, shape and badge, so every case string can refer to them.
 * Each test evaluates script text with Eval and compares the printed result. It then inspects
 * m_Errors, the reports the fixture gathered, to tell a silent nil from a reported failure.
 */
#include <gtest/gtest.h>

#include "tests/script/ScriptFixture.h"
#include "tests/script/TestModel.h"

namespace {

class CastTest : public vorn::test::ScriptFixture {
protected:
    void SetUp() override
    {
        ScriptFixture::SetUp();
        model::InstallModel(Lua());
        // The chunk calls model constructors, so it must run after InstallModel. circle has radius
        // 2 and shape has id 1, values that several cases read back.
        Do("circle = model.Circle(2) shape = model.Shape(1) badge = model.Badge()");
    }
};

TEST_F(CastTest, UpDownAndAcross)
{
    struct Case {
        const char* expression;
        const char* result;
    };
    // An up cast keeps the object's behaviour, since Kind still gives circle, while the record
    // takes the target's type name. A down cast succeeds only when the object really is of the
    // target class and gives nil otherwise. Holder records such as ShapePtrT are cast through
    // their pointee. Each cast yields a fresh record, and casting a const record keeps const but
    // the new record is not marked owned.
    const Case cases[] = {
        {"__cast(circle, 'model.Shape').Kind()", "circle"},  // up
        {"__get_type(__cast(circle, 'model.Shape'))", "model.Shape"},
        {"__cast(__cast(circle, 'model.Shape'), 'model.Circle').radius", "2"},     // down
        {"__cast(shape, 'model.Circle')", "nil"},                                  // not a circle
        {"__cast(badge, 'other.Tagged').GetTag()", "5"},                           // up another base
        {"__cast(__cast(badge, 'other.Tagged'), 'model.Badge').Kind()", "badge"},  // down from it
        {"__cast(__cast(badge, 'other.Tagged'), 'model.Circle')", "nil"},          // no path
        {"__cast(model.ShapePtrT(model.Circle(3)), 'model.Circle').radius", "3"},  // holder, then down
        {"__cast(model.CirclePtrT(model.Badge()), 'model.Badge').GetTag()", "5"},  // holder, then down
        {"__cast(model.ShapePtrT(model.Shape()), 'model.Circle')", "nil"},
        {"__cast(model.ShapePtrT(nil), 'model.Shape')", "nil"},         // empty holder
        {"__cast(circle, model.Shape).Kind()", "circle"},               // class table
        {"rawequal(__cast(circle, 'model.Circle'), circle)", "false"},  // a new record
        {"__cast(circle, 'model.Circle').radius", "2"},
        {"__get_typeex(__cast(__const(model.Circle()), model.Shape))", "model.Shape const"},  // const kept, not owned
    };
    // The expression is streamed so a failing case names itself.
    for (const Case& c : cases) EXPECT_EQ(Eval(c.expression), c.result) << c.expression;
    EXPECT_TRUE(m_Errors.empty()) << LastError();
}

TEST_F(CastTest, CastErrors)
{
    const std::pair<const char*, const char*> cases[] = {
        {"__cast(circle)", "LuaCast: missings parameters"},
        {"__cast(1, 'model.Shape')", "LuaCast: missings parameters"},
        {"__cast(io.stdout, 'model.Shape')", "LuaCast: missings parameters"},
        {"__cast(circle, {})", "LuaCast: can't retreive target type name"},
        {"__cast(circle, 'model.Nope')", "LuaCast: can't target generic class for model.Nope"},
        {"__cast_unsafe(1, 'model.Shape')", "LuaCastUnsafe: missings parameters"},
        {"__cast_unsafe(circle, true)", "LuaCastUnsafe: can't retreive target type name"},
    };
    // Each chunk assigns to r, so the test can show that a failed cast leaves nil behind. The
    // errors are cleared first so that exactly one report per chunk is compared.
    for (const auto& [chunk, error] : cases) {
        m_Errors.clear();
        Do(std::string("r = ") + chunk);
        EXPECT_EQ(m_Errors, std::vector<std::string>{error}) << chunk;
        EXPECT_EQ(Eval("r"), "nil");
    }
    // Unlike __cast, an unsafe cast to an unknown class name yields nil with no report.
    m_Errors.clear();
    EXPECT_EQ(Eval("__cast_unsafe(circle, 'model.Nope')"), "nil");
    EXPECT_TRUE(m_Errors.empty());
}

TEST_F(CastTest, UnsafeCastsKeepThePointer)
{
    // The Vec lives on the test's stack and outlives every use below. The script sees only a light
    // userdata holding its address, which __cast_unsafe turns into a model.Vec record whose y
    // reads 4 and which is not marked owned.
    model::Vec vec(3, 4);
    lua_pushlightuserdata(State(), &vec);
    lua_setglobal(State(), "raw");
    EXPECT_EQ(Eval("__cast_unsafe(raw, 'model.Vec').y"), "4");
    EXPECT_EQ(Eval("__get_typeex(__cast_unsafe(raw, model.Vec))"), "model.Vec");
    EXPECT_EQ(Eval("__cast_unsafe(__cast(circle, model.Shape), 'model.Circle').radius"), "2");
}

TEST_F(CastTest, TypeQueries)
{
    // Any non-null pointer serves as the raw value; the Lua state's own address is used.
    lua_pushlightuserdata(State(), State());
    lua_setglobal(State(), "raw");
    // __get_typeex appends const and owned marks to the type name: records made by a constructor
    // show owned, records made by a cast show neither. __const returns a non-record argument
    // unchanged, and __const with false removes the mark.
    const std::pair<const char*, const char*> cases[] = {
        {"__get_type(circle)", "model.Circle"},
        {"__get_type(circle, 1)", "number"},
        {"__get_type()", "nil"},
        {"__get_type(raw)", "raw pointer"},
        {"__get_type('x')", "string"},
        {"__get_type(io.stdout)", "userdata"},
        {"__get_typeex(shape)", "model.Shape owned"},
        {"__get_typeex(__const(model.Shape()))", "model.Shape const owned"},
        {"__get_typeex(circle.GetId and __cast(circle, model.Circle))", "model.Circle"},
        {"__get_typeex(5)", "number"},
        {"__get_rtti_type(circle)", "quillet::impl::CustomClass<model::Circle>"},
        {"__get_rtti_type(model.ShapePtrT(nil))", "quillet::impl::CustomClass<boost::intrusive_ptr<model::Shape> >"},
        {"__get_rtti_type(raw)", "raw pointer"},
        {"__get_rtti_type()", "nil"},
        {"__const(5)", "5"},
        {"__const()", "nil"},
        {"__get_typeex(__const(__const(model.Shape()), false))", "model.Shape owned"},
    };
    for (const auto& [expression, result] : cases) EXPECT_EQ(Eval(expression), result) << expression;
    EXPECT_TRUE(m_Errors.empty()) << LastError();
}

TEST_F(CastTest, AClassInstalledBeforeItsBase)
{
    struct Early : model::Tagged {
        int own = 3;
    };
    // Early derives from model::Tagged, but the fresh state has not had the model installed.
    // Tagged therefore has no class there when Early is installed, and Install reports one panic
    // naming it.
    quillet::Namespace batch("late");
    batch.AddClass(quillet::Class<Early>("Early").Base<model::Tagged>().Constructor<>().Member("own", &Early::own));
    vorn::lua::CLua fresh(L"", false);
    fresh.Install(batch);
    EXPECT_EQ(TakeErrors(),
              std::vector<std::string>{"ClassUpCastConvertAdapter::GetTargetGenericClass: panic - can't find "
                                       "generic class for quillet::impl::CustomClass<model::Tagged>!\n"});
    // Lookups still work for its own members; each one that meets the missing base reports it.
    EXPECT_TRUE(fresh.Run(std::string("e = late.Early() value = e.own")));
    // Reading value from the fresh state's stack and then popping it keeps that stack balanced.
    lua_getglobal(fresh.GetLuaState(), "value");
    EXPECT_EQ(lua_tonumber(fresh.GetLuaState(), -1), 3);
    lua_pop(fresh.GetLuaState(), 1);
    // Any report gathered afterwards must name the failed base-class lookup.
    for (const std::string& error : m_Errors) EXPECT_NE(error.find("can't find generic class"), std::string::npos);
}

}  // namespace
