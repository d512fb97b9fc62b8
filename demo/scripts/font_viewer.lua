-- The font viewer ("font_viewer" of properties/gui.xml), opened over the menu
-- by F2 and closed by Escape. Loaded at the end of main.lua: it takes over the
-- menu's key hook and hands every other key on to it.
local log = vorn.lua.GetLog()
local levels = vorn.core.CLogClient
local app = vorn.core.g_Application

local KEY_F2 = 113

local function LoadFontViewer()
    local settings = app.GetSettings()
    local windows = settings.GetChildRef("GUI", false)
    local element = windows and windows.GetChildByAttributeRef("window", "id", "font_viewer", false)
    if not element then
        log.LogString(levels.Error, "font_viewer.lua: no window \"font_viewer\" in the group \"GUI\"")
        return nil
    end
    local templates = settings.GetChildRef("GUITemplates", false) or vorn.core.CSettingsGroup("GUITemplates")
    local viewer = tesk.CFontViewerWindow()
    viewer.Load(element, templates)
    return tesk.CFontViewerWindowPtrT(viewer)
end

function OpenFontViewer(menu)
    local viewer = LoadFontViewer()
    if not viewer then return end
    log.LogString(levels.Info, "font_viewer.lua: font viewer opened")
    menu.DoModal(viewer)
    log.LogString(levels.Info, "font_viewer.lua: font viewer closed")
end

-- Wrapped once: run again (its file changed), it finds its own hook in place.
if menu.OnKeyDown ~= fontViewerKeyHook then
    local menuKeyDown = menu.OnKeyDown
    fontViewerKeyHook = function(window, key, modifiers, keyData, broadcast)
        if key == KEY_F2 then
            OpenFontViewer(window)
            return true
        end
        return menuKeyDown(window, key, modifiers, keyData, broadcast)
    end
    menu.OnKeyDown = fontViewerKeyHook
end
