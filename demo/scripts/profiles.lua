-- Players, their progress, their options and the records table of the demo.
-- main.lua loads this file and puts the greeting, Continue, Players and
-- Records on the menu; the level scripts report finished levels through
-- Profiles.LevelFinished and ask Profiles.NextLevel which level to play.
local log = vorn.lua.GetLog()
local levels = vorn.core.CLogClient
local app = vorn.core.g_Application

Profiles = {}

local function Manager() return tesk.g_ProfileManager.Instance() end
local function Options() return tesk.g_GameOptions.Instance() end
local function Records() return tesk.g_RecordTable.Instance() end

local function Widget(window, id, class)
    local widget = window.GetWidget(id, true).get()
    return widget and __cast(widget, class)
end

local function SetLabel(window, id, text)
    local label = Widget(window, id, vorn.gui.CLabelWidget)
    if label then label.SetText(text) end
end

-- What a name typed for a new player may be: 24 characters at most (the
-- edit's limit), not empty and not only spaces, and no other player's.
local MAX_NAME = 24

-- Players -----------------------------------------------------------------

-- The current player's name, or nil.
function Profiles.CurrentName()
    local profile = Manager().GetCurrentProfile()
    return profile and tostring(profile.GetName())
end

-- Keeps the players and their options: a new player's options entry is
-- written with them.
local function SavePlayers()
    Manager().Save()
    Options().Save()
end

-- The name with its outer spaces taken off, or nil when nothing is left.
local function CleanName(name)
    local clean = tostring(name):match("^%s*(.-)%s*$")
    if clean == "" then return nil end
    return clean
end

-- Why a typed name cannot make a player, or nil when it can.
function Profiles.NameProblem(name)
    local clean = CleanName(name)
    if not clean then return "Type a name" end
    -- Characters, not bytes: continuation bytes of UTF-8 do not count.
    if #clean:gsub("[\128-\191]", "") > MAX_NAME then return "That name is too long" end
    if Manager().GetProfile(clean) then return "That name is taken" end
    return nil
end

-- A player of that name, made the current one and saved; nil (logged) when
-- the name cannot make one.
function Profiles.NewPlayer(name)
    local problem = Profiles.NameProblem(name)
    if problem then
        log.LogString(levels.Warning, "profiles.lua: no new player \"" .. tostring(name) .. "\": " .. problem)
        return nil
    end
    local clean = CleanName(name)
    local profile = Manager().CreateProfile(clean, true)
    Profiles.gameOver = nil
    SavePlayers()
    log.LogString(levels.Info, "profiles.lua: new player " .. clean)
    Profiles.Greet()
    return profile
end

-- The player after the current one (the first after the last) becomes current.
function Profiles.NextPlayer()
    local manager = Manager()
    local count = manager.EnumProfiles()
    if count == 0 then return end
    local current = manager.GetCurrentProfile()
    local index = 0
    for i = 0, count - 1 do
        if current and manager.GetProfile(i).GetGUID().c_str() == current.GetGUID().c_str() then
            index = (i + 1) % count
        end
    end
    manager.SetCurrentProfile(index)
    Profiles.gameOver = nil
    SavePlayers()
    Profiles.Greet()
end

-- Deletes the current player and their options; the first one left becomes current.
function Profiles.DeletePlayer()
    local manager = Manager()
    local current = manager.GetCurrentProfile()
    if not current then return end
    Options().RemoveProfileOptions(tostring(current.GetGUID()))
    manager.DeleteProfile(current.GetName())
    if manager.EnumProfiles() > 0 then manager.SetCurrentProfile(0) end
    Profiles.gameOver = nil
    SavePlayers()
    Profiles.Greet()
end

local function ShowCurrentPlayer(dialog)
    local name = Profiles.CurrentName()
    SetLabel(dialog, "current", name and ("Playing: " .. name) or "No player yet")
end

-- Delete asks first: the player goes with all of their progress.
local function AskDeletePlayer(dialog)
    local name = Profiles.CurrentName()
    if name and MenuSupport.Confirm(dialog, "Delete " .. name .. " and all of their progress?") then
        Profiles.DeletePlayer()
    end
end

-- The players dialog's results: Close 0, New player 1 (the menu then runs
-- the "New player" dialog).
local PLAYER_ACTIONS = { next = Profiles.NextPlayer, delete = AskDeletePlayer }

