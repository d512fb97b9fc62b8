local p = newproxy(true)
local mt = getmetatable(p)
mt.__index = function(self, k) return k end
mt.__call = function(self, a) return a end
mt.__eq = function() return true end
mt.__gc = function() error("finalizer", 0) end
local q = newproxy(p)
local x = p.key, p(1), p == q, tostring(p), pcall(function() return p + 1 end)
mt.__metatable = false
p, q = nil, nil
collectgarbage()
local s = getmetatable(std.string("x"))
s.__gc = print
