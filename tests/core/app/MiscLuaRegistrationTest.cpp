#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/StringTable.h"
#include "core/app/FrameworkLuaRegistration.h"
#include "platform/system/Folders.h"
#include "platform/system/Path.h"
#include "script/Lua.h"
#include "tests/script/ScriptFixture.h"
#include "tests/support/TempFolder.h"

using vorn::test::ReadFileBytes;
using vorn::test::TempFolder;

namespace {

using Cases = std::vector<std::pair<std::string, std::string>>;

// A state with the whole framework published into it, "m" standing for vorn.misc.
class MiscLua : public vorn::test::ScriptFixture {
protected:
    void SetUp() override
    {
        ScriptFixture::SetUp();
        vorn::lua::RegisterFrameworkForLua(Lua());
        ASSERT_TRUE(m_Errors.empty()) << LastError();
        Do("m = vorn.misc");
    }

    void ExpectAll(const Cases& cases)
    {
        for (const auto& [expression, expected] : cases) EXPECT_EQ(Eval(expression), expected) << expression;
        EXPECT_TRUE(m_Errors.empty()) << LastError();
    }

    // The one report the chunk gave, or a note of how many there were.
    std::string OnlyReport(const std::string& chunk)
    {
        TakeErrors();
        Do(chunk);
        const std::vector<std::string> errors = TakeErrors();
        return errors.size() == 1 ? errors.front() : "<" + std::to_string(errors.size()) + " reports>";
    }
};

// Sets an environment variable (nullopt: unsets it) for the scope.
class ScopedEnv {
public:
    ScopedEnv(const char* name, std::optional<std::string> value) : m_Name(name)
    {
        if (const char* old = std::getenv(name)) m_Old = old;
        value ? setenv(name, value->c_str(), 1) : unsetenv(name);
    }
    ~ScopedEnv() { m_Old ? setenv(m_Name, m_Old->c_str(), 1) : unsetenv(m_Name); }

private:
    const char* m_Name;
    std::optional<std::string> m_Old;
};

std::string Quoted(const std::string& text)
{
    return "'" + text + "'";
}

}  // namespace

TEST_F(MiscLua, VectorArithmeticMixesIntAndFloatByTheLeftOperand)
{
    Do("fv, iv = m.FloatVector, m.IntVector"
       " function show(v) return __get_typeex(v) .. ' ' .. v.X .. ',' .. v.Y end");
    ExpectAll({
        {"show(fv(1, 2) + iv(1, 1))", "vorn.misc.FloatVector owned 2,3"},
        {"show(iv(5, 5) + fv(0.7, -0.7))", "vorn.misc.IntVector owned 5,4"},
        {"show(fv(1, 2) - iv(1, 1))", "vorn.misc.FloatVector owned 0,1"},
        {"show(iv(5, 5) - fv(0.7, 1.7))", "vorn.misc.IntVector owned 5,4"},  // the operand truncated first
        {"show(-iv(1, -2))", "vorn.misc.IntVector owned -1,2"},
        {"show(fv(1, -3) / 2)", "vorn.misc.FloatVector owned 0.5,-1.5"},
        {"show(iv(7, -7) / 2)", "vorn.misc.IntVector owned 3,-3"},
        {"show(iv(7, -7) / 0)", "vorn.misc.IntVector owned 0,0"},
        {"show(iv(3, 4) * 2.9)", "vorn.misc.IntVector owned 6,8"},
        {"show(fv(1, 2) * m.MatrixTranslation(10, 20))", "vorn.misc.FloatVector owned 11,22"},
        {"show(iv(1, 2) * m.MatrixScale(2.5, 2.5))", "vorn.misc.IntVector owned 2,5"},
        {"fv(1, 2) == iv(1, 2)", "true"},
        {"iv(1, 2) == fv(1, 2.5)", "false"},
        {"iv(2, 3).Dot(fv(0.5, 0.4))", "2"},
        {"fv(0.5, 0.25).Dot(iv(3, 2))", "2"},
        {"iv(3, 4).ModSqr()", "25"},
        // The float-to-int constructor is implicit and truncates; copies are made only by name.
        {"show(iv(fv(2.9, -2.9)))", "vorn.misc.IntVector owned 2,-2"},
        {"iv(1, 1).Dot(fv(2.9, 2.9))", "5"},
        {"m.CalculateFloatVectorModule(fv(3, -4))", "5"},
    });
}

