-- The demo game's first script: run at start-up, before "Init" is called.
local log = vorn.lua.GetLog()
local levels = vorn.core.CLogClient

log.LogString(levels.Info, "main.lua loaded")
vorn.lua.CLua.GetLua("main").LoadScript("scripts/menu_support.lua")
vorn.lua.CLua.GetLua("main").LoadScript("scripts/profiles.lua")
vorn.lua.CLua.GetLua("main").LoadScript("scripts/level_demo.lua")
vorn.lua.CLua.GetLua("main").LoadScript("scripts/options.lua")
vorn.lua.CLua.GetLua("main").LoadScript("scripts/news.lua")

function Init()
    log.LogString(levels.Info, "Init ran")
end

-- Keeps a sound type's own setting (balance, volume, priority, repeat, speed).
local KEEP = -2

-- Closing the window keeps the players and the options, then lets it close.
quest = {
    OnClose = function()
        Profiles.SaveAll()
        return true
    end
}

-- The engine calls "ManageThreads" each frame in the state the thread
-- manager holds, which is this one whenever no level runs: the menu has no
-- threads of its own.
function ManageThreads() end

local m = vorn.misc
local app = vorn.core.g_Application
local WHITE = vorn.graphics.Color(255, 255, 255, 255)

-- The landscape over the whole screen, behind the menu.
local function DrawLandscape(renderer)
    local landscape = app.GetResourceManager().GetTexture("landscape")
    if not landscape then return end
    local time = app.GetTimeManager().GetTimer("main").GetTime()
    local screen = renderer.GetSourceResolution()
    renderer.RenderTexture(landscape.GetTexture(time), m.FloatRect(0, 0, screen.X, screen.Y), m.IntRect(0, 0, 0, 0),
                           WHITE)
end

-- The overload table of "main_menu". Input goes the window's own way; the
-- update starts requested levels; the drawing puts the landscape behind the
-- widgets. The drawing runs in the window's coordinates, so it undoes their
-- transform to draw on the screen.
menu = {
    OnChildAction = function(window, action, sender)
        if tostring(action) ~= "pressed" then return end
        local id = tostring(sender.GetId())
        if Profiles.OnMenuAction(window, id) then return end
        if News.OnMenuAction(window, id) then return end
        if id == "options" then
            OpenOptions(window)
        elseif id == "quit" then
            app.Shutdown()
        end
    end,
    OnChar = function(window, char, modifiers, keyData, broadcast)
        return window.SuperOnChar(char, modifiers, keyData, broadcast)
    end,
    OnKeyDown = function(window, key, modifiers, keyData, broadcast)
        return window.SuperOnKeyDown(key, modifiers, keyData, broadcast)
    end,
    OnKeyUp = function(window, key, modifiers, keyData, broadcast)
        return window.SuperOnKeyUp(key, modifiers, keyData, broadcast)
    end,
    OnMouseMove = function(window, point, modifiers, broadcast)
        return window.SuperOnMouseMove(point, modifiers, broadcast)
    end,
    OnMouseDown = function(window, point, button, modifiers, broadcast)
        return window.SuperOnMouseDown(point, button, modifiers, broadcast)
    end,
    OnMouseUp = function(window, point, button, modifiers, broadcast)
        return window.SuperOnMouseUp(point, button, modifiers, broadcast)
    end,
    OnDoubleClick = function(window, point, modifiers, broadcast)
        return window.SuperOnDoubleClick(point, modifiers, broadcast)
    end,
    OnMouseWheel = function(window, point, delta, modifiers, broadcast)
        return window.SuperOnMouseWheel(point, delta, modifiers, broadcast)
    end,
    DoUpdate = function(window)
        levelDemo.Update(window)
    end,
    DoDraw = function(window, renderer)
        -- The start-up benchmark times the game to this line.
        if not menu.drawn then
            menu.drawn = true
            log.LogString(levels.Info, "the menu draws its first frame")
        end
        renderer.PushState()
        renderer.ApplyMatrix(m.MatrixInvert(renderer.GetMatrix()))
        DrawLandscape(renderer)
        renderer.PopState()
    end,
}

-- Called once every resource is loaded: from here on the scripts drive the game.
function Run()
    log.LogString(levels.Info, "Run ran")
    local audio = vorn.core.g_Application.GetAudioManager()
    -- The music starts silent and fades in to its own level over three seconds.
    local music = audio.Play("music", KEEP, 0, KEEP, KEEP, KEEP)
    audio.SetVolume(music, 80, 3000, 0)
    -- Without the menu the game runs on under the start window.
    local mainMenu = MenuSupport.LoadWindow("main_menu", "main.lua")
    if mainMenu then app.SetMainWindow(mainMenu) end
    if mainMenu then Profiles.OpenOn(mainMenu) end
    if mainMenu then News.OpenOn(mainMenu) end
    if mainMenu and Extras then Extras.OpenOn(mainMenu) end
end

vorn.lua.CLua.GetLua("main").LoadScript("scripts/font_viewer.lua")
vorn.lua.CLua.GetLua("main").LoadScript("scripts/extras.lua")
vorn.lua.CLua.GetLua("main").LoadScript("scripts/editor_clip.lua")
vorn.lua.CLua.GetLua("main").LoadScript("scripts/editor.lua")
