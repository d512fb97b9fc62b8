/*
 * Checks that userdata the binding did not create are refused at every binding entry point and
 * still work as what they are. The two foreign values are a standard io file handle and a
 * directory object from lfs. SetUp installs the test model and a native function that takes a
 * shape by reference. It then creates globals `shape`, `vec`, `line`, the shape metatable and a
 * directory iterator pair, which both tests reuse. The first test runs each entry point on each
 * foreign value and expects one error per chunk, except for the generic calls that must answer
 * without error. The second test checks the same refusal when native code converts a Lua
 * function's result.
 */
#include <gtest/gtest.h>

#include "tests/script/ScriptFixture.h"
#include "tests/script/TestModel.h"

namespace {

class ForeignUserdataTest : public vorn::test::ScriptFixture {
protected:
    void SetUp() override
    {
        ScriptFixture::SetUp();
        model::InstallModel(Lua());
        // The parameter is a const reference to a native shape, so passing a foreign value has to
        // fail at argument conversion.
        Lua().InstallFunction(quillet::Function(
            "TakesShape", +[](const model::Shape& s) { return s.GetId(); }));
        // `lfs.dir` returns an iterator function and a directory object, and the object is the
        // second kind of foreign userdata next to `io.stdout`.
        Do("shape = model.Shape(1) vec = model.Vec(1, 2) line = model.Line() mt = getmetatable(shape)"
           " dirIterator, dirObject = lfs.dir('.')");
    }
};

// Userdata the binding did not make are never taken for objects: every entry
// point reports them (or answers as for any other value) and nothing is written through them.
TEST_F(ForeignUserdataTest, EveryEntryPointRefusesThem)
{
    // Each entry is Lua source spliced into the chunks, so the whole list runs once per foreign
    // value.
    for (const char* foreign : {"io.stdout", "dirObject"}) {
        const std::string f(foreign);
        const std::string reported[] = {
            "r = TakesShape(" + f + ")",
            "r = shape.SetId(" + f + ")",
            "r = model.Shape(" + f + ")",
            "r = model.IVec(" + f + ")",
            "r = model.ShapePtrT(" + f + ")",
            "line.start = " + f,
            "line.length = " + f,
            "shape.id = " + f,
            "r = mt.__index(" + f + ", 'GetId')",
            "mt.__newindex(" + f + ", 'id', 3)",
            "r = getmetatable(vec).__add(" + f + ", " + f + ")",
            "r = getmetatable(vec).__add(vec, " + f + ")",
            "r = getmetatable(vec).__eq(" + f + ", vec)",
            "r = __cast(" + f + ", 'model.Shape')",
            "r = __cast_unsafe(" + f + ", 'model.Shape')",
        };
        for (const std::string& chunk : reported) {
            // Errors are cleared before each chunk, so the expected count of one belongs to that
            // chunk alone; the chunk text is printed when the count is off.
            m_Errors.clear();
            Do(chunk);
            EXPECT_EQ(m_Errors.size(), 1u) << chunk;
        }
        m_Errors.clear();
        // These calls must succeed: `__gc` does nothing visible, the three type queries answer
        // 'userdata', and `__const` hands back its argument unchanged, as the `rawequal` check
        // shows.
        Do("mt.__gc(" + f + ") r1 = __get_type(" + f + ") r2 = __get_typeex(" + f + ") r3 = __get_rtti_type(" + f +
           ") r4 = __const(" + f + ", true)");
        EXPECT_TRUE(m_Errors.empty()) << LastError();
        EXPECT_EQ(Eval("r1 .. r2 .. r3"), "userdatauserdatauserdata");
        EXPECT_EQ(Eval("rawequal(r4, " + f + ")"), "true");
    }
    // They still work as what they are.
    EXPECT_EQ(Eval("io.type(io.stdout)"), "file");
    // After every refused call, the directory iterator still yields a string entry.
    EXPECT_EQ(Eval("type(dirIterator(dirObject))"), "string");
    EXPECT_EQ(Eval("shape.GetId() + line.start.x"), "1");
}

TEST_F(ForeignUserdataTest, NativeCallersRefuseThemToo)
{
    // `io.stdout.close` is a Lua function, not a shape, so the conversion yields null.
    EXPECT_EQ(Lua().CallLuaFunction<model::Shape*>("io.stdout.close"), nullptr);  // a function, not a shape
    Do("function GiveStdout() return io.stdout end");
    EXPECT_EQ(Lua().CallLuaFunction<model::Shape*>("GiveStdout"), nullptr);
    // The message comes from the refused conversion of the userdata returned by `GiveStdout`.
    EXPECT_EQ(LastError(), "CallLuaFunction: return value can't be converted to desired type.");
    m_Errors.clear();
    Do("function GiveShape() return shape end function GiveVec() return vec end");
    // Real binding objects convert: the shape as a pointer, and the vec as a value read for its y
    // field.
    EXPECT_EQ(Lua().CallLuaFunction<model::Shape*>("GiveShape")->GetId(), 1);
    EXPECT_EQ(Lua().CallLuaFunction<model::Vec>("GiveVec").y, 2);
    EXPECT_TRUE(m_Errors.empty()) << LastError();
}

}  // namespace
