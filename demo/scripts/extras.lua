-- The menu's extras, put on it by main.lua's Run through Extras.OpenOn:
-- the main state binds the game's shortcuts into itself and the menu's
-- buttons grow from their centres once; the tool bar ("menu_tools" of
-- properties/gui.xml) with Options and Mute (which reads Unmute while the
-- sound is off); and the Extras button, which
-- opens "extras_room": a dark room lit by the flashlight that follows the
-- mouse, ended by a click on the star hidden in it (or by Escape). The room
-- is made once and run again at each visit.
local log = vorn.lua.GetLog()
local levels = vorn.core.CLogClient
local app = vorn.core.g_Application
local G, g, m = vorn.gui, vorn.graphics, vorn.misc

local KEY_ESCAPE = 27
local GROW_TIME = 400
local GROWING_BUTTONS = { "play", "options", "quit" }
local WHITE = g.Color(255, 255, 255, 255)
-- The overlay is painted at a quarter of the screen's size, and so is the light.
local OVERLAY_SCALE = 4

Extras = {
    -- The star's place in the room, in screen coordinates.
    star = { x = 836, y = 584, size = 32 },
    grown = false,
}

-- A picture of the resources; a missing one is reported once and left out.
local missing = {}
local function Texture(id)
    local texture = app.GetResourceManager().GetTexture(id)
    if not texture and not missing[id] then
        missing[id] = true
        log.LogString(levels.Error, "extras.lua: no picture \"" .. id .. "\"")
    end
    return texture
end

-- The column's buttons grow from a point, the first time the menu opens only.
local function GrowButtons(menu)
    if Extras.grown then return end
    Extras.grown = true
    for _, id in ipairs(GROWING_BUTTONS) do
        local button = menu.GetWidget(id, true).get()
        if button then
            local offset, size = button.GetOffset(), button.GetSize()
            local centre = m.FloatVector(offset.X + size.X / 2, offset.Y + size.Y / 2)
            tesk.AddEffectToWidget(button, GROW_TIME, centre, m.FloatVector(0, 0), m.FloatVector(1, 1))
        end
    end
end

-- The tool bar's Mute reads "Unmute" while the sound is off.
local function ShowMuteState(menu)
    local button = menu.GetWidget("tool_mute", true).get()
    if button then __cast(button, G.CButtonWidget).SetText(IsMuted() and "Unmute" or "Mute") end
end

-- The tool bar comes loaded in its holder window and moves onto the menu.
local function PutToolbarOn(menu)
    local holder = MenuSupport.LoadWindow("menu_tools", "extras.lua")
    if not holder then return end
    local toolbar = holder.GetWidget("menu_toolbar", false)
    if not toolbar.get() then
        log.LogString(levels.Error, "extras.lua: the window \"menu_tools\" has no tool bar \"menu_toolbar\"")
        return
    end
    -- Let go by the holder at once (a removed widget is only marked to go).
    holder.RemoveAllWidgets()
    menu.AddWidget(toolbar)
    Extras.toolbar = toolbar
    ShowMuteState(menu)
end

-- The room ---------------------------------------------------------------

local function RoomWindow(menu)
    if not Extras.room then
        Extras.room = MenuSupport.LoadWindow("extras_room", "extras.lua")
        if not Extras.room then return nil end
        Extras.room.SetSize(1024, 768)
    end
    -- A child window's position counts from its parent's: the room covers the screen.
    local at = menu.GetOffset()
    Extras.room.SetOffset(-at.X, -at.Y)
    return Extras.room
end

local function OpenRoom(menu)
    local room = RoomWindow(menu)
    if not room then return end
    local centre = room.GetSize()
    Extras.light = { x = centre.X / 2, y = centre.Y / 2 }
    log.LogString(levels.Info, "extras.lua: room opened")
    Extras.running = true
    local result = menu.DoModal(room)
    Extras.running = false
    log.LogString(levels.Info, "extras.lua: room ended with " .. result)
end

local function OnStar(point)
    local star = Extras.star
    return point.X >= star.x and point.X < star.x + star.size and point.Y >= star.y and point.Y < star.y + star.size
end

