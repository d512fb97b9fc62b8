-- The playable levels, started from the menu: the levels of
-- "properties/quest.xml" in the order of LEVELS, each in the window
-- "level_window", played in the Lua state "hobe_level" by
-- scripts/game_engine/quest.lua. The window runs as the menu's child window,
-- over the whole screen; the menu's update starts a requested level once
-- nothing is open over the menu. Once the level's window has ended, a
-- finished level is followed by the next one; after the last, or a level
-- left unfinished, the menu is back.
local log = vorn.lua.GetLog()
local levels = vorn.core.CLogClient
local app = vorn.core.g_Application

local LEVELS = { "L1", "L2" }

levelDemo = { requested = nil }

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
    levelDemo.startedAt = app.GetTimeManager().GetTimer("main").GetTime()
    local started = hobe.StartLevel(lua, window, level, "", app.GetSettings(), "", "", "", false)
    log.LogString(levels.Info, "level_demo.lua: level " .. id .. " started with " .. started)
    if started ~= 1 then window.AddFlags(vorn.gui.CBaseWidget.FlagDead) end
end

-- A finished level's score: 1000 less 10 for every second it took, at least 100.
local function Score()
    local seconds = (app.GetTimeManager().GetTimer("main").GetTime() - (levelDemo.startedAt or 0)) / 1000
    return math.max(100, 1000 - 10 * math.floor(seconds))
end

-- The one place where a level ends, finished or left: a finished level goes
-- to the player's progress (and the records after the last one) and asks for
-- the next level, if any.
local function LevelEnded(id, finished, hints)
    if not finished then return end
    Profiles.LevelFinished(id, Score(), hints)
    local next = NextLevel(id)
    if next then
        log.LogString(levels.Info, "level_demo.lua: level " .. tostring(id) .. " done, next level " .. next)
        levelDemo.Request(next)
    end
end

-- The level's window has ended: the menu's scripts get the threads back, and
-- the level ends (quest.lua's CheckDone marks a finished level in the
-- level's state).
local function End()
    levelDemo.finished = false
    LevelLua().Run("if quest and quest.done then vorn.lua.CLua.GetLua('main').Run('levelDemo.finished = true') end")
    LevelLua().Run("vorn.lua.CLua.GetLua('main').Run('levelDemo.hints = ' .. ((quest and quest.hintsUsed) or 0))")
    local id = levelDemo.levelId
    levelDemo.quest, levelDemo.level, levelDemo.window, levelDemo.levelId = nil, nil, nil, nil
    hobe.g_Cursor.Instance().ClearCursor(true)
    HandThreadsTo(vorn.lua.CLua.GetLua("main"))
    log.LogString(levels.Info, "level_demo.lua: back to the menu")
    LevelEnded(id, levelDemo.finished, levelDemo.hints)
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
        if not child then End() end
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
