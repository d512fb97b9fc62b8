-- The playable levels, started from the menu: the levels of
-- "properties/quest.xml" in the order of LEVELS, each in the window
-- "level_window", played in the Lua state "hobe_level" by
-- scripts/game_engine/quest.lua. The window runs as the menu's child window,
-- over the whole screen; the menu's update starts a requested level once
-- nothing is open over the menu. A level solved counts for the player at
-- once and, once its last move has been seen, shows the panel "level_done"
-- over the level: its time, hints and points. Once the level's window has
-- ended (the panel's button, Return or Escape, or Menu or Escape in the
-- level), a solved level is followed by the next one; after the last, or a
-- level left unsolved, the menu is back.
local log = vorn.lua.GetLog()
local levels = vorn.core.CLogClient
local app = vorn.core.g_Application

local LEVELS = { "L1", "L2" }

levelDemo = { requested = nil }

local KEY_ESCAPE = 27

local function Now()
    return app.GetTimeManager().GetTimer("main").GetTime()
end

-- The level after that one, or nil after the last.
local function NextLevel(id)
    for i, level in ipairs(LEVELS) do
        if level == id then return LEVELS[i + 1] end
    end
    return nil
end

-- The level's state, made at the first start and kept: every start fills it anew.
local function LevelLua()
    if not levelDemo.lua then levelDemo.lua = vorn.lua.CLua("hobe_level", false) end
    return levelDemo.lua
end

local function LoadLevelWindow()
    local settings = app.GetSettings()
    local windows = settings.GetChildRef("GUI", false)
    local element = windows and windows.GetChildByAttributeRef("window", "id", "level_window", false)
    if not element then
        log.LogString(levels.Error, "level_demo.lua: no window \"level_window\" in the group \"GUI\"")
        return nil
    end
    local templates = settings.GetChildRef("GUITemplates", false) or vorn.core.CSettingsGroup("GUITemplates")
    local window = vorn.gui.CWindow()
    window.Load(element, templates)
    window.UpdateLayout()
    return window
end

-- Object scripts compile and start in the level's state, on the main timer.
local function HandThreadsTo(lua)
    local manager = hobe.g_LuaThreadManager.Instance()
    manager.SetLua(lua)
    manager.SetTimer(app.GetTimeManager().GetTimer("main"))
end

local function Start(menu, id)
    local lua = LevelLua()
    local quest = hobe.CQuest()
    quest.Load()
    local level = quest.GetLevelById(id)
    if not level then
        log.LogString(levels.Error, "level_demo.lua: properties/quest.xml has no level " .. id)
        return
    end
    local window = LoadLevelWindow()
    if not window then return end
    __HOBEBindGame(lua)
    HandThreadsTo(lua)
    -- A child window's position counts from its parent's: the level covers the screen.
    local at = menu.GetOffset()
    window.SetOffset(-at.X, -at.Y)
    menu.AddChildWindow(window)
    levelDemo.quest, levelDemo.level, levelDemo.window, levelDemo.levelId = quest, level, window, id
    levelDemo.solved, levelDemo.donePanel = nil, nil
    levelDemo.startedAt = Now()
    local started = hobe.StartLevel(lua, window, level, "", app.GetSettings(), "", "", "", false)
    log.LogString(levels.Info, "level_demo.lua: level " .. id .. " started with " .. started)
    if started ~= 1 then window.AddFlags(vorn.gui.CBaseWidget.FlagDead) end
end

