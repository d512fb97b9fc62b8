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

-- Writes the id of every clip of the clip library to the log, walking its groups.
local function LogClipIds(group)
    local child = group.GetFirstChildRef()
    while child do
        if child.GetId().c_str() == "Clip" then
            log.LogString(levels.Info, FormatString(_T("clip library: %s"), child.GetValue(_T("id"))))
        end
        LogClipIds(child)
        child = child.GetNextSiblingRef()
    end
end

-- The window closes whenever it is asked to.
quest = {
    OnClose = function() return true end
}

-- Quest panel -----------------------------------------------------------------
-- Level "L1" of "properties/quest.xml" in a panel at the top left of the
-- screen: its main scene drawn as the game draws it (backdrop, objects, the
-- lantern clip and the desk area's outline), and its door swinging open and
-- shut every two seconds with a half-second fade. The door and the scene's
-- clips are driven by threads of the scripts' own scheduler, which the engine
-- runs through "ManageThreads" each frame on the thread manager's timer.
local PANEL_X, PANEL_Y, PANEL_SCALE = 16, 16, 0.4
local DOOR_EVERY, DOOR_FADE = 2000, 500

-- The quest, its level, the scene shown, the door group and the threads.
questPanel = { threads = {} }

local function ThreadManager()
    return hobe.g_LuaThreadManager.Instance()
end

-- Runs fn as a thread from the next frame on.
local function StartThread(fn)
    table.insert(questPanel.threads, { thread = coroutine.create(fn), wake = 0 })
end

-- Suspends the running thread for that many milliseconds of the manager's time.
local function Wait(ms)
    coroutine.yield(ThreadManager().GetElapsedTime() + ms)
end

-- Called by the engine once per frame: resumes every thread whose time has
-- come. A thread that ends leaves; one that fails is logged and leaves.
function ManageThreads()
    local now = ThreadManager().GetElapsedTime()
    local threads = questPanel.threads
    local i = 1
    while i <= #threads do
        local entry = threads[i]
        local keep = true
        if now >= entry.wake then
            local ok, wake = coroutine.resume(entry.thread)
            if not ok then
                log.LogString(levels.Error, "main.lua: quest thread failed: " .. tostring(wake))
            end
            keep = ok and coroutine.status(entry.thread) ~= "dead"
            entry.wake = wake or now
        end
        if keep then i = i + 1 else table.remove(threads, i) end
    end
end

-- The first scene of the level flagged as its main scene, or nil.
local function MainScene(level)
    local scenes = level.GetScenes()
    while not scenes.IsEnd() do
        local scene = scenes.Get()
        if scene.ReadFlag(hobe.CScene.FlagMainScene) then return scene end
        scenes.Next()
    end
    return nil
end

-- Shows the other state of the door, fading between them on the timer.
local function SwingDoor(door, timer)
    while true do
        Wait(DOOR_EVERY)
        local next = door.IsCurrent("closed") and "open" or "closed"
        door.SetCurrent(next, false, DOOR_FADE, timer)
    end
end

-- Loads the quest and starts the panel's threads; a missing level, scene or
-- door is logged and leaves that part out.
local function StartQuestPanel()
    local quest = hobe.CQuest()
    quest.Load()
    questPanel.quest = quest
    local level = quest.GetLevelById("L1")
    local scene = level and MainScene(level)
    if not scene then
        log.LogString(levels.Error, "main.lua: properties/quest.xml has no main scene of level L1")
        return
    end
    questPanel.level, questPanel.scene = level, scene
    local timer = vorn.core.g_Application.GetTimeManager().GetTimer("main")
    local manager = ThreadManager()
    manager.SetLua(vorn.lua.CLua.GetLua("main"))
    manager.SetTimer(timer)
    StartThread(function()
        while true do
            scene.Update()
            Wait(0)
        end
    end)
    local object = scene.IsContentObject("door")
    if object and object.GetType() == hobe.CBaseSceneObject.GroupType then
        questPanel.door = __cast(object, "hobe.CSceneGroup")
        StartThread(function() SwingDoor(questPanel.door, timer) end)
    else
        log.LogString(levels.Error, "main.lua: the scene of level L1 has no door group")
    end
end

-- The scene scaled into the panel in a thin frame, in screen coordinates.
local function DrawQuestPanel(renderer)
    local scene = questPanel.scene
    if not scene then return end
    local m = vorn.misc
    local size = scene.GetSize()
    local width, height = size.X * PANEL_SCALE, size.Y * PANEL_SCALE
    renderer.PushState()
    renderer.ApplyMatrix(m.MatrixInvert(renderer.GetMatrix()))
    renderer.ApplyMatrix(m.MatrixTranslation(PANEL_X, PANEL_Y))
    local frame = vorn.graphics.Color(40, 24, 12, 255)
    local corners = { { -1, -1 }, { width + 1, -1 }, { width + 1, height + 1 }, { -1, height + 1 } }
    for i, a in ipairs(corners) do
        local b = corners[i % 4 + 1]
        renderer.RenderLine(m.FloatVector(a[1], a[2]), m.FloatVector(b[1], b[2]), frame)
    end
    renderer.ApplyMatrix(m.MatrixScale(PANEL_SCALE, PANEL_SCALE))
    scene.DrawGame(renderer)
    renderer.PopState()
end

-- What the menu draws behind its widgets: the landscape, the framed picture
-- and the demo scene of the constants (the strip turned inside the frame, a
-- title and a paragraph), then a glowing ring that follows a path across the
-- sky, a burst of sparks where it is every few seconds, an animated sprite, a
-- second title line over a glowing clip, and a line of text drifting along
-- the bottom edge.
local g, m = vorn.graphics, vorn.misc
local anim = m.anim
local app = vorn.core.g_Application

-- Emits along the way the emitter moved since the last frame, so the ring
-- leaves no gaps at speed.
local FOLLOW_MOTION = 0x2000
local BURST_EVERY = 3000
local SUBTITLE = "Funken über dem Fjord"

local scene = nil
-- Set when a particle description is missing: reported once, then nothing is drawn.
local broken = false

-- A system made from the particle description of that id, or nil.
local function NewParticles(id)
    local particles = app.GetSettings().GetChild("Particles", false)
    local description = particles and particles.GetChildByAttribute("particle", "id", id, false)
    if not description then
        log.LogString(levels.Error, "main.lua: no particle description " .. id)
        return nil
    end
    local system = g.CParticleSystem()
    system.Load(description)
    return system
end

-- A text object animated by its own keys: it drifts along the bottom edge
-- and back, fading in towards the middle. Nil without its font.
local function NewBanner()
    local banner = anim.CTextObject()
    if not banner.SetFont(_T("white_font_16")) then return nil end
    -- Word breaks fit the text to the bound's width: the line gets room first.
    banner.SetBoundRect(m.FloatRect(0, 0, 320, 24), false)
    banner.SetText(_T("$2"))
    -- The contour the bound is drawn onto, centred on the position: 1:1.
    local contour = m.Poly4()
    for i, corner in ipairs({ { -160, -12 }, { 160, -12 }, { 160, 12 }, { -160, 12 } }) do
        local point = contour.Point(i - 1)
        point.X, point.Y = corner[1], corner[2]
    end
    local state = anim.CClipObjectState()
    state.Poly = contour
    for _, key in ipairs({ { 0, 300, 0 }, { 2000, 512, 255 }, { 4000, 724, 0 } }) do
        state.Pos = m.FloatVector(key[2], 740)
        state.Color = g.Color(255, 255, 255, key[3])
        banner.InsertKeyState(key[1], true, state, false)
    end
    banner.SetAnimationType(anim.CClipObject.AnimationTypePingPong)
    banner.Play()
    return banner
end

-- The objects come once their pictures are loaded; until then nothing is drawn.
local function Scene()
    if scene or broken then return scene end
    local resources = app.GetResourceManager()
    local font = resources.GetFont("heading_font_32")
    if not font or not resources.GetTexture("particle") or not resources.GetTexture("strip") then return nil end
    local halo = NewParticles("halo")
    local sparks = NewParticles("sparks")
    if not halo or not sparks then
        broken = true
        return nil
    end
    halo.SetFlags(halo.GetFlags() + FOLLOW_MOTION)
    local sprite = g.CImage("strip")
    sprite.SetRect(m.FloatRect(900, 120, 64, 64))
    local timer = app.GetTimeManager().GetTimer("main")
    -- The clip library finds the clip by its id; the glow sits behind the title line.
    local glow = anim.CClip()
    glow.Load("title_glow")
    glow.SetPos(m.FloatVector(512, 116))
    scene = { font = font, halo = halo, sparks = sparks, sprite = sprite, timer = timer, glow = glow,
              banner = NewBanner(), nextBurst = timer.GetTime() + BURST_EVERY }
    return scene
end

-- The path: a wide figure of eight in the sky, above the frame and the text.
local function PathAt(time)
    local t = time / 1000
    return 600 + 300 * math.sin(t * 0.7), 300 + 70 * math.sin(t * 1.4)
end

local WHITE = g.Color(255, 255, 255, 255)

-- A number of a settings group's value, or nil when it is absent or no number.
local function Number(group, name)
    if not group.IsValue(name) then return nil end
    return tonumber(group.GetValue(name).c_str())
end

-- A text object showing a text of the constants in its box, word broken and
-- centred both ways. Nil without its font.
local function NewBoxText(group)
    local text = anim.CTextObject()
    if not text.SetFont(group.GetValue("font")) then return nil end
    local x, y = Number(group, "x") or 0, Number(group, "y") or 0
    local width, height = Number(group, "width") or 0, Number(group, "height") or 0
    text.SetBoundRect(m.FloatRect(0, 0, width, height), false)
    text.SetText(group.GetValue("text"))
    local contour = m.Poly4()
    for i, corner in ipairs({ { 0, 0 }, { width, 0 }, { width, height }, { 0, height } }) do
        local point = contour.Point(i - 1)
        point.X, point.Y = corner[1], corner[2]
    end
    text.SetPoly(contour)
    text.SetPos(m.FloatVector(x, y))
    return text
end

-- The constants' demo scene: the sprite and the two texts, made at the first
-- drawing (the menu opens once everything is loaded). A missing group, font
-- or picture leaves its part out.
local pictures = nil
local function Pictures()
    if pictures then return pictures end
    pictures = { texts = {} }
    local constants = app.GetSettings().GetChildRef("Constants", false)
    local demo = constants and constants.GetChildRef("demo_scene", false)
    if not demo then return pictures end
    local sprite = demo.GetChildRef("sprite", false)
    if sprite then
        pictures.sprite = g.CImage(sprite.GetValue("image_id"))
        if not pictures.sprite.Load(sprite) then pictures.sprite = nil end
    end
    for _, name in ipairs({ "title", "paragraph" }) do
        local text = demo.GetChildRef(name, false)
        local object = text and NewBoxText(text)
        if object then table.insert(pictures.texts, object) end
    end
    return pictures
end

-- The landscape over the whole screen, the framed picture and the demo scene.
local function DrawPictures(renderer)
    local resources = app.GetResourceManager()
    local time = app.GetTimeManager().GetTimer("main").GetTime()
    local screen = renderer.GetSourceResolution()
    local landscape = resources.GetTexture("landscape")
    if landscape then
        renderer.RenderTexture(landscape.GetTexture(time), m.FloatRect(0, 0, screen.X, screen.Y),
                               m.IntRect(0, 0, 0, 0), WHITE)
    end
    local frame = resources.GetTexture("frame")
    local picture = frame and frame.GetTexture(time)
    if picture then renderer.RenderTextureBox(picture, m.FloatRect(64, 448, 384, 256), picture.GetRect(), WHITE) end
    local p = Pictures()
    if p.sprite then p.sprite.Draw(renderer) end
    for _, text in ipairs(p.texts) do text.Draw(renderer) end
end

-- The scene of the script's own objects.
local function UpdateScene()
    local s = Scene()
    if not s then return end
    local now = s.timer.GetTime()
    local x, y = PathAt(now)
    s.halo.SetLocation(x, y)
    s.halo.Update()
    if now >= s.nextBurst then
        s.nextBurst = now + BURST_EVERY
        s.sparks.SetLocation(x, y)
        s.sparks.DropOldPos()
        s.sparks.Reset()
    end
    s.sparks.Update()
    s.glow.Update()
    if s.banner then s.banner.UpdateState() end
end

local function DrawScene(renderer)
    local s = Scene()
    if not s then return end
    s.halo.Render(renderer)
    s.sparks.Render(renderer)
    s.sprite.Draw(renderer)
    s.glow.Draw(renderer)
    if s.banner then s.banner.Draw(renderer) end
    local width = renderer.GetSourceResolution().X
    local x = (width - s.font.GetStringWidth(SUBTITLE)) / 2
    renderer.RenderString(s.font, SUBTITLE, x, 100, 2, 2, 0, g.Color(255, 230, 160), g.Color(0, 0, 0, 0))
end

-- A widget of the menu as its own class, or nil. GetWidget gives the widget
-- holder; the checked cast reaches the methods of the class it was loaded as.
local function MenuWidget(menu, id, class)
    local widget = menu.GetWidget(id, true).get()
    return widget and __cast(widget, class)
end

-- The bar fills a tenth further after each game; the title names the level
-- chosen, and Back puts the game's name back.
local games = 0
local gameName = nil
local LEVEL_TITLES = { [1] = "Easy", [2] = "Hard" }

-- "play_dialog" run as a modal dialog over the menu; its result is logged and
-- shown on the menu.
local function Play(menu)
    local dialog = MenuSupport.LoadWindow("play_dialog", "main.lua")
    if not dialog then return end
    local result = menu.DoModal(dialog)
    log.LogString(levels.Info, "Play dialog ended with " .. result)
    games = games + 1
    local bar = MenuWidget(menu, "progress", vorn.gui.CProgressBarWidget)
    if bar then bar.SetValue(math.min(games, 10) / 10) end
    local title = MenuWidget(menu, "title", vorn.gui.CLabelWidget)
    if title then
        gameName = gameName or tostring(title.GetText())
        title.SetText(LEVEL_TITLES[result] or gameName)
    end
    if result ~= 0 then levelDemo.Request() end
end

-- The buttons of "play_dialog" end it with their number.
local DIALOG_RESULTS = { easy = 1, hard = 2, back = 0 }

function OnPlayDialogAction(dialog, action, sender)
    if tostring(action) ~= "pressed" then return end
    local result = DIALOG_RESULTS[tostring(sender.GetId())]
    if result then dialog.EndModal(result) end
end

-- The hero dialog is built from constructors alone, in the look of the
-- loaded ones: the panel's picture as its background, a question and two
-- buttons, which end it with their number: Knight 1, Later 0. Choosing the
-- knight greys the menu's Hero button for good.
local HERO_BUTTONS = { { id = "knight", text = "Knight", result = 1 }, { id = "later", text = "Later", result = 0 } }
local HERO_SLIDE_TIME = 400
-- While the hero dialog runs: its window and its buttons by id.
local hero = nil

local function NewHeroDialog()
    local G = vorn.gui
    local font = app.GetResourceManager().GetFont("white_font_16")
    local window = G.CWindow(g.CImage("gui_window"), "hero_dialog")
    window.SetCanDrag(false)
    local question = G.CLabelWidget(font, "Who sets out?", "question", 0, 0)
    question.SetOffset(20, 20)
    question.SetSize(window.GetSize().X - 40, 20)
    question.SetJustifications(G.JustifyCenterH, G.JustifyTop)
    window.AddWidget(question)
    local buttons = {}
    for i, spec in ipairs(HERO_BUTTONS) do
        local button = MenuSupport.NewMenuButton(font, spec.id, spec.text, 40, 52 + (i - 1) * 60)
        window.AddWidget(button)
        buttons[spec.id] = button
    end
    return { window = window, buttons = buttons }
end

-- The hero dialog slides down from above the screen into the middle of the
-- menu, then runs as a modal dialog.
local function ChooseHero(menu)
    hero = NewHeroDialog()
    local window = hero.window
    local size, space = window.GetSize(), menu.GetSize()
    local x = math.floor((space.X - size.X) / 2)
    window.SetOffset(x, -menu.GetOffset().Y - size.Y)
    local timer = app.GetTimeManager().GetTimer("main")
    window.AddEffect(vorn.gui.CPositionChangeEffect(m.FloatVector(x, math.floor((space.Y - size.Y) / 2)),
                                                    HERO_SLIDE_TIME, 0, timer))
    local result = menu.DoModal(window)
    hero = nil
    log.LogString(levels.Info, "Hero dialog ended with " .. result)
    if result ~= 0 then
        local button = MenuWidget(menu, "hero", vorn.gui.CButtonWidget)
        if button then button.DisableButton(true) end
    end
end

-- The hero dialog's button held down, if any. The window made in Lua has no
-- hooks of its own, so the menu, which hands it the mouse, watches its
-- buttons: one released as pressed has sent its "pressed".
local function PressedHeroButton()
    if not hero then return nil end
    for _, spec in ipairs(HERO_BUTTONS) do
        if hero.buttons[spec.id].GetButtonState() == vorn.gui.CButtonWidget.StatePressed then return spec end
    end
    return nil
end

local function EndHeroDialogIfReleased(spec)
    if not spec or not hero then return end
    if hero.buttons[spec.id].GetButtonState() == vorn.gui.CButtonWidget.StateOver then
        hero.window.EndModal(spec.result)
    end
end

-- The overload table of "main_menu". Input goes the window's own way; the
-- update and the drawing bring the scene behind the widgets. The drawing runs
-- in the window's coordinates, so it undoes their transform to draw on the
-- screen.
menu = {
    OnChildAction = function(window, action, sender)
        if tostring(action) ~= "pressed" then return end
        local id = tostring(sender.GetId())
        if Profiles.OnMenuAction(window, id) then return end
        if News.OnMenuAction(window, id) then return end
        if id == "play" then
            Play(window)
        elseif id == "hero" then
            ChooseHero(window)
        elseif id == "options" then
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
        local pressed = PressedHeroButton()
        local handled = window.SuperOnMouseUp(point, button, modifiers, broadcast)
        EndHeroDialogIfReleased(pressed)
        return handled
    end,
    OnDoubleClick = function(window, point, modifiers, broadcast)
        return window.SuperOnDoubleClick(point, modifiers, broadcast)
    end,
    OnMouseWheel = function(window, point, delta, modifiers, broadcast)
        return window.SuperOnMouseWheel(point, delta, modifiers, broadcast)
    end,
    DoUpdate = function(window)
        UpdateScene()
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
        DrawPictures(renderer)
        DrawScene(renderer)
        renderer.PopState()
        DrawQuestPanel(renderer)
    end,
}

-- Called once every resource is loaded: from here on the scripts drive the game.
function Run()
    log.LogString(levels.Info, "Run ran")
    LogClipIds(vorn.misc.anim.CClip.GetClipsInfo())
    local audio = vorn.core.g_Application.GetAudioManager()
    -- The music starts silent and fades in to its own level over three seconds.
    local music = audio.Play("music", KEEP, 0, KEEP, KEEP, KEEP)
    audio.SetVolume(music, 80, 3000, 0)
    audio.Play("click", KEEP, KEEP, KEEP, KEEP, KEEP)
    -- Without the menu the game runs on under the start window.
    local mainMenu = MenuSupport.LoadWindow("main_menu", "main.lua")
    if mainMenu then app.SetMainWindow(mainMenu) end
    if mainMenu then Profiles.OpenOn(mainMenu) end
    if mainMenu then News.OpenOn(mainMenu) end
    StartQuestPanel()
end

vorn.lua.CLua.GetLua("main").LoadScript("scripts/font_viewer.lua")
