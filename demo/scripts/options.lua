-- The options dialog ("options_dialog" of properties/gui.xml), opened by the
-- menu's Options button and the tool bar's, on three tabs. Sound: the sliders
-- set the loudness of the groups "music" and "sound" while they move, and a
-- click on a line of the sound test plays that sound. Screen: the check box
-- and the combo box switch the screen mode at once; the combo box offers the
-- window sizes that fit the desktop. Game: the difficulty of
-- the game options and the player's notes. OK keeps what was set, Cancel puts
-- the loudness and the screen mode back. The tool bar's Mute silences both
-- groups until it is pressed again.
local log = vorn.lua.GetLog()
local levels = vorn.core.CLogClient
local app = vorn.core.g_Application
local G = vorn.gui

-- Keeps a sound type's own setting (balance, volume, priority, repeat, speed).
local KEEP = -2

local SOUND_TYPES = { "music", "click", "window_open", "window_close", "chime_low", "chime_bell", "chime_rise",
                      "chime_fall", "chime_high" }
local WINDOW_SIZES = { { 1024, 768 }, { 800, 600 }, { 1280, 960 }, { 1600, 1200 } }
-- The game options' levels by the radio buttons' order.
local DIFFICULTIES = { [0] = "normal", [1] = "hard" }

-- What the dialog shows and changes: filled from the game options each time
-- it opens; the notes are kept here for the session.
options = {
    musicVolume = 80,
    soundVolume = 100,
    fullScreen = false,
    windowSize = 1,
    difficulty = 0,
    notes = "",
}

-- The window sizes the dialog offers: those a window can have on this
-- desktop, and the one in use whatever it is (indexes into WINDOW_SIZES).
local function OfferedSizes()
    local offered = {}
    for i, size in ipairs(WINDOW_SIZES) do
        if i == options.windowSize or app.WindowFitsDesktop(size[1], size[2]) then table.insert(offered, i) end
    end
    return offered
end

-- While Mute holds both groups silent: the loudness they get back.
local muted = nil

-- While the dialog runs: its window, the values it opened with and the
-- window sizes its lines offer.
local dialog = nil

local function Control(window, id, class)
    local widget = window.GetWidget(id, true).get()
    return widget and __cast(widget, class)
end

local function Audio()
    return app.GetAudioManager()
end

local function ApplyScreenMode()
    local size = WINDOW_SIZES[options.windowSize] or WINDOW_SIZES[1]
    if not app.ChangeScreenMode(options.fullScreen, true, size[1], size[2]) then
        log.LogString(levels.Warning, "options.lua: the screen mode " .. size[1] .. " x " .. size[2] ..
                                      (options.fullScreen and " (full screen)" or "") .. " was refused")
    end
end

local function ApplyVolumes()
    local audio = Audio()
    if not audio then return end
    if muted then
        muted.music, muted.sound = options.musicVolume, options.soundVolume
        audio.SetGroupVolume("music", 0)
        audio.SetGroupVolume("sound", 0)
        return
    end
    audio.SetGroupVolume("music", options.musicVolume)
    audio.SetGroupVolume("sound", options.soundVolume)
end

local function Snapshot()
    local copy = {}
    for key, value in pairs(options) do copy[key] = value end
    return copy
end

-- The current player's volumes and the screen mode of the game options.
local function TakeGameOptions()
    if not Profiles then return end
    local values = Profiles.OptionsValues()
    options.musicVolume = math.floor(values.music + 0.5)
    options.soundVolume = math.floor(values.sound + 0.5)
    options.fullScreen = values.full_screen
    for i, size in ipairs(WINDOW_SIZES) do
        if size[1] == values.width and size[2] == values.height then options.windowSize = i end
    end
    options.difficulty = tesk.g_GameOptions.Instance().GetDificultyLevel()
end

-- The tool bar's Mute: both groups silent, or back at the options' loudness.
function ToggleMute()
    local audio = Audio()
    if not audio then return end
    if muted then
        audio.SetGroupVolume("music", muted.music)
        audio.SetGroupVolume("sound", muted.sound)
        muted = nil
    else
        muted = { music = audio.GetGroupVolume("music"), sound = audio.GetGroupVolume("sound") }
        audio.SetGroupVolume("music", 0)
        audio.SetGroupVolume("sound", 0)
    end
    log.LogString(levels.Info, "options.lua: sound " .. (muted and "muted" or "on"))
end

function IsMuted()
    return muted ~= nil
end

-- OK: the values set in the dialog become the game options, saved and heard
-- at once. Cancel: the game options as they were, the loudness and the
-- screen mode included.
function OnOptionsAccepted(values)
    if values.difficulty and DIFFICULTIES[values.difficulty] then
        tesk.g_GameOptions.Instance().SetDificultyLevel(values.difficulty)
    end
    if Profiles then
        local size = WINDOW_SIZES[values.windowSize] or WINDOW_SIZES[1]
        Profiles.ApplyOptionsDialog({ sound = values.soundVolume, music = values.musicVolume,
                                      full_screen = values.fullScreen, width = size[1], height = size[2] })
    end
    -- Applying the options makes the groups heard again; Mute outlasts the dialog.
    if muted then ApplyVolumes() end
    log.LogString(levels.Info, "options.lua: options accepted")
