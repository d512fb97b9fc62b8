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