function OnPlayersDialogAction(dialog, action, sender)
    if tostring(action) ~= "pressed" then return end
    local id = tostring(sender.GetId())
    if id == "close" then
        dialog.EndModal(0)
    elseif id == "new" then
        dialog.EndModal(1)
    elseif PLAYER_ACTIONS[id] then
        PLAYER_ACTIONS[id](dialog)
        ShowCurrentPlayer(dialog)
    end
end

playersDialog = MenuSupport.DialogTable("close", "OnPlayersDialogAction")

-- The "New player" dialog: OK is enabled while the typed name can make a
-- player; the line under the edit says why it cannot. OK ends it with 1,
-- Cancel with 0.
local function CheckTypedName(dialog)
    local edit = Widget(dialog, "name", vorn.gui.CEditWidget)
    local problem = Profiles.NameProblem(edit and edit.GetText() or "")
    local ok = Widget(dialog, "ok", vorn.gui.CButtonWidget)
    if ok then ok.DisableButton(problem ~= nil) end
    SetLabel(dialog, "name_problem", problem or "")
end

function OnNewPlayerDialogAction(dialog, action, sender)
    action = tostring(action)
    local id = tostring(sender.GetId())
    if action == "text_changed" and id == "name" then
        CheckTypedName(dialog)
    elseif action == "pressed" and id == "ok" then
        local edit = Widget(dialog, "name", vorn.gui.CEditWidget)
        if edit and Profiles.NewPlayer(edit.GetText()) then dialog.EndModal(1) end
    elseif action == "pressed" and id == "cancel" then
        dialog.EndModal(0)
    end
end

newPlayerDialog = MenuSupport.DialogTable("cancel", "OnNewPlayerDialogAction")

-- Progress ----------------------------------------------------------------

-- A level's score loses this much for every hint used in it, but a finished
-- level always scores at least FINISHED_SCORE.
local HINT_COST = 50
local FINISHED_SCORE = 250

