-- The demo game's first script: run at start-up, before "Init" is called.
local log = vorn.lua.GetLog()
local levels = vorn.core.CLogClient

log.LogString(levels.Info, "main.lua loaded")

function Init()
    log.LogString(levels.Info, "Init ran")
end

-- Keeps a sound type's own setting (balance, volume, priority, repeat, speed).
local KEEP = -2

-- Called once every resource is loaded: from here on the scripts drive the game.
function Run()
    log.LogString(levels.Info, "Run ran")
    local audio = vorn.core.g_Application.GetAudioManager()
    -- The music starts silent and fades in to its own level over three seconds.
    local music = audio.Play("music", KEEP, 0, KEEP, KEEP, KEEP)
    audio.SetVolume(music, 80, 3000, 0)
    audio.Play("click", KEEP, KEEP, KEEP, KEEP, KEEP)
end

-- The window closes whenever it is asked to.
quest = {
    OnClose = function() return true end
}
