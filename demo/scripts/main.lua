-- The demo game's first script: run at start-up, before "Init" is called.
local log = vorn.lua.GetLog()
local levels = vorn.core.CLogClient

log.LogString(levels.Info, "main.lua loaded")

function Init()
    log.LogString(levels.Info, "Init ran")
end

-- Called once every resource is loaded: from here on the scripts drive the game.
function Run()
    log.LogString(levels.Info, "Run ran")
end

-- The window closes whenever it is asked to.
quest = {
    OnClose = function() return true end
}
