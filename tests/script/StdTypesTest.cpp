/*
 * Tests the std types that RegisterStdTypesForLua binds: std.string and std.wstring objects, their
 * methods and iterators, conversion of Lua strings, reported failures, maths functions and the
 * random generator. The fixture installs these types, then a "t" namespace of native functions
 * that take or return strings, plus a constant pointing at a const string member. Several tests
 * evaluate expressions in order against one shared string, so each case sees the string as the
 * cases before it left it. Misuse tests expect exactly one report per failing chunk, matched by
 * its beginning, and then check that the strings are unchanged and the state still works.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/system/Random.h"
#include "script/StdTypesRegistration.h"
#include "tests/script/ScriptFixture.h"

namespace {

using Case = std::pair<std::string, std::string>;

// Lets the capture-less Probe lambda reach the current state; SetUp sets it for each test.
quillet::CHost* g_Host = nullptr;

class StdTypesTest : public vorn::test::ScriptFixture {
protected:
    void SetUp() override
    {
        ScriptFixture::SetUp();
        g_Host = &Lua();
        vorn::lua::RegisterStdTypesForLua(Lua());
        // Registration must report nothing before more is installed on top of it.
        ASSERT_TRUE(m_Errors.empty()) << LastError();
        quillet::Namespace batch("t");
        // How many temporaries exist while a function taking a string runs.
        batch
            .AddFunction(quillet::Function(
                "Probe", +[](const std::string&) { return static_cast<double>(g_Host->GetImplicitHolderCount()); }))
            .AddFunction(quillet::Function(
                "WideSize", +[](const std::wstring& text) { return static_cast<double>(text.size()); }))
            .AddFunction(quillet::Function(
                "NarrowSize", +[](const std::string& text) { return static_cast<double>(text.size()); }))
            .AddFunction(quillet::Function(
                "WideAt", +[](const std::wstring& text, double i) { return static_cast<double>(text.at(size_t(i))); }))
            .AddFunction(quillet::Function(
                "CStringSize", +[](const char* text) { return static_cast<double>(std::string(text).size()); }))
            .AddFunction(quillet::Function(
                "Made", +[]() { return std::string("made"); }))
            .AddConstant(quillet::Constant("fixed", &m_Fixed));
        Lua().Install(batch);
    }

    void ExpectAll(const std::vector<Case>& cases)
    {
        for (const auto& [expression, expected] : cases) EXPECT_EQ(Eval(expression), expected) << expression;
        EXPECT_TRUE(m_Errors.empty()) << LastError();
    }

    // Must keep this value: assigning through a const iterator of it has to fail.
    const std::string m_Fixed = "fixed";
};

TEST_F(StdTypesTest, StringObjectsAndTheirText)
{
    // Concatenating a std.string with a Lua string gives a new owned std.string.
    Do("s = std.string('abc') u = s .. 'def'");
    // Traced: std.string('abcdef', 2) keeps the first 2 characters, "ab"; std.string(u, 4) takes u
    // = "abcdef" from position 4, "ef"; std.string(u, 1, 2) takes 2 characters from position 1,
    // "bc"; a nil text acts as an empty one.
    ExpectAll({
        {"u.c_str()", "abcdef"},
        {"tostring(u)", "abcdef"},
        {"__get_typeex(u)", "std.string owned"},
        {"tostring('<' .. s)", "<abc"},
        {"tostring(s .. s)", "abcabc"},
        {"tostring(s + s)", "abcabc"},
        {"tostring(s + 'x')", "abcx"},
        {"s == std.string('abc')", "true"},
        {"s == std.string('abd')", "false"},
        {"std.string(nil).empty()", "true"},
        {"std.string(nil).c_str()", ""},
        {"std.string().size()", "0"},
        {"std.string('abcdef', 2).c_str()", "ab"},
        {"std.string('abc', 9).c_str()", "abc"},  // never past the end of the text
        {"std.string(nil, 3).c_str()", ""},
        {"std.string(u, 4).c_str()", "ef"},
        {"std.string(u, 1, 2).c_str()", "bc"},
        {"std.string(3, 'z').c_str()", "zzz"},
        {"std.string(s).c_str()", "abc"},
        {"t.Made().c_str()", "made"},
        {"__get_typeex(t.Made())", "std.string owned"},
    });
}

TEST_F(StdTypesTest, LuaStringsMakeTemporariesForOneCall)
{
    Do("s = std.string('abc')");
    // A Lua string or nil needs one temporary std::string for the call, while a std.string object
    // is passed directly and needs none.
    ExpectAll({{"t.Probe('text')", "1"}, {"t.Probe(s)", "0"}, {"t.Probe(nil)", "1"}});
    Do("s.append('def')");
    // Counted outside any call: the temporaries made above lived only for their call.
    EXPECT_EQ(Lua().GetImplicitHolderCount(), 0u);
    ExpectAll({{"s.c_str()", "abcdef"}});
}

TEST_F(StdTypesTest, NposIsThe32BitLargestValue)
{
    Do("s = std.string('hello') w = std.wstring('hello')");
    // npos reads 2^32 - 1 on both classes and on an object, and failed searches return it;
    // rfind('l', npos) searches back from the end and finds index 3.
    ExpectAll({
        {"std.string.npos", "4294967295"},
        {"std.wstring.npos", "4294967295"},
        {"s.npos", "4294967295"},
        {"s.find('zz', 0) == std.string.npos", "true"},
        {"s.find('zz', 0)", "4294967295"},
        {"w.find('zz', 0) == std.wstring.npos", "true"},
        {"s.find_first_of('z', 0) == s.npos", "true"},
        {"s.rfind('l', std.string.npos)", "3"},
        {"s.substr(1, std.string.npos).c_str()", "ello"},
        {"s.find_last_of('l', s.npos)", "3"},
    });
}

TEST_F(StdTypesTest, NarrowStringOperations)
{
    // The cases share one string, each starting from what the previous left. E.g. "s.find('l', 0)
    // .. s.find('l', 3) .. s.find('lo', 0, 1)" joins 2, 3 and 2: from position 3 the second l is
    // found, and a count of 1 searches for "l" only. The insert chain on "hello" gives "helloab",
    // then "yhelloab", then "--yhelloab".
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"s.size() .. s.length()", "55"},
        {"s.empty()", "false"},
        {"s.capacity() >= 5", "true"},
        {"s.max_size() <= 4294967294", "true"},
        {"s.at(1)", "e"},
        {"s.c_str()", "hello"},
        {"s.compare('hello')", "0"},
        {"s.compare('help') < 0", "true"},
        {"s.compare(std.string('hell')) > 0", "true"},
        {"s.compare(1, 3, 'ell')", "0"},
        {"s.compare(1, 3, std.string('elk')) > 0", "true"},
        {"s.find('l', 0) .. s.find('l', 3) .. s.find('lo', 0, 1)", "232"},
        {"s.find(std.string('lo'), 0)", "3"},
        {"s.find_first_of('lo', 0) .. s.find_first_not_of('he', 0)", "22"},
        {"s.find_last_of('l', s.npos) .. s.find_last_not_of('o', s.npos)", "33"},
        {"s.find_first_of(std.string('o'), 0) .. s.find_last_not_of('xo', 4, 1)", "44"},
        // A one-character string fits rfind's character and text forms alike:
        // the text form is taken, with the same answer.
        {"s.rfind('l', s.npos) .. s.rfind('ll', s.npos) .. s.rfind('lo', s.npos, 1) .. s.rfind(std.string('h'), 9)",
         "3230"},
        {"s.substr(1, 3).c_str()", "ell"},
        {"__get_typeex(s.substr(1, 3))", "std.string owned"},
        {"__get_typeex(s.insert(0, '>'))", "std.string"},  // the string itself
        {"s.c_str()", ">hello"},
        {"s.erase(0, 1).c_str()", "hello"},
        {"s.insert(5, 'abc', 2).insert(0, std.string('xyz'), 1, 1).insert(0, 2, '-').c_str()", "--yhelloab"},
        {"s.insert(0, std.string('+')).c_str()", "+--yhelloab"},
        {"s.assign('hello').c_str()", "hello"},
        {"s.insert(s.begin(), 'x').value", "x"},
        {"(function() s.insert(s._end(), 2, '!') return s.c_str() end)()", "xhello!!"},
        {"s.erase(s.begin()).value", "h"},
        {"(function() s.erase(s._end() - 2, s._end()) return s.c_str() end)()", "hello"},
        {"s.append('!').append('abc', 1).append(std.string('xyz'), 1, 2).append(std.string('.')).append(2, "
         "'?').c_str()",
         "hello!ayz.??"},
        {"s.assign('abc', 2).c_str()", "ab"},
        {"s.assign(std.string('xyz'), 1, 5).c_str()", "yz"},
        {"s.assign(std.string('hello')).c_str()", "hello"},
        {"(function() local o = std.string('abc') s.append(o.rbegin(), o.rend()) return s.c_str() end)()", "hellocba"},
        {"(function() s.assign(s.begin(), s.begin() + 5) return s.c_str() end)()", "hello"},
        {"s.assign(3, 'q').c_str()", "qqq"},
        {"s.replace(0, 1, 'ab').c_str()", "abqq"},
        {"s.replace(0, 2, std.string('x')).c_str()", "xqq"},
        {"s.replace(1, 2, 'hello', 4).c_str()", "xhell"},
        {"s.replace(0, 1, 2, 'y').c_str()", "yyhell"},
        {"(function() s.push_back('o') s.resize(8, '.') return s.c_str() end)()", "yyhello."},
        {"(function() s.reserve(100) return s.capacity() >= 100 end)()", "true"},
        {"(function() local o = std.string('other') s.swap(o) return s.c_str() .. '/' .. o.c_str() end)()",
         "other/yyhello."},
        {"(function() s.clear() return s.empty() end)()", "true"},
    };
    Do("s = std.string('hello')");
    for (const auto& [expression, expected] : cases) EXPECT_EQ(Eval(expression), expected) << expression;
    EXPECT_TRUE(m_Errors.empty()) << LastError();
}

TEST_F(StdTypesTest, StringIterators)
{
    // Writing value through a mutable iterator changes the string's first character, so the
    // reverse walk below reads "ollej".
    Do("s = std.string('hello') it = s.begin() it.value = 'j'");
    ExpectAll({
        {"s.c_str()", "jello"},
        {"(function() local t, i = {}, s.rbegin() while i ~= s.rend() do t[#t + 1] = i.value i.inc() end"
         " return table.concat(t) end)()",
         "ollej"},
        {"s.begin() + 5 == s._end()", "true"},
        {"(s._end() - 1).value", "o"},
        {"s.begin() < s._end()", "true"},
        {"s.rbegin() < s.rend()", "true"},
        {"__get_typeex(s.begin())", "std.string.iterator owned"},
        {"__get_typeex(s.rbegin())", "std.string.reverse_iterator owned"},
        // On a const string object only the const overload fits.
        {"__get_typeex(t.fixed.begin())", "std.string.const_iterator owned"},
        {"__get_typeex(t.fixed.rend())", "std.string.const_reverse_iterator owned"},
        {"t.fixed.begin().value", "f"},
    });
    // The const iterator from t.fixed has no setter for value, and m_Fixed must stay unchanged.
    Do("t.fixed.begin().value = 'x'");
    EXPECT_EQ(LastError(), "FreePropertyClass::PerformNewIndexOperator: can't assign - no setter available.\n");
    EXPECT_EQ(m_Fixed, "fixed");
    // Cleared so that the next LastError is the substr report.
    m_Errors.clear();
    Do("x = t.fixed.substr(0, 1)");  // not callable on a const object
    EXPECT_NE(LastError().find("Caused by: no one can be used."), std::string::npos) << LastError();
}

TEST_F(StdTypesTest, WideStrings)
{
    // The text is converted into a wide string of 5 elements; at, c_str and concatenation convert
    // back to the same bytes.
    Do("w = std.wstring('h\xc3\xa9llo')");
    ExpectAll({
        {"w.size()", "5"},
        {"w.at(1)", "\xc3\xa9"},
        {"w.c_str()", "h\xc3\xa9llo"},
        {"tostring(w .. '!')", "h\xc3\xa9llo!"},
        {"tostring('<' .. w)", "<h\xc3\xa9llo"},
        {"w.find('l', 0) .. w.rfind('l', w.npos) .. w.rfind('lo', w.npos)", "233"},
        {"w.begin().value .. (w.begin() + 1).value", "h\xc3\xa9"},
        {"std.wstring(3, '\xc3\xa9').c_str()", "\xc3\xa9\xc3\xa9\xc3\xa9"},
        {"t.WideSize('h\xc3\xa9llo')", "5"},
        {"t.WideSize(w)", "5"},
        {"std.wstring(nil).size()", "0"},
        {"w == std.wstring('h\xc3\xa9llo')", "true"},
        {"__get_typeex(w.rbegin())", "std.wstring.reverse_iterator owned"},
    });
    // Assigning a one-character Lua string through an iterator replaces that element, so the text
    // reads "hello".
    Do("(w.begin() + 1).value = 'e'");
    ExpectAll({{"w.c_str()", "hello"}});
}

TEST_F(StdTypesTest, AScriptStringKeepsItsCharacterZeroInNativeStrings)
{
    // Lua strings carry their length, so a character 0 inside them survives conversion: 'a\0b'
    // gives 3 elements and WideAt at index 2 reads 98, the code of 'b'.
    ExpectAll({
        {"t.WideSize('a\\0b')", "3"},
        {"t.WideAt('a\\0b', 2)", "98"},
        {"t.WideSize('\\0')", "1"},
        {"t.NarrowSize('a\\0b')", "3"},
        {"std.wstring('a\\0b').size()", "3"},
        {"std.string('a\\0bc').size()", "4"},
        {"t.WideSize('')", "0"},
        {"std.string(nil).size()", "0"},
        // C strings still end at their first character 0.
        {"t.CStringSize('a\\0b')", "1"},
        {"std.string('a\\0b', 3).size()", "1"},
    });
}

TEST_F(StdTypesTest, MisuseIsReported)
{
    // Out-of-range positions report through the standard library's exceptions, while iterator
    // misuse reports name the bound method, e.g. "string::erase".
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"x = s.at(5)", "basic_string::"},
        {"x = s.at(-1)", "basic_string::"},
        {"x = s._end().value", "string::value: the iterator is at the end of its container."},
        {"s._end().inc()", "string::inc: the iterator would leave its container."},
        {"x = s.begin() + 6", "string::__add: the iterator would leave its container."},
        {"s.erase(o.begin())", "string::erase: the iterator belongs to another container."},
        {"s.insert(o.begin(), 'x')", "string::insert: the iterator belongs to another container."},
        {"s.append(o._end(), o.begin())", "string::append: the range ends before it begins."},
        {"x = s.begin() < o.begin()", "string::__lt: iterators of different containers can't be compared."},
        {"s.insert(9, 'x')", "basic_string::"},
        {"s.erase(9, 1)", "basic_string::"},
        {"s.replace(9, 1, 'x')", "basic_string::"},
        {"x = s.substr(9, 1)", "basic_string::"},
        {"x = s.compare(9, 1, 'x')", "basic_string::"},
        {"x = std.string(s, 9)", "basic_string"},
        {"s.reserve(-1)", "basic_string::reserve"},
        {"x = std.wstring('abc').at(3)", "basic_string::"},
    };
    for (const auto& [chunk, report] : cases) {
        // s and o are rebuilt for each case, so every case starts from the same two strings.
        Do("s = std.string('hello') o = std.string('other')");
        m_Errors.clear();
        Do(chunk);
        ASSERT_EQ(m_Errors.size(), 1u) << chunk;
        // rfind from position 0 can only match at the start, so each report must begin with the
        // given text.
        EXPECT_EQ(m_Errors[0].rfind(report, 0), 0u) << chunk << " gave " << m_Errors[0];
        m_Errors.clear();
        // A failed call must leave s as it was.
        EXPECT_EQ(Eval("s.c_str()"), "hello") << chunk;
    }
}

// A count a script cannot mean (infinite, negative, huge, npos) or a position
// beyond 32 bits is a reported failure of that call (an infinite one refused
// by the binding), never a wrapped value or gigabytes asked of the allocator;
// the strings and the state go on.
TEST_F(StdTypesTest, HugeCountsAndPositionsAreReported)
{
    // An infinite count is refused while its arguments are matched, giving a ParameterMatcher
    // report, while the other counts reach the called function and get its report; 4294967296 is
    // one past the 32-bit range.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"x = std.string(1/0, 'a')", "ParameterMatcher::ExtractParam: argument 1 is inf"},
        {"x = std.string(-1, 'a')", "string: "},
        {"x = std.string(std.string.npos, 'a')", "string: "},
        {"x = std.wstring(1e118, 'a')", "string: "},
        {"x = std.wstring(-1, 'a')", "string: "},
        {"s.append(1/0, 'a')", "ParameterMatcher::ExtractParam: argument 1 is inf"},
        {"s.append(s.max_size(), 'a')", "append: "},
        {"s.assign(-1, 'a')", "assign: "},
        {"s.insert(0, 1e118, 'a')", "insert: "},
        {"s.insert(s.begin(), std.string.npos, 'a')", "insert: "},
        {"s.replace(0, 1, -1, 'a')", "replace: "},
        {"s.resize(1/0, 'a')", "ParameterMatcher::ExtractParam: argument 1 is inf"},
        {"s.reserve(1e118)", "basic_string::reserve"},
        {"w.append(-1, 'a')", "append: "},
        {"w.resize(std.wstring.npos, 'a')", "resize: "},
        {"x = s.at(4294967296 + 1)", "basic_string::"},
        {"s.insert(4294967296, 'x')", "basic_string::"},
        {"s.erase(4294967296 + 1, 1)", "basic_string::"},
    };
    for (const auto& [chunk, report] : cases) {
        Do("s = std.string('hello') w = std.wstring('wide')");
        m_Errors.clear();
        Do(chunk);
        ASSERT_EQ(m_Errors.size(), 1u) << chunk;
        EXPECT_EQ(m_Errors[0].rfind(report, 0), 0u) << chunk << " gave " << m_Errors[0];
        m_Errors.clear();
        // Both strings must come through each failure unchanged.
        EXPECT_EQ(Eval("s.c_str() .. w.c_str()"), "hellowide") << chunk;
        // Making a new string shows the state still works after the failure.
        EXPECT_EQ(Eval("std.string(3, 'z').c_str()"), "zzz") << chunk;
    }
    // After all the failures a normal append still works: 5 a's then 3 b's.
    EXPECT_EQ(Eval("std.string(5, 'a').append(3, 'b').c_str()"), "aaaaabbb");
}

TEST_F(StdTypesTest, MathsFunctions)
{
    // Results are concatenated: sqrt(16), log10(1000), log(1), floor(2.7) and exp(0) give 4, 3, 0,
    // 2 and 1, hence "43021"; atof gives 2.5 for '2.5' and 0 for nil and 'x', hence "2.500".
    ExpectAll({
        {"std.sqrt(16) .. std.log10(1000) .. std.log(1) .. std.floor(2.7) .. std.exp(0)", "43021"},
        {"std.tanh(0) .. std.sinh(0) .. std.cosh(0) .. std.tan(0) .. std.sin(0) .. std.cos(0)", "001001"},
        {"std.ceil(2.1) .. std.atan(0) .. std.acos(1) .. std.abs(-2.5)", "3002.5"},
        {"std.asin(1) * 2 == math.pi", "true"},
        {"std.atan2(1, 1) * 4 == math.pi", "true"},
        {"std.pow(2, 10)", "1024"},
        {"std.atof('2.5') .. std.atof(nil) .. std.atof('x')", "2.500"},
        {"(function() std.srand(7) local a = std.rand() std.srand(7) return a == std.rand() end)()", "true"},
        {"type(std.rand())", "number"},
    });
}

// Scripts draw from the application's generator: its seed reaches them, their
// seed reaches it, and every value is a 15-bit one.
TEST_F(StdTypesTest, RandomNumbersComeFromTheApplicationsGenerator)
{
    // The platform generator is seeded and two values drawn, then seeded again the same way, so
    // the script's next two draws must repeat them.
    platform::Srand(12345);
    const int first = platform::Rand();
    const int second = platform::Rand();
    platform::Srand(12345);
    EXPECT_EQ(Eval("std.rand()"), std::to_string(first));
    EXPECT_EQ(Eval("std.rand()"), std::to_string(second));

    // Seeding from the script reaches the platform generator, whose next draw is expected to be
    // 41.
    Do("std.srand(1)");
    EXPECT_EQ(platform::Rand(), 41);

    // 2000 draws from seed 99 record the smallest and largest value.
    Do("std.srand(99) low, high = 32767, 0 "
       "for i = 1, 2000 do local r = std.rand() low = math.min(low, r) high = math.max(high, r) end");
    EXPECT_EQ(Eval("low >= 0 and high <= 32767"), "true");
    // At least one draw above 16383 shows values use the upper half of the 15-bit range, not only
    // the lower.
    EXPECT_EQ(Eval("high > 16383"), "true");
    EXPECT_TRUE(m_Errors.empty()) << LastError();
}

}  // namespace
