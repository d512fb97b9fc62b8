/*
 * Tests how bound native functions are chosen among overloads, how failed calls are reported, how
 * namespaces merge when installed, and how numbers, booleans and texts convert in both directions.
 * Each test installs lambdas through quillet `Function` and `Namespace`, then runs Lua through the
 * fixture's `Do` and `Eval`. Results are read back from `g_Called`, which native bodies set to
 * name the overload or value they received, or from the fixture's collected error messages.
 * Table-driven tests pair a call with its expected outcome and tag each expectation with the call
 * text.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

#include "tests/script/ScriptFixture.h"

namespace {

using quillet::Function;
using quillet::Namespace;

// Empty means that no native body has run since it was last cleared.
std::string g_Called;

// The values are not consecutive, so a passed or returned Colour shows as its own number, such as
// 7, rather than a position.
enum Colour { ColourRed = 1, ColourBlue = 7 };

class FunctionTest : public vorn::test::ScriptFixture {
protected:
    void SetUp() override
    {
        ScriptFixture::SetUp();
        // A test never sees the value left by the previous test.
        g_Called.clear();
    }
};

TEST_F(FunctionTest, TheCheapestOverloadIsCalled)
{
    // A wide-string class made from Lua strings, as the text parameters of many interfaces are.
    Lua().Install(Namespace("std").AddClass(quillet::Class<std::wstring>("wstring")
                                                .Constructor<const wchar_t*>()
                                                .ExplicitConstructor<const std::wstring&>()));
    // Overloads added under one name in a batch become candidates of one Lua function; each pair
    // sets an exact match against one that needs a conversion.
    Namespace batch("t");
    batch
        .AddFunction(Function(
            "Number", +[](int) { g_Called = "int"; }))
        .AddFunction(Function(
            "Number", +[](bool) { g_Called = "bool"; }))
        .AddFunction(Function(
            "Text", +[](const char*) { g_Called = "narrow"; }))
        .AddFunction(Function(
            "Text", +[](const std::wstring&) { g_Called = "wide object"; }))
        .AddFunction(Function(
            "Wide", +[](const wchar_t*) { g_Called = "wide text"; }))
        .AddFunction(Function(
            "Wide", +[](const std::wstring&) { g_Called = "wide object"; }))
        .AddFunction(Function(
            "Char", +[](char) { g_Called = "char"; }))
        .AddFunction(Function(
            "Char", +[](int) { g_Called = "int"; }))
        .AddFunction(Function(
            "Pointer", +[](const std::wstring* text) { g_Called = text ? "object" : "null"; }));
    Lua().Install(batch);

    struct Case {
        const char* call;
        const char* chosen;
    };
    // A Lua string picks the raw text overload over building a wstring, and a wstring object picks
    // the reference overload. nil picks `const char*`, or the null pointer overload. For `Char`,
    // 'a' goes to char and 65 goes to int.
    const Case cases[] = {
        {"t.Number(1)", "int"},
        {"t.Number(true)", "bool"},
        {"t.Text('text')", "narrow"},
        {"t.Text(nil)", "narrow"},
        {"t.Text(std.wstring('w'))", "wide object"},
        {"t.Wide('text')", "wide text"},
        {"t.Wide(std.wstring('w'))", "wide object"},
        {"t.Char('a')", "char"},
        {"t.Char(65)", "int"},
        {"t.Pointer(nil)", "null"},
        {"t.Pointer(std.wstring('w'))", "object"},
    };
    for (const Case& c : cases) {
        // Clearing before each call makes an unmatched call fail the comparison, instead of
        // passing on the previous case's value.
        g_Called.clear();
        Do(c.call);
        EXPECT_EQ(g_Called, c.chosen) << c.call;
    }
    EXPECT_TRUE(m_Errors.empty()) << LastError();
}

TEST_F(FunctionTest, FailedCallsListTheirCandidates)
{
    Namespace batch("vorn.test");
    batch
        .AddFunction(Function(
            "Pick", +[](int) {}))
        .AddFunction(Function(
            "Pick", +[](bool) {}))
        .AddFunction(Function(
            "Same", +[](int) {}))
        .AddFunction(Function(
            "Same", +[](double) {}))
        .AddFunction(Function(
            "One", +[](const char*, unsigned long) {}));
    Lua().Install(batch);
    struct Case {
        const char* call;
        const char* error;
    };
    // The message lists the candidates' C++ signatures, then one line per Lua argument (nil as
    // 'lua type: nil', no arguments as 'None'), then the cause. 'no one can be used' means no
    // candidate fits; 'ambiguity' means int and double fit 1 equally well.
    const Case cases[] = {
        {"vorn.test.Pick(1, 2)",
         "Can't match function to call vorn.test.Pick, candidates are:\nvorn.test.Pick(int)\nvorn.test.Pick(bool)\n"
         "Parameters are:\n* number\n* number\nCaused by: no one can be used.\n"},
        {"vorn.test.Same(1)",
         "Can't match function to call vorn.test.Same, candidates are:\nvorn.test.Same(int)\nvorn.test.Same(double)\n"
         "Parameters are:\n* number\nCaused by: ambiguity.\n"},
        {"vorn.test.One({}, nil, true, io.stdout)",
         "Can't match function to call vorn.test.One, candidates are:\nvorn.test.One(const char*, unsigned long)\n"
         "Parameters are:\n* table\n* lua type: nil\n* boolean\n* userdata\nCaused by: no one can be used.\n"},
        {"vorn.test.One()",
         "Can't match function to call vorn.test.One, candidates are:\nvorn.test.One(const char*, unsigned long)\n"
         "Parameters are:\nNone\nCaused by: no one can be used.\n"},
    };
    for (const Case& c : cases) {
        m_Errors.clear();
        Do(std::string("result = ") + c.call);
        // A call that fails to match yields nothing, so `result` stays nil.
        EXPECT_EQ(Eval("result"), "nil");
        ASSERT_EQ(m_Errors.size(), 1u) << c.call;
        EXPECT_EQ(m_Errors[0], c.error);
    }
}

// Each N gives a separate function with the same signature, so each instance counts as one more
// overload.
template <int N>
void Numbered(int)
{
}

// The comma fold adds one overload per value of the sequence, in order.
template <int... N>
void AddNumbered(Namespace& batch, std::integer_sequence<int, N...>)
{
    (batch.AddFunction(Function("F", &Numbered<N>)), ...);
}

TEST_F(FunctionTest, AtMostNineteenCandidatesAreListed)
{
    // Sixty distinct overloads, none of which takes a table.
    Namespace batch("t");
    AddNumbered(batch, std::make_integer_sequence<int, 60>());
    Lua().Install(batch);
    Do("t.F({})");
    const std::string text = LastError();
    size_t lines = 0;
    // Only candidate lines contain "t.F("; the heading reads "t.F," and the parameter list names
    // Lua types. So the count is the number of listed candidates: 19 of the 60.
    for (size_t at = text.find("t.F("); at != std::string::npos; at = text.find("t.F(", at + 1)) ++lines;
    EXPECT_EQ(lines, 19u) << text;
}

TEST_F(FunctionTest, BatchesShareTheirPrefixTables)
{
    // Both batches are rooted at `vorn`, so the second install adds `lua` beside `core` and leaves
    // `A` in place.
    Lua().Install(Namespace("vorn").Merge(Namespace("core").AddFunction(Function(
        "A", +[] { return 1; }))));
    Lua().Install(Namespace("vorn").Merge(Namespace("lua").AddFunction(Function(
        "B", +[] { return 2; }))));
    EXPECT_EQ(Eval("vorn.core.A() + vorn.lua.B()"), "3");
    EXPECT_EQ(Eval("rawequal(vorn, _G.vorn)"), "true");
}

TEST_F(FunctionTest, FunctionsUnderAClassPath)
{
    struct Record {
        int value = 4;
    };
    // A function installed before its class: the class table reuses the table.
    Lua().InstallFunction(Function(
        "space.Record.Make", +[] { return 10; }));
    Namespace inner("Record");
    inner.AddFunction(Function(
        "Count", +[] { return 3; }));
    Namespace outer("space");
    outer.AddClass(quillet::Class<Record>("Record").Constructor<>().Member("value", &Record::value));
    outer.Merge(inner);
    Lua().Install(outer);
    // 10 + 3 + 4 = 17, from `Make`, `Count` and the default member value; the one `Record` table
    // also constructs when called.
    EXPECT_EQ(Eval("space.Record.Make() + space.Record.Count() + space.Record().value"), "17");
    // The tag field holds the table's full dotted path.
    EXPECT_EQ(Eval("space.Record.__QUILLET_LUANAMESPACEDESCRIPTIONTAG"), "space.Record");
}

// Each call builds a new batch, so the two installs below get separate but equal batches.
Namespace OverloadBatch()
{
    Namespace batch("t");
    batch
        .AddFunction(Function(
            "Twice", +[](int v) { return 2 * v; }))
        .AddFunction(Function(
            "Twice", +[](const char* s) { return s; }));
    return batch;
}

TEST_F(FunctionTest, ABatchInstalledTwiceAddsNoOverloads)
{
    Lua().Install(OverloadBatch());
    Lua().Install(OverloadBatch());
    // The int argument still resolves to a single overload, which shows that the repeated install
    // added no second int candidate.
    EXPECT_EQ(Eval("t.Twice(21)"), "42");
    EXPECT_TRUE(m_Errors.empty()) << LastError();
    // A new native function under the same name is one more overload.
    Lua().InstallFunction(Function(
        "t.Twice", +[](double v) { return 2 * v; }));
    // 1 fits int and double equally, so the new double overload turns the call ambiguous.
    Do("t.Twice(1)");
    EXPECT_NE(LastError().find("Caused by: ambiguity."), std::string::npos);
}

template <class N>
std::string Passed(N value)
{
    // `std::to_string` has no enum overload, so enums go through int. Floats print with six
    // decimals, so 0.5 becomes "0.500000".
    if constexpr (std::is_enum_v<N>) return std::to_string(static_cast<int>(value));
    else return std::to_string(value);
}

template <class N>
void InstallEcho(vorn::lua::CLua& lua, const char* name)
{
    // The unary plus turns the captureless lambda into a function pointer. One template then
    // echoes any numeric type through `g_Called`.
    lua.InstallFunction(Function(
        name, +[](N value) {
            g_Called = Passed(value);
            return value;
        }));
}

TEST_F(FunctionTest, NumbersConvertWithoutUndefinedBehaviour)
{
    InstallEcho<int>(Lua(), "Int");
    InstallEcho<unsigned>(Lua(), "Unsigned");
    InstallEcho<int64_t>(Lua(), "Int64");
    InstallEcho<uint64_t>(Lua(), "UInt64");
    InstallEcho<uint8_t>(Lua(), "Byte");
    InstallEcho<short>(Lua(), "Short");
    InstallEcho<float>(Lua(), "Float");
    InstallEcho<Colour>(Lua(), "Colour");
    struct Case {
        const char* call;
        std::string passed;
    };
    // Fractions are dropped toward zero (2.9 gives 2, -2.9 gives -2), and booleans become 1 and 0.
    // Values out of range end at the type's limits: 1e30 gives 2147483647 and 257 gives 255 for a
    // byte. -1 gives the maximum of each unsigned type.
    const Case cases[] = {
        {"Int(2.9)", "2"},
        {"Int(-2.9)", "-2"},
        {"Int(true)", "1"},
        {"Int(false)", "0"},
        {"Int(1e30)", "2147483647"},
        {"Int(-1e30)", "-2147483648"},
        {"Int(4294967296 + 5)", "2147483647"},
        {"Unsigned(4294967296 + 5)", "4294967295"},
        {"Unsigned(-1)", "4294967295"},
        {"Int64(-1e30)", std::to_string(std::numeric_limits<int64_t>::min())},
        {"Int64(2^40 + 0.5)", "1099511627776"},
        {"UInt64(-1)", "18446744073709551615"},
        {"UInt64(2^63)", "9223372036854775808"},
        {"UInt64(1e30)", "18446744073709551615"},
        {"Byte(257)", "255"},
        {"Byte(-1)", "255"},
        {"Short(65535)", "32767"},
        {"Float(0.5)", "0.500000"},
        {"Float(true)", "1.000000"},
        {"Colour(7)", "7"},
    };
    for (const Case& c : cases) {
        g_Called.clear();
        Do(c.call);
        EXPECT_EQ(g_Called, c.passed) << c.call;
    }
    EXPECT_TRUE(m_Errors.empty()) << LastError();
}

TEST_F(FunctionTest, NanAndInfinitiesAreRefusedWhereAnIntegerIsWanted)
{
    InstallEcho<int>(Lua(), "Int");
    InstallEcho<unsigned>(Lua(), "Unsigned");
    InstallEcho<int64_t>(Lua(), "Int64");
    InstallEcho<uint8_t>(Lua(), "Byte");
    InstallEcho<float>(Lua(), "Float");
    InstallEcho<double>(Lua(), "Double");
    InstallEcho<Colour>(Lua(), "Colour");
    Lua().InstallFunction(Function(
        "Pair", +[](int a, int b) { g_Called = std::to_string(a) + " " + std::to_string(b); }));
    struct Case {
        const char* call;
        const char* error;  // null: the call is made
    };
    // NaN and infinities are refused for every integer type, including the enum (named 'int') and
    // int64_t (named 'long'). The message names the argument's position. Float and double take
    // them.
    const Case cases[] = {
        {"Int(0/0)", "argument 1 is nan; 'int' takes only finite numbers."},
        {"Int(1/0)", "argument 1 is inf; 'int' takes only finite numbers."},
        {"Int(-1/0)", "argument 1 is -inf; 'int' takes only finite numbers."},
        {"Unsigned(0/0)", "argument 1 is nan; 'unsigned' takes only finite numbers."},
        {"Int64(1/0)", "argument 1 is inf; 'long' takes only finite numbers."},
        {"Byte(0/0)", "argument 1 is nan; 'unsigned char' takes only finite numbers."},
        {"Colour(0/0)", "argument 1 is nan; 'int' takes only finite numbers."},
        {"Pair(1, 0/0)", "argument 2 is nan; 'int' takes only finite numbers."},
        {"Float(0/0)", nullptr},
        {"Double(1/0)", nullptr},
    };
    for (const Case& c : cases) {
        g_Called.clear();
        TakeErrors();
        // Appending `after = true` checks that the chunk goes on running after a refused call, so
        // the refusal does not abort the script.
        Do(std::string(c.call) + " after = true");
        EXPECT_EQ(Eval("after"), "true") << c.call << ": the script goes on";
        // Resetting `after` keeps a case from passing on the value the previous case set.
        Do("after = nil");
        if (c.error) {
            EXPECT_TRUE(g_Called.empty()) << c.call;
            ASSERT_EQ(m_Errors.size(), 1u) << c.call;
            EXPECT_NE(m_Errors[0].find(c.error), std::string::npos) << m_Errors[0];
        } else {
            EXPECT_FALSE(g_Called.empty()) << c.call;
            EXPECT_TRUE(m_Errors.empty()) << c.call << ": " << LastError();
        }
    }
}

TEST_F(FunctionTest, BoolsTakeBooleansAndNumbers)
{
    Lua().InstallFunction(Function(
        "Bool", +[](bool value) { g_Called = value ? "true" : "false"; }));
    // 0.5 maps to false like 0, while 1 and -2 map to true.
    const std::pair<const char*, const char*> cases[] = {
        {"Bool(true)", "true"}, {"Bool(false)", "false"}, {"Bool(0)", "false"},
        {"Bool(0.5)", "false"}, {"Bool(1)", "true"},      {"Bool(-2)", "true"},
    };
    for (const auto& [call, passed] : cases) {
        Do(call);
        EXPECT_EQ(g_Called, passed) << call;
    }
    // A Lua string matches no bool parameter, so the call reports that no candidate fits.
    Do("Bool('yes')");
    EXPECT_NE(LastError().find("Caused by: no one can be used."), std::string::npos);
}

TEST_F(FunctionTest, CharactersAndTexts)
{
    Lua().InstallFunction(Function(
        "Char", +[](char c) { return static_cast<char>(c + 1); }));
    Lua().InstallFunction(Function(
        "WideChar", +[](wchar_t c) { return static_cast<int>(c); }));
    Lua().InstallFunction(Function(
        "Narrow", +[](const char* text) { return text; }));
    Lua().InstallFunction(Function(
        "Echo", +[](const wchar_t* text) { return text; }));
    Lua().InstallFunction(Function(
        "Length", +[](const wchar_t* text) { return std::wcslen(text); }));
    Lua().InstallFunction(Function(
        "ToChar", +[] { return 'z'; }));
    Lua().InstallFunction(Function(
        "ToWideChar", +[] { return L'\u00e9'; }));
    EXPECT_EQ(Eval("Char('a')"), "b");
    // The two-byte UTF-8 sequence arrives as one wide character with code 233.
    EXPECT_EQ(Eval("WideChar('\xc3\xa9')"), "233");
    EXPECT_EQ(Eval("Narrow(nil)"), "nil");
    EXPECT_EQ(Eval("Narrow('plain')"), "plain");
    EXPECT_EQ(Eval("Echo('h\xc3\xa9llo')"), "h\xc3\xa9llo");
    EXPECT_EQ(Eval("Echo(nil)"), "nil");
    // 100000 copies of a two-byte sequence are 200000 input bytes that convert to 100000 wide
    // characters.
    EXPECT_EQ(Eval("Length(string.rep('\xc3\xa9', 100000))"), "100000");
    EXPECT_EQ(Eval("ToChar()"), "z");
    EXPECT_EQ(Eval("ToWideChar()"), "\xc3\xa9");
    EXPECT_TRUE(m_Errors.empty()) << LastError();
    // A two-character string does not fit `char`, and the error lists the candidate `Char(char)`.
    Do("Char('ab')");
    EXPECT_NE(LastError().find("Char(char)"), std::string::npos);
}

// The lambdas below cannot capture, so they reach the state through this global, which is set at
// the start of the test.
vorn::lua::CLua* g_Lua = nullptr;

// Wide-text arguments of nested calls keep their own storage.
TEST_F(FunctionTest, NestedWideTextArgumentsStayIntact)
{
    g_Lua = &Lua();
    // The result is true only if `a` and `b` still read "first" (5 characters) and "second" after
    // `Inner` has made 20 `Leaf` calls with 1000-character texts.
    Lua().InstallFunction(Function(
        "Outer", +[](const wchar_t* a, const wchar_t* b) {
            g_Lua->CallLuaFunction("Inner");
            return std::wstring(a) + L"|" + b == L"first|second" && std::wstring(a).size() == 5;
        }));
    Lua().InstallFunction(Function(
        "Leaf", +[](const wchar_t* c, const wchar_t* d) { return std::wcslen(c) + std::wcslen(d); }));
    Do("function Inner() for i = 1, 20 do Leaf(string.rep('x', 1000), 'other') end end");
    EXPECT_EQ(Eval("Outer('first', 'second')"), "true");
    EXPECT_TRUE(m_Errors.empty()) << LastError();
}

TEST_F(FunctionTest, ResultsOfEveryKind)
{
    Namespace batch("r");
    batch
        .AddFunction(Function(
            "Nothing", +[] {}))
        .AddFunction(Function(
            "Big", +[] { return int64_t(1) << 40; }))
        .AddFunction(Function(
            "Huge", +[] { return ~uint64_t(0); }))
        .AddFunction(Function(
            "Half", +[] { return 0.5f; }))
        .AddFunction(Function(
            "Yes", +[] { return true; }))
        .AddFunction(Function(
            "Null", +[]() -> const char* { return nullptr; }))
        .AddFunction(Function(
            "NullWide", +[]() -> const wchar_t* { return nullptr; }))
        .AddFunction(Function(
            "Wide", +[]() -> const wchar_t* { return L"w\u00e9"; }))
        .AddFunction(Function(
            "Blue", +[] { return ColourBlue; }))
        .AddConstant(quillet::Constant("Pi", 3.5))
        .AddConstant(quillet::Constant("Red", ColourRed))
        .AddConstant(quillet::Constant("NoText", static_cast<const std::string*>(nullptr)));
    Lua().Install(batch);
    // A void function returns no values at all, not nil.
    EXPECT_EQ(Eval("select('#', r.Nothing())"), "0");
    EXPECT_EQ(Eval("r.Big()"), "1099511627776");
    // `~uint64_t(0)` is 2^64 - 1; it compares equal to 2^64, so it arrives as the nearest double.
    EXPECT_EQ(Eval("r.Huge() == 2^64"), "true");
    EXPECT_EQ(Eval("r.Half()"), "0.5");
    EXPECT_EQ(Eval("r.Yes()"), "true");
    EXPECT_EQ(Eval("r.Null()"), "nil");
    EXPECT_EQ(Eval("r.NullWide()"), "nil");
    EXPECT_EQ(Eval("r.Wide()"), "w\xc3\xa9");
    EXPECT_EQ(Eval("r.Blue()"), "7");
    // 3.5 plus the enum constant 1 gives 4.5.
    EXPECT_EQ(Eval("r.Pi + r.Red"), "4.5");
    EXPECT_EQ(Eval("r.NoText"), "nil");
    EXPECT_TRUE(m_Errors.empty()) << LastError();
}

}  // namespace
