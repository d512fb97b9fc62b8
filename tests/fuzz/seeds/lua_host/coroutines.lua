local co = coroutine.create(function(a) for i = 1, 3 do a = coroutine.yield(a + i) end error('done') end)
while coroutine.status(co) ~= 'dead' do coroutine.resume(co, 1) end
local ok, e = pcall(error, {})
setmetatable({}, {__gc = function() end})
collectgarbage()
local f = loadstring('return 1 + ...')
return f and f(2)