TEST_F(MiscLua, MatricesTimesAndDividedByANumberActOnEveryElement)
{
    Do("a = m.FloatMatrix(1, 2, 3, 4, 5, 6, 7, 8, 9)"
       " function elems(x) local t = {} for r = 0, 2 do for c = 0, 2 do t[#t + 1] = x.Elem(r, c) end end"
       " return table.concat(t, ' ') end");
    ExpectAll({
        {"elems(a * 2)", "2 4 6 8 10 12 14 16 18"},
        {"elems(a / 2)", "0.5 1 1.5 2 2.5 3 3.5 4 4.5"},
        {"elems(-a)", "-1 -2 -3 -4 -5 -6 -7 -8 -9"},
        {"elems(a + a - a)", "1 2 3 4 5 6 7 8 9"},
        {"elems(a * m.MatrixIdentity())", "1 2 3 4 5 6 7 8 9"},
        {"elems(m.FloatMatrix())", "0 0 0 0 0 0 0 0 0"},
        {"a * 2 == a + a", "true"},
        {"elems(m.MatrixInvert(m.MatrixScale(2, 4)))", "0.5 0 0 0 0.25 0 0 0 1"},
        {"a.Elem(3, 0) .. ' ' .. a.Elem(0, -1) .. ' ' .. a.Elem(2, 2)", "0 0 9"},
        {"elems(m.FloatMatrix(a))", "1 2 3 4 5 6 7 8 9"},
    });
}

TEST_F(MiscLua, IntRectParametersTakeFloatRectsTruncated)
{
    Do("fr, ir = m.FloatRect, m.IntRect"
       " function show(r) return __get_typeex(r) .. ' ' .. r.X .. ',' .. r.Y .. ',' .. r.Width .. ',' .. r.Height"
       " end");
    ExpectAll({
        // 1.9 + 8.5 reaches past 10 in float; truncated it is (1, 1, 8, 8), inside.
        {"ir(0, 0, 10, 10).IsContains(fr(1.9, 1.9, 8.5, 8.5))", "true"},
        {"fr(0, 0, 10, 10).IsContains(fr(1.9, 1.9, 8.5, 8.5))", "false"},
        {"show(ir(0, 0, 1, 1).GetUnion(fr(2.7, -1.2, 1.5, 1.5)))", "vorn.misc.IntRect owned 0,-1,3,2"},
        {"show(ir(fr(1.9, -1.9, 2.5, 2.5)))", "vorn.misc.IntRect owned 1,-1,2,2"},
        {"fr(0, 0, 1, 1).IsContains(ir(0, 0, 1, 1))", "true"},
        {"show(fr(m.FloatVector(1, 4), m.FloatVector(-1, 0.5)))", "vorn.misc.FloatRect owned -1,0.5,2,3.5"},
        {"show(ir(m.IntVector(3, 3), m.IntVector(1, 0)))", "vorn.misc.IntRect owned 1,0,2,3"},
        {"ir(0, 0, 2, 2).IsIntersects(fr(1.5, 1.5, 1, 1))", "true"},
        {"show(ir(0, 0, 4, 4).GetIntersection(fr(2.9, 2.9, 5, 5)))", "vorn.misc.IntRect owned 2,2,2,2"},
        {"ir(0, 0, 2, 2) == ir(0, 0, 2, 2)", "true"},
        {"fr(0, 0, 2, 2).IsContains(1.5, 1.99)", "true"},
    });
    // Called by name, the class copies: the copy is an object of its own.
    Do("r = fr(1, 2, 3, 4) c = fr(r) c.X = 9");
    ExpectAll({{"r.X .. ' ' .. c.X", "1 9"}});
}