local function DrawRoom(renderer)
    local study = Texture("quest_study")
    if study then
        renderer.RenderTexture(study.GetTexture(0), m.FloatRect(0, 0, 1024, 768), m.IntRect(0, 0, 0, 0), WHITE)
    end
    local star = Texture("extras_star")
    if star then
        local s = Extras.star
        renderer.RenderTexture(star.GetTexture(0), m.FloatRect(s.x, s.y, s.size, s.size), m.IntRect(0, 0, 0, 0),
                               WHITE)
    end
    local dark, light = Texture("extras_dark"), Texture("extras_light")
    if not dark or not light then return end
    local at = Extras.light or { x = 0, y = 0 }
    renderer.PushState()
    renderer.ApplyMatrix(m.MatrixScale(OVERLAY_SCALE, OVERLAY_SCALE))
    tesk.misc.RenderFlashlightEffect(renderer, dark, light, at.x / OVERLAY_SCALE, at.y / OVERLAY_SCALE)
    renderer.PopState()
end

-- The overload table of "extras_room": the flashlight follows the mouse, a
-- press on the star ends the room with 1, Escape with 0.
extrasRoom = {
    OnChildAction = function(window, action, sender) end,
    OnChar = function(window, char, modifiers, keyData, broadcast)
        return window.SuperOnChar(char, modifiers, keyData, broadcast)
    end,
    OnKeyDown = function(window, key, modifiers, keyData, broadcast)
        if key == KEY_ESCAPE and Extras.running then
            Extras.running = false
            window.EndModal(0)
            return true
        end
        return window.SuperOnKeyDown(key, modifiers, keyData, broadcast)
    end,
    OnKeyUp = function(window, key, modifiers, keyData, broadcast)
        return window.SuperOnKeyUp(key, modifiers, keyData, broadcast)
    end,
    OnMouseMove = function(window, point, modifiers, broadcast)
        Extras.light = { x = point.X, y = point.Y }
        return true
    end,
    OnMouseDown = function(window, point, button, modifiers, broadcast)
        Extras.light = { x = point.X, y = point.Y }
        -- A press may reach the room more than once (also as a broadcast): it ends it once.
        if Extras.running and OnStar(point) then
            Extras.running = false
            log.LogString(levels.Info, "extras.lua: star found")
            window.EndModal(1)
        end
        return true
    end,
    OnMouseUp = function(window, point, button, modifiers, broadcast) return true end,
    OnDoubleClick = function(window, point, modifiers, broadcast) return true end,
    OnMouseWheel = function(window, point, delta, modifiers, broadcast) return true end,
    DoUpdate = function(window) end,
    DoDraw = function(window, renderer) DrawRoom(renderer) end,
}

-- The menu ---------------------------------------------------------------

local EXTRAS_BUTTON = { id = "extras", text = "Extras", x = 0, y = 352 }

-- The menu's actions of the extras; true when the id was one of them.
function Extras.OnMenuAction(menu, id)
    if id == "extras" then
        OpenRoom(menu)
    elseif id == "tool_options" then
        OpenOptions(menu)
    elseif id == "tool_mute" then
        ToggleMute()
        ShowMuteState(menu)
    else
        return false
    end
    return true
end

-- Binds the main state, grows the menu's buttons, and puts the tool bar and
-- the Extras button on the menu.
function Extras.OpenOn(menu)
    __HOBEBindGame(vorn.lua.CLua.GetLua("main"))
    GrowButtons(menu)
    PutToolbarOn(menu)
    local font = app.GetResourceManager().GetFont("white_font_16")
    menu.AddWidget(MenuSupport.NewMenuButton(font, EXTRAS_BUTTON.id, EXTRAS_BUTTON.text, EXTRAS_BUTTON.x,
                                             EXTRAS_BUTTON.y))
end

-- Wrapped once: run again (its file changed), it finds its own hook in place.
if menu.OnChildAction ~= extrasActionHook then
    local menuChildAction = menu.OnChildAction
    extrasActionHook = function(window, action, sender)
        if tostring(action) == "pressed" and Extras.OnMenuAction(window, tostring(sender.GetId())) then return end
        return menuChildAction(window, action, sender)
    end
    menu.OnChildAction = extrasActionHook
end