-- The quest's level ids in their order.
function Profiles.LevelIds()
    local quest = hobe.CQuest()
    quest.Load()
    local ids = {}
    local list = quest.GetLevels()
    while not list.IsEnd() do
        ids[#ids + 1] = tostring(list.Get().GetId())
        list.Next()
    end
    return ids
end

-- Level ids go into the save file as they are: only these characters.
local function IsPlainId(id)
    return type(id) == "string" and id:match("^[%w_%-]+$") ~= nil
end

-- The finished levels of the profile's game that its save file lists, in
-- the file's order: { id, score, hints } each. A missing file, another
-- game's file or a bad entry gives nothing for it.
local function SavedLevels(profile)
    local levelsDone = {}
    local file = tostring(profile.GetSaveFileName())
    if file == "" then return levelsDone end
    local settings = vorn.core.CSettings()
    if not settings.LoadXml(file) then return levelsDone end
    local save = settings.GetChildRef("save", false)
    if not save or tostring(save.GetValue("game")) ~= tostring(profile.GetGameGUID()) then return levelsDone end
    local level = save.GetFirstChildRef()
    while level do
        local id = tostring(level.GetValue("id"))
        local score, hints = tonumber(tostring(level.GetValue("score"))), tonumber(tostring(level.GetValue("hints")))
        if tostring(level.GetId()) == "level" and IsPlainId(id) and score and hints then
            levelsDone[#levelsDone + 1] = { id = id, score = math.floor(score), hints = math.floor(hints) }
        else
            log.LogString(levels.Warning, "profiles.lua: " .. file .. ": an entry that is no finished level, skipped")
        end
        level = level.GetNextSiblingRef()
    end
    return levelsDone
end

-- A profile's text as the save file takes it: the writer puts values in as
-- they are, so anything but a plain id or guid is left out (and logged).
local function Plain(text, what)
    if text:match("^[%w_%-{}]*$") then return text end
    log.LogString(levels.Warning, "profiles.lua: the save file leaves out the " .. what .. " \"" .. text .. "\"")
    return ""
end

-- Writes the profile's save file: its game, the last finished level, the
-- points and hints so far, and one entry per finished level.
local function WriteSave(profile, levelsDone)
    local file = tostring(profile.GetSaveFileName())
    if file == "" then return false end
    local writer = vorn.misc.CXmlWriter()
    local save = vorn.misc.CXmlElement(writer, "save")
    save.Attr("game", Plain(tostring(profile.GetGameGUID()), "game"))
    save.Attr("step", Plain(tostring(profile.GetStep()), "step"))
    save.Attr("points", tostring(profile.GetPointsCount()))
    save.Attr("hints", tostring(profile.GetHintsUseCount()))
    for _, done in ipairs(levelsDone) do
        local level = vorn.misc.CXmlElement(save, "level")
        level.Attr("id", done.id)
        level.Attr("score", tostring(done.score))
        level.Attr("hints", tostring(done.hints))
        level.Flush()
    end
    save.Flush()
    return writer.SaveToFile(file)
end

-- A new game for the current player: no level finished, a new game guid
-- (the records keep one entry per game), saved.
function Profiles.NewGame()
    local profile = Manager().GetCurrentProfile()
    if not profile then return end
    profile.SetGameGUID(tesk.misc.CreateGUIDString())
    profile.SetStep("")
    profile.SetStepType(tesk.CProfile.GameStepTypeLevel)
    profile.SetLevelState(tesk.CProfile.LevelStateTypeNew)
    profile.SetPointsCount(0)
    profile.SetHintsUseCount(0)
    Manager().Save()
    WriteSave(profile, {})
    Profiles.gameOver = nil
end

-- The level to play next: the one after the current player's last finished
-- level, the first one with no player, no level finished or the last one
-- finished; nil when the quest has no levels.
function Profiles.NextLevel()
    local ids = Profiles.LevelIds()
    local profile = Manager().GetCurrentProfile()
    local last = profile and tostring(profile.GetStep()) or ""
    for i, id in ipairs(ids) do
        if id == last and ids[i + 1] then return ids[i + 1] end
    end
    return ids[1]
end

-- Whether the current player has a game to continue.
function Profiles.CanContinue()
    local profile = Manager().GetCurrentProfile()
    if not profile or tostring(profile.GetStep()) == "" then return false end
    local ids = Profiles.LevelIds()
    return tostring(profile.GetStep()) ~= ids[#ids]
end

-- A finished level: its score less the hints' cost (at least FINISHED_SCORE)
-- goes to the current player's points, the profile and its save file keep it. After the quest's
-- last level the game's points enter the records, marked there, and the
-- greeting names them. Returns the level's score.
function Profiles.LevelFinished(levelId, score, hints)
    hints = math.max(0, math.floor(tonumber(hints) or 0))
    local profile = Manager().GetCurrentProfile()
    if not profile or not IsPlainId(levelId) then
        log.LogString(levels.Warning, "profiles.lua: level " .. tostring(levelId) .. " finished without a player")
        return nil
    end
    local levelScore = math.max(FINISHED_SCORE, math.floor(tonumber(score) or 0) - HINT_COST * hints)
    if tostring(profile.GetGameGUID()) == "" then profile.SetGameGUID(tesk.misc.CreateGUIDString()) end
    local levelsDone = {}
    for _, done in ipairs(SavedLevels(profile)) do
        if done.id ~= levelId then levelsDone[#levelsDone + 1] = done end
    end
    levelsDone[#levelsDone + 1] = { id = levelId, score = levelScore, hints = hints }
    local points, used = 0, 0
    for _, done in ipairs(levelsDone) do
        points, used = points + done.score, used + done.hints
    end
    profile.SetStep(levelId)
    profile.SetStepType(tesk.CProfile.GameStepTypeLevel)
    profile.SetLevelState(tesk.CProfile.LevelStateTypeFinished)
    profile.SetPointsCount(points)
    profile.SetHintsUseCount(used)
    Manager().Save()
    WriteSave(profile, levelsDone)
    log.LogString(levels.Info, "profiles.lua: level " .. levelId .. " finished with " .. levelScore)
    local ids = Profiles.LevelIds()
    if levelId == ids[#ids] then
        local place = Records().AddRecord(profile, points)
        Records().Save()
        log.LogString(levels.Info, "profiles.lua: game record " .. points .. " at place " .. place)
        Profiles.gameOver = { points = points, place = place }
    end
    Profiles.Greet()
    return levelScore
end

-- Records -----------------------------------------------------------------

-- The rows the records table has below its title.
local RECORD_ROWS = 10

-- The table's entries from the top: { name, score } each.
function Profiles.RecordEntries()
    local entries = {}
    local it = Records().GetRecords()
    while not it.IsEnd() do
        local record = it.Get()
        entries[#entries + 1] = { name = tostring(record.Name), score = record.Score }
        it.Next()
    end
    return entries
end

-- Fills the records dialog's table from the records and marks the last
-- entry added, if any: places count from 1, as the table's rows under its
-- title do. A place no game has reached (a placeholder of the table, which
-- scores nothing) shows only its number.
local function ShowRecords(dialog)
    local entries = Profiles.RecordEntries()
    for place = 1, RECORD_ROWS do
        local entry = entries[place]
        SetLabel(dialog, "record_place_" .. place, place .. ".")
        if entry and entry.score <= 0 then entry = nil end
        SetLabel(dialog, "record_name_" .. place, entry and entry.name or "")
        SetLabel(dialog, "record_score_" .. place, entry and tostring(entry.score) or "")
    end
    local table = Widget(dialog, "records", vorn.gui.CTableWidget)
    local last = Records().GetLastRecordPos()
    if table and last >= 1 and last <= RECORD_ROWS then table.SelectRow(last) end
end

function OnRecordsDialogAction(dialog, action, sender)
    if tostring(action) == "pressed" and tostring(sender.GetId()) == "close" then dialog.EndModal(0) end
end

recordsDialog = MenuSupport.DialogTable("close", "OnRecordsDialogAction")

-- Options -----------------------------------------------------------------

-- What an options dialog shows: the current player's volumes and the shared
-- screen mode.
function Profiles.OptionsValues()
    local options = Options()
    local mode = options.GetScreenMode()
    return { sound = options.GetSoundVolume(), music = options.GetMusicVolume(),
             full_screen = options.GetFullScreenMode(), width = mode.width, height = mode.height }
end

-- An options dialog's OK: the values (any of sound, music, full_screen and
-- the window's width with its height) become
-- the current player's, are saved and take effect at once.
function Profiles.ApplyOptionsDialog(values)
    local options = Options()
    if values.sound then options.SetSoundVolume(values.sound) end
    if values.music then options.SetMusicVolume(values.music) end
    if values.width and values.height then
        local mode = options.GetScreenMode()
        mode.width, mode.height = values.width, values.height
        options.SetScreenMode(mode)
    end
    if values.full_screen ~= nil then options.SetFullScreenMode(values.full_screen) end
    options.UpdateLocalSettings()
    options.Save()
    options.ApplyOptionsChanges()
    options.ApplyMusicChanges()
end

-- An options dialog's Cancel: back to the values of the last save or choice
-- of player, the screen mode included.
function Profiles.RestoreOptions()
    Options().RestoreOptions()
end

-- Closing the game keeps the players and the options.
function Profiles.SaveAll()
    SavePlayers()
    log.LogString(levels.Info, "profiles.lua: players and options saved")
end

-- The menu ----------------------------------------------------------------

local function RunDialog(id, fill)
    local dialog = MenuSupport.LoadWindow(id, "profiles.lua")
    if not dialog then return 0 end
    fill(dialog)
    return Profiles.menu.DoModal(dialog)
end

local function PrepareNewPlayerDialog(dialog)
    local edit = Widget(dialog, "name", vorn.gui.CEditWidget)
    if edit then
        edit.SetMaxChars(MAX_NAME)
        dialog.SetChildFocused(edit)
    end
    CheckTypedName(dialog)
end

-- Runs the "New player" dialog; true when it made a player.
function Profiles.AskNewPlayer()
    return RunDialog("new_player_dialog", PrepareNewPlayerDialog) == 1
end

-- The menu's greeting, Continue, Players and Records, in the look of the
-- "wooden" template, above the menu (offsets count from the menu's). They
-- end the screen's top row of buttons (News, Feedback and the debug Editor
-- come first): 168 apart, 12 from either edge of the screen.
local MENU_BUTTONS = { { id = "continue", text = "Continue", x = 350 }, { id = "players", text = "Players", x = 518 },
                       { id = "records", text = "Records", x = 686 } }
local MENU_BUTTONS_Y = -120
local GREETING_Y, GREETING_HEIGHT = -56, 40

-- The greeting names the current player, and the points of the game just
-- ended; Continue is enabled while there is a game to continue.
function Profiles.Greet()
    local menu = Profiles.menu
    if not menu then return end
    local name = Profiles.CurrentName()
    local text = name and ("Welcome, " .. name .. "!") or "Welcome! Who is playing?"
    local over = Profiles.gameOver
    if name and over then
        text = "Well played, " .. name .. ": " .. over.points .. " points" ..
               (over.place > 0 and (", place " .. over.place .. " in the records!") or "!")
    end
    SetLabel(menu, "greeting", text)
    local continue = Widget(menu, "continue", vorn.gui.CButtonWidget)
    if continue then continue.DisableButton(not Profiles.CanContinue()) end
end

-- Play starts a new game from the first level, Continue the level after the
-- last one finished; without a player the "New player" dialog comes first,
-- and a new game over a player's finished levels asks first.
local function StartPlaying(newGame)
    if not Manager().GetCurrentProfile() and not Profiles.AskNewPlayer() then return end
    local profile = Manager().GetCurrentProfile()
    if newGame and profile and tostring(profile.GetStep()) ~= "" then
        local question = "Start a new game? The progress so far (" .. profile.GetPointsCount() .. " points) is lost."
        if not MenuSupport.Confirm(Profiles.menu, question) then return end
    end
    if newGame then Profiles.NewGame() end
    levelDemo.Request()
end

-- The menu's actions of these buttons and of Play; true when the id was one of them.
function Profiles.OnMenuAction(menu, id)
    if id == "play" then
        StartPlaying(true)
    elseif id == "continue" then
        StartPlaying(false)
    elseif id == "players" then
        if RunDialog("players_dialog", ShowCurrentPlayer) == 1 then Profiles.AskNewPlayer() end
    elseif id == "records" then
        RunDialog("records_dialog", ShowRecords)
    else
        return false
    end
    return true
end

-- Puts the greeting and the buttons on the menu; their dialogs run over it.
function Profiles.OpenOn(menu)
    Profiles.menu = menu
    local G = vorn.gui
    local font = app.GetResourceManager().GetFont("white_font_16")
    local greeting = G.CLabelWidget(font, "", "greeting", 0, 0)
    greeting.SetOffset(0, GREETING_Y)
    greeting.SetSize(menu.GetSize().X, GREETING_HEIGHT)
    greeting.SetJustifications(G.JustifyCenterH, G.JustifyCenterV)
    -- A long name's "Well played" line goes on over two lines.
    greeting.SetWordBreak(true)
    menu.AddWidget(greeting)
    for _, spec in ipairs(MENU_BUTTONS) do
        menu.AddWidget(MenuSupport.NewMenuButton(font, spec.id, spec.text, spec.x, MENU_BUTTONS_Y))
    end
    Profiles.Greet()
end