TEST_F(MiscLua, PolygonPointsAndMatrixElementsOutOfRangeAreSafe)
{
    Do("p = m.Poly4FromRect(m.FloatRect(0, 0, 4, 2))"
       " p.Point(0).X = -1"
       " outside = p.Point(4) outside.X = 5 outside.Y = 6"
       " function pts(q) local t = {} for i = 0, 3 do t[#t + 1] = q.Point(i).X .. ',' .. q.Point(i).Y end"
       " return table.concat(t, ' ') end");
    ExpectAll({
        {"pts(p)", "-1,0 4,0 4,2 0,2"},  // Point writes through to the polygon
        {"p.Point(-1).X .. ',' .. p.Point(7).Y", "0,0"},
        {"pts(m.Poly4())", "0,0 0,0 0,0 0,0"},
        {"pts(p + m.IntVector(1, 1))", "0,1 5,1 5,3 1,3"},
        {"pts(p * 2)", "-2,0 8,0 8,4 0,4"},
        {"pts(p * m.MatrixTranslation(0, 1))", "-1,1 4,1 4,3 0,3"},
        {"p.IsContains(1, 1) and not p.IsContains(5, 1)", "true"},
        {"p.GetBoundingRect().Width", "5"},
        {"p == m.Poly4(p)", "true"},
        {"m.Poly4FromPoints(m.FloatVector(3, 1), m.FloatVector(5, 1), m.FloatVector(5, 3),"
         " m.FloatVector(3, 3)).IsIntersects(p)",
         "true"},
        {"m.Poly4ConvertToAbsPos(m.Poly4FromRect(m.FloatRect(0, 0, 4, 2)), m.FloatVector(0.5, 0.5)).X", "2"},
        {"m.Poly4ConvertToLocalPos(m.Poly4FromRect(m.FloatRect(0, 0, 4, 2)), m.FloatVector(1, 1)).X", "0.25"},
        // The polygon constructor places the location where the diagonals cross.
        {"m.Location(m.Poly4FromRect(m.FloatRect(0, 0, 4, 2))).Pos.X", "2"},
        {"m.Location().GetPoly().Point(2).X", "0"},
    });
}

TEST_F(MiscLua, GeometryFunctionsFillAndReturnTheirResults)
{
    Do("fv = m.FloatVector"
       " angle = m.GetAngle(fv(0, 0), fv(1, 0), fv(1, 0))"
       " none = m.GetAngle(fv(0, 0), fv(0, 0), fv(1, 0))"
       " out = fv(7, 7) crossed = m.GetLinesIntersect(fv(0, 0), fv(2, 2), fv(0, 2), fv(2, 0), out)"
       " parallel = m.GetLinesIntersect(fv(0, 0), fv(1, 0), fv(0, 1), fv(1, 1), out)");
    ExpectAll({
        {"__get_typeex(angle)", "vorn.misc.BoolFloatPair owned"},
        {"tostring(angle.first) .. ' ' .. angle.second", "true 0"},
        {"tostring(none.first)", "false"},
        {"tostring(crossed) .. ' ' .. out.X .. ',' .. out.Y .. ' ' .. tostring(parallel)", "true 1,1 false"},
        {"m.GetOrthogonalPos(fv(0, 0), fv(4, 0), fv(1, 3)).X", "1"},
        {"m.GetBezierPos(fv(0, 0), fv(4, 0), fv(0, 0), fv(4, 0), 0.5).X", "2"},
        {"m.MatrixRotation(0).Elem(0, 0) .. ' ' .. m.MatrixRotation(0, 5, 5).Elem(2, 0)", "1 0"},
    });
}

TEST_F(MiscLua, StringCompareOrdersByUtf16CodeUnits)
{
    ExpectAll({
        {"m.StringCompare('abc', 'abc')", "true"},
        {"m.StringCompare('b', 'a')", "false"},
        {"m.StringCompare('a', 'ab')", "true"},
        {"m.StringCompare('ab', 'a')", "false"},
        {"m.StringCompare(_T('a'), std.wstring('b'))", "true"},
        // U+1F600 is the surrogates D83D DE00 in UTF-16: below U+E000.
        {"m.StringCompare('\\240\\159\\152\\128', '\\238\\128\\128')", "true"},
        {"m.StringCompare('\\238\\128\\128', '\\240\\159\\152\\128')", "false"},
    });
}

TEST_F(MiscLua, BitwiseOperationsOnSigned32BitValues)
{
    ExpectAll({
        {"m.BitwiseOr(12, 10)", "14"},
        {"m.BitwiseAnd(12, 10)", "8"},
        {"m.BitwiseXor(12, 10)", "6"},
        {"m.BitwiseAnd(-1, 255)", "255"},
        {"m.BitwiseXor(-1, 0)", "-1"},
        {"m.BitwiseOr(-2147483648, 1)", "-2147483647"},
    });
}

