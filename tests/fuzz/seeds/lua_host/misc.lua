local m = vorn.misc
local v = m.FloatVector(1, 2) + m.IntVector(1, 1)
local i = m.IntVector(5, 5) / 0
local p = m.Poly4FromRect(m.FloatRect(0, 0, 4, 2))
p.Point(9).X = 3
local e = m.FloatMatrix(1, 2, 3, 4, 5, 6, 7, 8, 9) / 2
local r = m.IntRect(0, 0, 10, 10).IsContains(m.FloatRect(1.9, 1.9, 8.5, 8.5))
local s = FormatString('%i %s %n %p %99999s', 7, 'x') .. FormatString('%s', 5)
local w = _T('text') .. T_(std.wstring('wide'))
local c = m.StringCompare('a', 'ab') and m.BitwiseXor(-1, 12)
local x = m.ProxySettings() m.GetProxySettings(x)
local l = m.CLocalString('$1 $$')
local fenced = m.WriteFile or m.CXmlWriter or m.MessageBox or m.g_StringTable or m.SetCurrentDirectory
print(v.X, i.X, p.Point(9).X, e.Elem(3, 3), r, s, w, c, x.Port, l.c_str(), fenced)
