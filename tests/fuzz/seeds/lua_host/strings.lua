local s = std.string('hello')
local w = std.wstring('wé')
local t = {}
for k, v in pairs(std) do t[#t + 1] = tostring(k) end
local n = std.sqrt(16) + std.sqrt(-1)
print(__get_type(s), __get_typeex(w), __get_rtti_type(s), tostring(s), #t, n)
local c = __cast(s, 'std.wstring')
__const(s)
