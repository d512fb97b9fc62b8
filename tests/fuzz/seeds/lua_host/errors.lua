vorn.core.GetLog().LogString()
vorn.core.GetLog():LogString(1, 2, 3)
std.string(nil)
local x = vorn.lua.CLua.GetLua('main')
local L = vorn.core.CLogClient.Warning + nil
