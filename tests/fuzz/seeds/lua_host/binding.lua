local m = vorn.misc
assert(type(m.FloatVector(1, 2)) == 'userdata')
assert(std.string('x').c_str() == 'x')
local v = m.FloatVector(1, 2) + m.FloatVector(3, 4)
assert(v.X == 4 and v.Y == 6)
local keep = {}
local ok, message = pcall(function()
  local big = string.rep('x', 1024 * 1024)
  for i = 1, 1e6 do keep[i] = big .. i end
end)
keep = nil
for i = 1, 1000 do pcall(m.IntRect, i, i, 2 * i, 2 * i) end
collectgarbage()
assert(not ok and message == 'not enough memory')
assert(tostring(std.wstring('after')) ~= nil)
