-- Players, their options and the records table of the demo. main.lua loads
-- this file and opens the player bar over the menu; the other dialogs call
-- the functions of the table "Profiles".
local log = vorn.lua.GetLog()
local levels = vorn.core.CLogClient
local app = vorn.core.g_Application

Profiles = {}

local function Manager() return tesk.g_ProfileManager.Instance() end
local function Options() return tesk.g_GameOptions.Instance() end
local function Records() return tesk.g_RecordTable.Instance() end

local function SetLabel(window, id, text)
    local widget = window.GetWidget(id, true).get()
    local label = widget and __cast(widget, vorn.gui.CLabelWidget)
    if label then label.SetText(text) end
end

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

-- "Player N" with the smallest N no player has, made the current player.
function Profiles.NewPlayer()
    local manager = Manager()
    local n = 1
    while manager.GetProfile("Player " .. n) do n = n + 1 end
    local profile = manager.CreateProfile("Player " .. n, true)
    SavePlayers()
    log.LogString(levels.Info, "profiles.lua: new player Player " .. n)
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
    SavePlayers()
end

-- Deletes the current player; the first one left becomes current.
function Profiles.DeletePlayer()
    local manager = Manager()
    local current = manager.GetCurrentProfile()
    if not current then return end
    manager.DeleteProfile(current.GetName())
    if manager.EnumProfiles() > 0 then manager.SetCurrentProfile(0) end
    SavePlayers()
end

local function ShowCurrentPlayer(dialog)
    local name = Profiles.CurrentName()
    SetLabel(dialog, "current", name and ("Playing: " .. name) or "No player yet")
end

local PLAYER_ACTIONS = { new = Profiles.NewPlayer, next = Profiles.NextPlayer, delete = Profiles.DeletePlayer }

function OnPlayersDialogAction(dialog, action, sender)
    if tostring(action) ~= "pressed" then return end
    local id = tostring(sender.GetId())
    if id == "close" then
        dialog.EndModal(0)
    elseif PLAYER_ACTIONS[id] then
        PLAYER_ACTIONS[id]()
        ShowCurrentPlayer(dialog)
    end
end

-- Records -----------------------------------------------------------------

-- The table's entries from the top, as "N.  name  score" lines.
function Profiles.RecordLines()
    local lines = {}
    local it = Records().GetRecords()
    while not it.IsEnd() do
        local record = it.Get()
        lines[#lines + 1] = #lines + 1 .. ".  " .. tostring(record.Name) .. "  " .. record.Score
        it.Next()
    end
    return lines
end

-- A finished level's score for the current player (a new player when there
-- is none), each run of levels counted as one game; the table is saved.
-- Returns the entry's place, or -1 when the score did not enter the table.
function Profiles.AddLevelRecord(score)
    local profile = Manager().GetCurrentProfile() or Profiles.NewPlayer()
    if profile.GetGameGUID().c_str() == "" then
        profile.SetGameGUID(tesk.misc.CreateGUIDString())
        Manager().Save()
    end
    local place = Records().AddRecord(profile, score)
    Records().Save()
    log.LogString(levels.Info, "profiles.lua: level record " .. score .. " at place " .. place)
    return place
end

function OnRecordsDialogAction(dialog, action, sender)
    if tostring(action) == "pressed" and tostring(sender.GetId()) == "close" then dialog.EndModal(0) end
end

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

-- The menu ----------------------------------------------------------------

local function RunDialog(id, fill)
    local dialog = MenuSupport.LoadWindow(id, "profiles.lua")
    if not dialog then return end
    fill(dialog)
    Profiles.menu.DoModal(dialog)
end

-- The menu's Players and Records buttons, in the look of the "wooden"
-- template, at the top right of the screen (offsets count from the menu's).
local MENU_BUTTONS = { { id = "players", text = "Players", x = 530 }, { id = "records", text = "Records", x = 698 } }
local MENU_BUTTONS_Y = -120

-- The menu's actions of these buttons; true when the id was one of them.
function Profiles.OnMenuAction(menu, id)
    if id == "players" then
        RunDialog("players_dialog", ShowCurrentPlayer)
    elseif id == "records" then
        RunDialog("records_dialog", function(dialog)
            for place, line in ipairs(Profiles.RecordLines()) do SetLabel(dialog, "record_" .. place, line) end
        end)
    else
        return false
    end
    return true
end

-- Puts the buttons on the menu; their dialogs run over it.
function Profiles.OpenOn(menu)
    Profiles.menu = menu
    local font = app.GetResourceManager().GetFont("white_font_16")
    for _, spec in ipairs(MENU_BUTTONS) do
        menu.AddWidget(MenuSupport.NewMenuButton(font, spec.id, spec.text, spec.x, MENU_BUTTONS_Y))
    end
end