TEST_F(MiscLua, FormatStringOverloads)
{
    ExpectAll({
        {"FormatString('<%s>', 'a')", "<a>"},
        {"FormatString('%s-%s', 'a', _T('b'))", "a-b"},
        {"FormatString('%i', 42)", "42"},
        {"FormatString('%i,%05d', 1, 2)", "1,00002"},
        {"FormatString('%s=%i', 'n', 3)", "n=3"},
        {"FormatString('%i-%s', 7, 'text')", "7-text"},
        {"FormatString(_T('%s'), std.wstring('wide'))", "wide"},
        {"__get_typeex(FormatString('%i', 1))", "std.wstring owned"},
        {"FormatString('caf\\195\\169 %s', '\\195\\169')", "caf\xC3\xA9 \xC3\xA9"},
    });
}

TEST_F(MiscLua, FormatStringLyingAboutItsArgumentsGivesPartialText)
{
    ExpectAll({
        {"FormatString('[%s]', 5)", "[]"},
        {"FormatString('[%d]', 'five')", "[]"},
        {"FormatString('%i %s %n %i|', 1, 'x')", "1 x  |"},
        {"FormatString('%s%s%s%s', 'a')", "a"},
        {"FormatString('%s%i', 1, 'b')", ""},
        {"FormatString('%p %c|', 65)", "0000000000000041 |"},
        {"FormatString('%c%c', 65)", "A"},
        {"FormatString('100%', 1)", "100%"},
    });
    // The result stops at 65,535 characters.
    ExpectAll({
        {"FormatString('%65535s%65535s', 'a', 'b').size()", "65535"},
        {"FormatString('%s%65535i', 'x', 1).size()", "65535"},
        {"FormatString('%s', string.rep('y', 16000)).size()", "16000"},
    });
}

TEST_F(MiscLua, TextConversionsKeepTheirOwnKindUnchanged)
{
    Do("w = std.wstring('caf\\195\\169') s = std.string('plain')");
    ExpectAll({
        {"__get_typeex(_T(w)) .. ' ' .. tostring(_T(w) == w)", "std.wstring owned true"},
        {"__get_typeex(T_(s)) .. ' ' .. tostring(T_(s) == s)", "std.string owned true"},
        {"__get_typeex(_T('text')) .. ' ' .. _T('text').size()", "std.wstring owned 4"},
        {"_T(std.string('caf\\195\\169')).size()", "4"},
        {"_T(nil).size()", "0"},
        {"__get_typeex(T_(w)) .. ' ' .. T_(w).size()", "std.string owned 5"},
    });
    // A Lua string is text of either kind to T_: the binding reports the ambiguity.
    EXPECT_NE(OnlyReport("x = T_('text')").find("Caused by: ambiguity."), std::string::npos);
    EXPECT_EQ(Eval("x"), "nil");
}

TEST_F(MiscLua, XmlWriterWritesEscapedTextAndSaves)
{
    TempFolder folder;
    Do("w = m.CXmlWriter()"
       " root = m.CXmlElement(w, 'save') root.Attr('version', '2')"
       " player = m.CXmlElement(root, 'player')"
       " w.Write(' name=\"') w.Write(_T('a&b<c>\"d\\'\\n')) w.Write('\" ')"
       " player.Flush() m.CXmlElement(root, 'empty').Flush() root.Flush() root.Flush()"
       " saved = w.SaveToFile(" +
       Quoted(folder.File("save.xml")) + ")");
    EXPECT_TRUE(m_Errors.empty()) << LastError();
    EXPECT_EQ(Eval("saved"), "true");
    EXPECT_EQ(ReadFileBytes(folder.File("save.xml")),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
              "<save version=\"2\" >\n"
              "<player  name=\"a&amp;b&lt;c&gt;&quot;d&apos;&#x0A;\" />\n"
              "<empty />\n"
              "</save>\n");
    // Without the declaration; a failed save is logged and reported false.
    Do("bare = m.CXmlWriter(false) m.CXmlElement(bare, 'x').Flush()"
       " failed = bare.SaveToFile(" +
       Quoted(folder.File("save.xml/inside")) + ") both = m.CXmlWriter(false, true)");
    ExpectAll({{"failed", "false"}, {"__get_typeex(both)", "vorn.misc.CXmlWriter owned"}});
}