end

function OnOptionsCancelled(values)
    for key, value in pairs(values) do options[key] = value end
    ApplyVolumes()
    if Profiles then Profiles.RestoreOptions() else ApplyScreenMode() end
    if muted then ApplyVolumes() end
    log.LogString(levels.Info, "options.lua: options cancelled")
end

local function ShowOptions(window)
    local music = Control(window, "music_volume", G.CSliderWidget)
    if music then music.SetValue(options.musicVolume / 100, false) end
    local sound = Control(window, "sound_volume", G.CSliderWidget)
    if sound then sound.SetValue(options.soundVolume / 100, false) end
    local fullScreen = Control(window, "full_screen", G.CCheckboxWidget)
    if fullScreen then fullScreen.Check(options.fullScreen, false) end
    local size = Control(window, "window_size", G.CComboBoxWidget)
    if size then
        dialog.sizes = OfferedSizes()
        size.ClearLines()
        for line, i in ipairs(dialog.sizes) do
            size.AddLine(WINDOW_SIZES[i][1] .. " x " .. WINDOW_SIZES[i][2])
            if i == options.windowSize then size.SelectLine(line - 1, false) end
        end
    end
    local difficulty = Control(window, "difficulty", G.CRadioButtonGroupWidget)
    if difficulty then difficulty.Check(options.difficulty) end
    local notes = Control(window, "notes", G.CEditWidget)
    if notes then notes.SetText(options.notes) end
    local list = Control(window, "sound_test", G.CListWidget)
    if list then
        list.ClearLines()
        for _, name in ipairs(SOUND_TYPES) do list.AddLine(name) end
    end
end

-- Runs the dialog modally over the menu.
function OpenOptions(menu)
    local window = MenuSupport.LoadWindow("options_dialog", "options.lua")
    if not window then return end
    TakeGameOptions()
    dialog = { window = window, opened = Snapshot() }
    ShowOptions(window)
    local result = menu.DoModal(window)
    local opened = dialog.opened
    dialog = nil
    if result == 1 then
        OnOptionsAccepted(Snapshot())
    else
        OnOptionsCancelled(opened)
    end
end

local ACTIONS = {
    music_volume = function(sender)
        options.musicVolume = math.floor(__cast(sender, G.CSliderWidget).GetValue() * 100 + 0.5)
        ApplyVolumes()
    end,
    sound_volume = function(sender)
        options.soundVolume = math.floor(__cast(sender, G.CSliderWidget).GetValue() * 100 + 0.5)
        ApplyVolumes()
    end,
    full_screen = function(sender, action)
        if action ~= "check_changed" then return end
        options.fullScreen = __cast(sender, G.CCheckboxWidget).IsChecked()
        ApplyScreenMode()
    end,
    window_size = function(sender, action)
        if action ~= "line_selected" then return end
        local line = __cast(sender, G.CComboBoxWidget).GetSelectedLine()
        local chosen = dialog and dialog.sizes and dialog.sizes[line + 1]
        if not chosen or chosen == options.windowSize then return end
        options.windowSize = chosen
        ApplyScreenMode()
    end,
    difficulty = function(sender, action)
        if action ~= "change_checked" then return end
        options.difficulty = __cast(sender, G.CRadioButtonGroupWidget).GetChecked()
        log.LogString(levels.Info, "options.lua: difficulty " .. tostring(DIFFICULTIES[options.difficulty]))
    end,
    notes = function(sender, action)
        if action ~= "text_changed" then return end
        options.notes = tostring(__cast(sender, G.CEditWidget).GetText())
    end,
    options_tabs = function(sender, action)
        if action ~= "panel_selected" then return end
        log.LogString(levels.Info, "options.lua: tab " .. __cast(sender, G.CTabWidget).GetSelectedPanel())
    end,
    sound_test = function(sender, action)
        if action ~= "line_selected" then return end
        local list = __cast(sender, G.CListWidget)
        local line = list.GetSelectedLine()
        local audio = Audio()
        if line >= 0 and audio then audio.Play(tostring(list.GetLine(line)), KEEP, KEEP, KEEP, KEEP, KEEP) end
    end,
    options_ok = function(sender, action)
        if action == "pressed" and dialog then dialog.window.EndModal(1) end
    end,
    options_cancel = function(sender, action)
        if action == "pressed" and dialog then dialog.window.EndModal(0) end
    end,
}

function OnOptionsDialogAction(window, action, sender)
    local handler = ACTIONS[tostring(sender.GetId())]
    if handler then handler(sender, tostring(action)) end
end

optionsDialog = MenuSupport.DialogTable("options_cancel", "OnOptionsDialogAction")