-- A solved level's time score: the full points within the time allowance,
-- one less for every second after it (the hints' cost and the least a
-- solved level scores are Profiles.LevelFinished's).
local FULL_SCORE = 1000
local TIME_ALLOWANCE = 300

function levelDemo.Score(seconds)
    return FULL_SCORE - math.max(0, math.floor(seconds) - TIME_ALLOWANCE)
end

-- A moment for the finished level to be seen at rest before the panel comes.
local DONE_PAUSE = 300

-- quest.lua's CheckDone: the level's goal is reached with that many hints
-- used, the last move's effect still running for that many milliseconds.
-- The result counts for the player at once (the profile, the save file, the
-- records after the last level); the level-done panel shows it once that
-- effect has ended and the level has been seen a moment.
function levelDemo.Solved(hints, settling)
    local id = levelDemo.levelId
    if not levelDemo.window or levelDemo.solved or not id then return end
    hints = math.max(0, math.floor(tonumber(hints) or 0))
    local seconds = (Now() - (levelDemo.startedAt or 0)) / 1000
    local points = Profiles.LevelFinished(id, levelDemo.Score(seconds), hints)
    levelDemo.solved = { id = id, seconds = math.floor(seconds), hints = hints, points = points or 0,
                         showAt = Now() + math.max(0, tonumber(settling) or 0) + DONE_PAUSE }
end

-- quest.lua's Leave of a level with something done in it: the player is
-- asked first, and a Yes leaves it.
function levelDemo.AskToLeave()
    if not levelDemo.window or levelDemo.solved then return end
    if MenuSupport.Confirm(levelDemo.window, "Leave this level? What you did in it is lost.") then
        LevelLua().Run("quest.LeaveNow()")
    end
end

local function SetLabel(window, id, text)
    local label = window.GetWidget(id, true).get()
    if label then __cast(label, vorn.gui.CLabelWidget).SetText(text) end
end

-- The panel "level_done" over the level window, filled from the level's result.
local function ShowDonePanel()
    local panel = MenuSupport.LoadWindow("level_done", "level_demo.lua")
    if not panel then return end
    local solved = levelDemo.solved
    SetLabel(panel, "done_time", string.format("Time: %d:%02d", math.floor(solved.seconds / 60), solved.seconds % 60))
    SetLabel(panel, "done_hints", "Hints used: " .. solved.hints)
    SetLabel(panel, "done_points", "Points: " .. solved.points)
    local goOn = panel.GetWidget("done_go_on", true).get()
    if goOn then __cast(goOn, vorn.gui.CButtonWidget).SetText(NextLevel(solved.id) and "Next level" or "To the menu") end
    levelDemo.donePanel = panel
    levelDemo.window.AddChildWindow(panel)
    log.LogString(levels.Info, "level_demo.lua: level " .. solved.id .. " done in " .. solved.seconds .. " s with " ..
                               solved.hints .. " hints: " .. solved.points .. " points")
end

-- The panel's button (or Return or Escape): the level window ends.
local function GoOn()
    if levelDemo.window then levelDemo.window.AddFlags(vorn.gui.CBaseWidget.FlagDead) end
end

function OnLevelDoneAction(panel, action, sender)
    if tostring(action) == "pressed" and tostring(sender.GetId()) == "done_go_on" then GoOn() end
end

levelDonePanel = MenuSupport.OverloadTable({
    OnKeyDown = function(window, key, modifiers, keyData, broadcast)
        if key == KEY_ESCAPE then
            GoOn()
            return true
        end
        return window.SuperOnKeyDown(key, modifiers, keyData, broadcast)
    end,
}, "OnLevelDoneAction")

-- The level's window has ended: the menu's scripts get the threads back; a
-- solved level asks for the next level, if any.
local function End()
    local solved = levelDemo.solved
    levelDemo.quest, levelDemo.level, levelDemo.window, levelDemo.levelId = nil, nil, nil, nil
    levelDemo.solved, levelDemo.donePanel = nil, nil
    hobe.g_Cursor.Instance().ClearCursor(true)
    HandThreadsTo(vorn.lua.CLua.GetLua("main"))
    log.LogString(levels.Info, "level_demo.lua: back to the menu")
    local next = solved and NextLevel(solved.id)
    if next then
        log.LogString(levels.Info, "level_demo.lua: level " .. solved.id .. " done, next level " .. next)
        levelDemo.Request(next)
    end
end

-- Asks for a level (when none is named, the current player's next one); it
-- starts at the menu's next update with nothing over the menu.
function levelDemo.Request(id)
    levelDemo.requested = id or Profiles.NextLevel() or LEVELS[1]
end

-- Called from the menu's update.
function levelDemo.Update(menu)
    local child = menu.GetChildWindow().get()
    if levelDemo.window then
        if not child then
            End()
        elseif levelDemo.solved and not levelDemo.donePanel and not levelDemo.window.GetChildWindow().get() and
               Now() >= levelDemo.solved.showAt then
            ShowDonePanel()
        end
        return
    end
    if levelDemo.requested and not child then
        local id = levelDemo.requested
        levelDemo.requested = nil
        Start(menu, id)
    end
end

-- The hint build of vorn-hints, run once the game has started: every level of
-- "properties/quest.xml" is started in its own level window with the flag
-- that makes quest.lua build the level's hints file instead of playing it.
-- The ids of the levels that cannot be finished, separated by spaces; empty
-- when every level's file was written.
function BuildHints()
    local lua = LevelLua()
    local quest = hobe.CQuest()
    quest.Load()
    HandThreadsTo(lua)
    local failed = {}
    local list = quest.GetLevels()
    while not list.IsEnd() do
        local level = list.Get()
        local id = tostring(level.GetId())
        local window = LoadLevelWindow()
        local built = window and hobe.StartLevel(lua, window, level, "", app.GetSettings(), "", "", "", true) or 0
        if built ~= 1 then
            log.LogString(levels.Error, "level_demo.lua: level " .. id .. " cannot be finished")
            table.insert(failed, id)
        end
        list.Next()
    end
    HandThreadsTo(vorn.lua.CLua.GetLua("main"))
    return table.concat(failed, " ")
end
