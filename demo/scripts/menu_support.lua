-- What the menu's scripts share: loading a window of the group "GUI", and a
-- button made in the look of the "wooden" template.
local log = vorn.lua.GetLog()
local levels = vorn.core.CLogClient
local app = vorn.core.g_Application

MenuSupport = {}

-- A window of the group "GUI" loaded with the group "GUITemplates" and laid
-- out, or nil (with the reason logged for the script that asked) when the
-- group has no such window.
function MenuSupport.LoadWindow(id, script)
    local settings = app.GetSettings()
    local windows = settings.GetChildRef("GUI", false)
    local element = windows and windows.GetChildByAttributeRef("window", "id", id, false)
    if not element then
        log.LogString(levels.Error, script .. ": no window \"" .. id .. "\" in the group \"GUI\"")
        return nil
    end
    -- Without templates the widgets load without their style.
    local templates = settings.GetChildRef("GUITemplates", false) or vorn.core.CSettingsGroup("GUITemplates")
    local window = vorn.gui.CWindow()
    window.Load(element, templates)
    window.UpdateLayout()
    return window
end

local BUTTON_TEXT_COLORS = { { 255, 236, 190 }, { 255, 255, 236 }, { 240, 206, 140 }, { 170, 160, 146 } }

-- A button with its label in the font, at (x, y) from its parent.
function MenuSupport.NewMenuButton(font, id, text, x, y)
    local G, g = vorn.gui, vorn.graphics
    local label = G.CLabelWidget(font, text, id .. "_label", 0, 0)
    label.SetSize(160, 48)
    label.SetJustifications(G.JustifyCenterH, G.JustifyCenterV)
    local button = G.CButtonWidget(g.CImage("gui_button"), label, id, 0, 0)
    for state, rgb in ipairs(BUTTON_TEXT_COLORS) do
        button.SetLabelColor(state - 1, g.Color(rgb[1], rgb[2], rgb[3]))
    end
    button.SetOffset(x, y)
    return button
end

local HOOKS = { "OnChar", "OnKeyDown", "OnKeyUp", "OnMouseMove", "OnMouseDown", "OnMouseUp", "OnDoubleClick",
                "OnMouseWheel" }

-- A window's overload table takes over every hook: the ones the table does
-- not give hand the event to the window's own handling, and its actions go
-- to the function named (the window's "on_action_script" is not called
-- once it has a table).
function MenuSupport.OverloadTable(hooks, onAction)
    for _, name in ipairs(HOOKS) do
        if not hooks[name] then
            local super = "Super" .. name
            hooks[name] = function(window, ...) return window[super](...) end
        end
    end
    hooks.OnChildAction = hooks.OnChildAction or function(window, action, sender)
        if sender then _G[onAction](window, action, sender) end
    end
    hooks.DoUpdate = hooks.DoUpdate or function() end
    hooks.DoDraw = hooks.DoDraw or function() end
    return hooks
end

MenuSupport.KEY_ESCAPE = 27

-- The overload table of a dialog whose actions go to the function named and
-- which Escape ends as a press of its button of that id (its Cancel or Close)
-- ends it.
function MenuSupport.DialogTable(cancelId, onAction)
    return MenuSupport.OverloadTable({
        OnKeyDown = function(window, key, modifiers, keyData, broadcast)
            if key ~= MenuSupport.KEY_ESCAPE then return window.SuperOnKeyDown(key, modifiers, keyData, broadcast) end
            local button = window.GetWidget(cancelId, true).get()
            if button then
                __cast(button, vorn.gui.CButtonWidget).OnButtonPressed()
            else
                log.LogString(levels.Warning, "menu_support.lua: the window \"" .. tostring(window.GetId()) ..
                                              "\" has no button \"" .. cancelId .. "\" for Escape")
            end
            return true
        end,
    }, onAction)
end

-- The question of "confirm_dialog" over the window, in the middle of the
-- screen; true when it was answered Yes.
function MenuSupport.Confirm(parent, question)
    local dialog = MenuSupport.LoadWindow("confirm_dialog", "menu_support.lua")
    if not dialog then return false end
    local text = dialog.GetWidget("confirm_text", true).get()
    if text then __cast(text, vorn.gui.CLabelWidget).SetText(question) end
    -- A child window's position counts from its parent's.
    local at, size = parent.GetAbsPos(true), dialog.GetSize()
    dialog.SetOffset(math.floor((1024 - size.X) / 2 - at.X), math.floor((768 - size.Y) / 2 - at.Y))
    local answer = parent.DoModal(dialog) == 1
    log.LogString(levels.Info, "menu_support.lua: asked \"" .. question .. "\": " .. (answer and "yes" or "no"))
    return answer
end

function OnConfirmDialogAction(dialog, action, sender)
    if tostring(action) ~= "pressed" then return end
    local id = tostring(sender.GetId())
    if id == "confirm_yes" then
        dialog.EndModal(1)
    elseif id == "confirm_no" then
        dialog.EndModal(0)
    end
end

confirmDialog = MenuSupport.OverloadTable({
    OnKeyDown = function(window, key, modifiers, keyData, broadcast)
        if key == MenuSupport.KEY_ESCAPE then
            window.EndModal(0)
            return true
        end
        return window.SuperOnKeyDown(key, modifiers, keyData, broadcast)
    end,
}, "OnConfirmDialogAction")
