local log, level = vorn.lua.GetLog(), vorn.core.CLogClient
log.LogString(level.Info, 'text')
log.LogString(level.Warning, std.string('narrow'))
log.LogString(level.Error, std.wstring('wide'))
vorn.core.GetLog().LogString(level.Fatal, 'core')