TEST_F(MiscLua, XmlElementsKeepTheirWriterAlive)
{
    Do("do local w = m.CXmlWriter(false) e = m.CXmlElement(w, 'a') c = m.CXmlElement(e, 'b') end"
       " e = nil collectgarbage() collectgarbage()"
       " c.Attr('k', 'v') c.Flush() c = nil collectgarbage() collectgarbage()");
    EXPECT_TRUE(m_Errors.empty()) << LastError();
    // A flag is no writer: no temporary writer is made for an element.
    EXPECT_NE(OnlyReport("m.CXmlElement(true, 'x')").find("Can't match constructor to create vorn.misc.CXmlElement"),
              std::string::npos);
}

TEST_F(MiscLua, StringTableThroughItsInstance)
{
    TempFolder folder;
    const std::string strings = folder.Write(
        "strings.xml", "<strings><string id=\"12\">Hello</string><string id=\"3\">caf\xC3\xA9</string></strings>");
    const std::string empty = folder.Write("empty.xml", "<strings/>");
    Do("t = m.g_StringTable.Instance() t.SetFileName(" + Quoted(strings) +
       ")"
       " s = m.CLocalString('$12!') copy = m.CLocalString(s) blank = m.CLocalString()");
    ExpectAll({
        {"__get_typeex(t)", "vorn.misc.CStringTable"},
        {"m.g_StringTable.Instance().GetString(12)", "Hello"},
        {"t.GetString(12)", "Hello"},
        {"t.GetString(3)", "caf\xC3\xA9"},
        {"t.GetString(99)", "String \"$99\" has not found!"},
        {"t.FormatByStringsID('$12, world $$5 $99.')", "Hello, world $5 ."},
        {"s.c_str() .. ' ' .. copy.c_str() .. ' [' .. blank.c_str() .. ']'", "Hello! Hello! []"},
        {"m.CStringTable().GetString(12)", "String \"$12\" has not found!"},
    });
    Do("t.CheckChanges() t.SetFileName(" + Quoted(empty) + ")");
    ExpectAll({{"s.c_str()", "!"}});
    EXPECT_EQ(vorn::misc::CStringTable::Instance().GetString(12), L"String \"$12\" has not found!");
}

TEST_F(MiscLua, FileWatcherChangedFilesAreReportedAndTheScriptGoesOn)
{
    TempFolder folder;
    const std::string file = folder.Write("watched.txt", "x");
    const std::string report = OnlyReport(
        "fw = m.CFileWatcher(false, 0)"
        " watching = fw.WatchFile(" +
        Quoted(file) +
        ", true)"
        " changed = fw.IsFilesChanged()"
        " files = fw.GetChangedFiles()"
        " after = 'went on'"
        " fw.ResetChanges() still = fw.IsFilesChanged() fw.ClearWatches(true)");
    EXPECT_NE(report.find("CreateCustomLuaVariable<ByVal> can't find GenericClass for"), std::string::npos) << report;
    ExpectAll({
        {"watching", "true"},
        {"changed", "true"},
        {"files", "nil"},
        {"after", "went on"},
        {"still", "false"},
    });
}

TEST_F(MiscLua, ProxySettingsMembersAndTheUsersProxy)
{
    ScopedEnv lower("http_proxy", std::string("http://user:secret@proxy.example:3128/"));
    ScopedEnv upper("HTTP_PROXY", std::nullopt);
    Do("p = m.ProxySettings() fresh = tostring(p.Enable) .. ' [' .. p.Host.c_str() .. '] ' .. p.Port"
       " found = m.GetProxySettings(p)"
       " q = m.ProxySettings() q.Enable = true q.Host = 'h' q.Port = 8080");
    ExpectAll({
        {"fresh", "false [] 80"},
        {"found", "true"},
        {"tostring(p.Enable) .. ' ' .. p.Host.c_str() .. ' ' .. p.Port", "true proxy.example 3128"},
        {"tostring(q.Enable) .. ' ' .. q.Host.c_str() .. ' ' .. q.Port", "true h 8080"},
    });
}

TEST_F(MiscLua, PublishedInOrderWithTheReferenceCountedBaseAsATypeOnly)
{
    ExpectAll({
        {"type(FormatString) .. type(_T) .. type(T_)", "functionfunctionfunction"},
        {"type(std.string)", "table"},
        {"type(m.CRefCountedObj) .. ' ' .. tostring(getmetatable(m.CRefCountedObj).__call)", "table nil"},
        {"pcall(m.CRefCountedObj)", "false"},
        {"type(m.CXmlElement) .. type(m.CXmlWriter) .. type(m.CLocalString) .. type(m.CStringTable)"
         " .. type(m.CFileWatcher) .. type(m.ProxySettings) .. type(m.g_StringTable.Instance)",
         "tabletabletabletabletabletablefunction"},
        {"type(m.GetProxySettings) .. type(m.BitwiseOr) .. type(m.MessageBox)", "functionfunctionfunction"},
    });
}

TEST_F(MiscLua, CurrentDirectoryComesBackWhole)
{
    TempFolder folder;
    const std::string deep = folder.File(std::string(150, 'a') + "/" + std::string(150, 'b'));
    folder.Write(deep.substr(folder.Path().size() + 1) + "/file", "x");
    const std::string start = platform::CurrentFolder();
    Do("start = m.GetCurrentDirectory() m.SetCurrentDirectory(" + Quoted(deep) +
       ") inside = m.GetCurrentDirectory() m.SetCurrentDirectory(start)"
       " m.SetCurrentDirectory('/no/such/folder/at/all') back = m.GetCurrentDirectory()");
    EXPECT_EQ(platform::CurrentFolder(), start);
    ExpectAll({
        {"start", start},
        {"inside", platform::CanonicalPath(deep)},
        {"inside.size() > 259", "true"},
        {"back", start},
    });
}

TEST_F(MiscLua, WriteFileWritesAtMostTheStringsLength)
{
    TempFolder folder;
    const std::string bytes = folder.File("bytes.bin");
    const std::string text = folder.File("sub/text.txt");
    Do("a = m.WriteFile(" + Quoted(bytes) + ", 'abc', 100, false)" + " b = m.WriteFile(" + Quoted(bytes) +
       ", 'abcdef', 2, true)" + " c = m.WriteFile(" + Quoted(bytes) + ", 'abc', -5, true)" + " d = m.WriteFile(" +
       Quoted(text) + ", 'line\\n', false, false)" + " e = m.WriteFile(" + Quoted(text) + ", 'x', true, false)");
    ExpectAll({{"tostring(a) .. tostring(b) .. tostring(c) .. tostring(d) .. tostring(e)", "truetruetruetruetrue"}});
    EXPECT_EQ(ReadFileBytes(bytes), "abcab");
    EXPECT_EQ(ReadFileBytes(text), "line\nx");
}

TEST_F(MiscLua, FileAndSystemFunctions)
{
    TempFolder folder;
    const std::string digits = folder.Write("digits.txt", "123456789");
    Do("f = " + Quoted(folder.Path()) +
       " packed = m.Compress(m.AppendPath(f, 'digits.txt'), m.AppendPath(f, 'digits.gz'))"
       " unpacked = m.Uncompress(m.AppendPath(f, 'digits.gz'), m.AppendPath(f, 'again.txt'))"
       " m.SetNamedFullAccess(f, true)");
    ExpectAll({
        {"packed and unpacked", "true"},
        {"m.CalcFileCRC(" + Quoted(digits) + ")", "771566984"},  // 0x2DFD2D88
        {"m.CalcFileCRC(m.AppendPath(f, 'again.txt'))", "771566984"},
        {"m.CalcFileCRC(m.AppendPath(f, 'missing'))", "-1"},
        {"m.CheckExistPath(f) and not m.CheckExistPath(m.AppendPath(f, 'missing'))", "true"},
        {"m.AppendPath('a/b', '../c')", "a/c"},
        {"m.ShDeleteFile('')", "false"},
    });
    TakeErrors();
}

TEST_F(MiscLua, MessageBoxNeverBlocksAndTheColourDialogCancels)
{
    testing::internal::CaptureStderr();
    Do("m.MessageBox('caf\\195\\169 from a script', 'Caption', 0x30) shown = 'yes'");
    const std::string written = testing::internal::GetCapturedStderr();
    EXPECT_NE(written.find("Caption: caf\xC3\xA9 from a script"), std::string::npos) << written;
    Do("c = vorn.graphics.Color(10, 20, 30) c.Alpha = 40 chosen = m.ShowColorDialog(c)");
    ExpectAll({
        {"shown", "yes"},
        {"chosen.Red .. ' ' .. chosen.Green .. ' ' .. chosen.Blue .. ' ' .. chosen.Alpha", "10 20 30 40"},
        {"__get_typeex(chosen)", "vorn.graphics.Color owned"},
    });
}
