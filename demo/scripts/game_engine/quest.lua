-- The level's script, run in the level's Lua state "hobe_level" by
-- hobe.StartLevel, which then calls quest.StartLevel. It holds the scripts'
-- side of the click flow (the thread scheduler, the calls the scene widget
-- makes around a click), the verbs the objects' scripts of
-- "properties/quest.xml" use, the game cursor's drawing, the pop-up scenes
-- and the lock game. With the flag of quest.StartLevel set, it does not
-- play the level but builds its hints file: a generator clicks everything
-- through the same verbs, which report to it what each click did.
local log = vorn.lua.GetLog()
local levels = vorn.core.CLogClient
local app = vorn.core.g_Application
local G, g, m = vorn.gui, vorn.graphics, vorn.misc

local KEY_ESCAPE = 27

local function Cursor()
    return hobe.g_Cursor.Instance()
end

local function ThreadManager()
    return hobe.g_LuaThreadManager.Instance()
end

local function Report(text)
    log.LogString(levels.Error, "quest.lua: " .. text)
end

-- The level's state, kept from one start to the next; every start sets it anew.
quest = quest or {}
quest.threads = {}
quest.modify = false
quest.clickThread = nil
quest.clickPos = { x = 0, y = 0 }
quest.scriptObject = nil

-- Threads ---------------------------------------------------------------------
-- An object script runs as a thread: started at once by CreateScript, and,
-- when it waits, resumed by ManageThreads once its time has come.

-- Resumes a thread with the arguments; one that fails is reported. False once it is over.
local function Resume(entry, ...)
    local ok, wake = coroutine.resume(entry.thread, ...)
    if not ok then
        Report("script thread failed: " .. tostring(wake))
        return false
    end
    entry.wake = wake or ThreadManager().GetElapsedTime()
    return coroutine.status(entry.thread) ~= "dead"
end

-- Starts the function of that name as a thread with self and runs it up to
-- its first wait.
function CreateScript(name, self)
    local fn = _G[name]
    if type(fn) ~= "function" then
        Report("no script function " .. tostring(name))
        return
    end
    local entry = { thread = coroutine.create(fn), wake = 0 }
    if Resume(entry, self) then table.insert(quest.threads, entry) end
end

-- Called by the engine once per frame: resumes every thread whose time has come.
function ManageThreads()
    local now = ThreadManager().GetElapsedTime()
    local threads = quest.threads
    local i = 1
    while i <= #threads do
        local entry = threads[i]
        local keep = true
        if now >= entry.wake then keep = Resume(entry) end
        if keep then i = i + 1 else table.remove(threads, i) end
    end
end

-- Suspends the running script for that many milliseconds of the manager's time.
function Wait(ms)
    coroutine.yield(ThreadManager().GetElapsedTime() + ms)
end

-- True while the thread of the last click still runs: a new click waits for it.
function IsClikThread()
    local thread = quest.clickThread
    return thread ~= nil and coroutine.status(thread) ~= "dead"
end

-- The calls around a click ---------------------------------------------------
function quest.SetModifyFlag(flag) quest.modify = flag end
function quest.GetModifyFlag() return quest.modify end
function quest.SetClickPos(x, y) quest.clickPos = { x = x, y = y } end
function quest.SetScriptObject(object) quest.scriptObject = object end

function pre_click_event()
    quest.clickThread = coroutine.running()
end

-- A click that used nothing while something was carried: the thing goes back
-- (it never left the box).
function wrone_item_click()
    if quest.modify then return end
    local held = Cursor().GetCursorObject()
    if held then log.LogString(levels.Info, "quest.lua: the " .. tostring(held.GetId()) .. " does not fit here") end
end

function post_click_event() end

-- Started for a click on an object without a script of its own.
function empty_script_function(self)
    wrone_item_click()
end

function wrong_click(x, y)
    log.LogString(levels.Info, string.format("quest.lua: nothing to do at %d %d", x, y))
end

function clear_cursor()
    Cursor().ClearCursor(false)
    Cursor().SetIsDrag(false)
end

-- The game cursor follows the scene object under the mouse; the drawing only
-- needs the hint, which the level sets itself. The same table is the overload
-- table of the level window's cursor widget, which draws the cursor over the
-- window's content in screen coordinates. The widget has no size, so no click
-- lands on it, and it hands every event on.
local function PassOn() return false end

cursor_lua_widget = {
    SetGameCursor = function(id) quest.pointedAt = id end,
    DropGameCursor = function() quest.pointedAt = nil end,
    __CreateInstance = function() return "" end,
    OnChildAction = PassOn,
    OnChar = PassOn,
    OnKeyDown = PassOn,
    OnKeyUp = PassOn,
    OnMouseMove = PassOn,
    OnMouseDown = PassOn,
    OnMouseUp = PassOn,
    OnDoubleClick = PassOn,
    OnMouseWheel = PassOn,
    DoUpdate = function(widget) return true end,
    DoDraw = function(widget, renderer)
        renderer.PushState()
        renderer.ApplyMatrix(m.MatrixInvert(renderer.GetMatrix()))
        Cursor().Draw(renderer)
        renderer.PopState()
        return true
    end,
}

-- Puts the cursor widget on top of the level window's widgets.
function cursor_lua_widget.Attach(window)
    local widget = G.CLuaWidget("game_cursor", G.CWidget.LayerAlwaysOnTop, 0)
    widget.SetLua("hobe_level")
    widget.SetOverloadTable("cursor_lua_widget")
    window.AddWidget(G.CWidgetPtrT(widget))
end

function quest.OnCloseScene(widget)
    local parent = widget.GetParentWidget()
    if parent then parent.RemoveWidget(widget) end
end

-- The game's window may always close during the level.
function quest.OnClose()
    return true
end

function quest.OnLevelChanged()
    quest.CheckDone()
end

-- Verbs of the objects' scripts ----------------------------------------------

local function AsGroup(object)
    if object.GetType() ~= hobe.CBaseSceneObject.GroupType then return nil end
    return __cast(object, "hobe.CSceneGroup")
end

local function Timer()
    return app.GetTimeManager().GetTimer("main")
end

-- The fades of group states; none while the generator clicks.
local function FadeTime()
    return quest.generator and 0 or 500
end

-- The group shows its state of that id, fading; the level settles once the
-- last fade a move started has ended (the main timer's time).
local function Fade(group, state)
    group.SetCurrent(state, false, FadeTime(), Timer())
    quest.settlesAt = math.max(quest.settlesAt, Timer().GetTime() + FadeTime())
end

-- Takes the object out of its scene into the objects box, after the last item.
-- It stays in the level, marked removed, so that a situation of the level can
-- be put back whole.
function take(self)
    quest.SetModifyFlag(true)
    local box = quest.box
    local last = box.EnumObjects() > 0 and box.GetObject(box.EnumObjects() - 1).Item or nil
    box.InsertObject(self, last)
    self.RaiseObjectFlag(hobe.CBaseSceneObject.ObjectFlagRemoved)
    if quest.generator then
        quest.generator.ObjectTaken(self.GetId())
        quest.CheckDone()
        return
    end
    quest.taken = quest.taken + 1
    quest.progress = true
    log.LogString(levels.Info, "quest.lua: took the " .. tostring(self.GetId()))
    quest.CheckDone()
end

-- With the item of that id carried: it is used up and the object shows its
-- state of that id ("open" when none is given).
function use_item(self, id, state)
    state = state or "open"
    local held = Cursor().GetCursorObject()
    if not held or tostring(held.GetId()) ~= id then return end
    quest.SetModifyFlag(true)
    quest.box.RemoveObject(id)
    local group = AsGroup(self)
    if group then Fade(group, state) end
    if not quest.generator then
        quest.progress = true
        log.LogString(levels.Info, "quest.lua: used the " .. id .. " on the " .. tostring(self.GetId()))
    end
    quest.CheckDone()
end

-- Shows the level's scene of that id as a pop-up over the scene, once.
function open_scene(id)
    quest.SetModifyFlag(true)
    local main = quest.sceneWidget
    local scene = quest.level.GetSceneById(id)
    if not scene then
        Report("no scene " .. id)
        return
    end
    if quest.generator then
        quest.generator.SceneOpened(id)
        return
    end
    local open = quest.popups[id]
    if open and not open.IsDead() then return end
    local templates = app.GetSettings().GetChildRef("GUITemplates", false)
    local popup = hobe.CSceneWidget("popup", true, templates)
    popup.SetCloseButtonText("Close")
    popup.SetScene(scene)
    main.AddWidget(popup)
    quest.popups[id] = popup
    quest.Changed()
    quest.HoldNextPress()
    log.LogString(levels.Info, "quest.lua: opened the " .. id)
end

-- A locked group opens: it shows its state "open", and the object of the
-- id reveal (hidden inside it) comes out.
local function Unlock(group, reveal)
    Fade(group, "open")
    quest.progress = true
    local inside = reveal and quest.level.FindObjectById(reveal, false, false)
    if inside then inside.ClearObjectFlag(hobe.CBaseSceneObject.ObjectFlagHidden) end
    quest.CheckDone()
end

-- A lock: a mini-game over the level, in a child window so that the click's
-- thread ends at once and the game runs on in the main loop. Without a code
-- it is the chest's, whose code the window names; with one (three digits)
-- the code is the player's to find, and the lock's Hint marks the dial to
-- turn next.
function open_lock(self, code, reveal)
    quest.SetModifyFlag(true)
    local group = AsGroup(self)
    if not group or group.IsCurrent("open") then return end
    -- The generator takes the lock as solved: the mini-game is one step.
    if quest.generator then
        quest.generator.Minigame()
        Unlock(group, reveal)
        return
    end
    local window = quest.LoadWindow("lock_window")
    if not window then return end
    lock.Set(window, code, tostring(group.GetId()))
    quest.lockTarget, quest.lockReveal = group, reveal
    quest.window.AddChildWindow(window)
    quest.HoldNextPress()
end

-- The lock ------------------------------------------------------------------
local CHEST_CODE = "314"
local DIAL_WIDTH = 80

lock = { digits = { 0, 0, 0 }, code = { 3, 1, 4 } }

local function Dial(widget, i)
    local dial = widget.GetWidget("dial" .. i, true).get()
    return dial and __cast(dial, G.CLabelWidget)
end

-- The dials' digits; the marked one in brackets.
local function ShowDials(widget)
    for i, digit in ipairs(lock.digits) do
        local dial = Dial(widget, i)
        if dial then dial.SetText(i == lock.marked and "[" .. digit .. "]" or tostring(digit)) end
    end
end

-- The code of a lock opened now, the dials as that lock was last left (the
-- group of that id's), and its title when the code is secret.
function lock.Set(window, code, id)
    lock.code = {}
    for digit in string.gmatch(code or CHEST_CODE, "%d") do table.insert(lock.code, tonumber(digit)) end
    lock.id = id
    local left = quest.dials[id]
    if left then
        lock.digits = { left[1], left[2], left[3] }
        ShowDials(window)
    end
    if not code then return end
    local title = window.GetWidget("lock_title", true).get()
    if title then __cast(title, G.CLabelWidget).SetText("Find the code: Hint marks a dial") end
end

function lock.OnLoad(widget)
    lock.digits = { 0, 0, 0 }
    lock.marked = nil
    widget.SetOnMouseDownScriptName("OnMouseDown")
end

-- The next move towards the code: the first dial not showing its digit,
-- which a press turns one on. Nil once the code is set.
function lock.NextMove()
    for i, digit in ipairs(lock.code) do
        if lock.digits[i] ~= digit then return i end
    end
    return nil
end

-- The lock's answer to Hint: its next move, marked on the dial.
function lock.Hint(window)
    lock.marked = lock.NextMove()
    ShowDials(window)
    if lock.marked then log.LogString(levels.Info, "quest.lua: lock hint: dial " .. lock.marked) end
end

-- A press turns the dial under it one digit on; the right code ends the game.
function lock.OnMouseDown(widget, point, button, modifiers, broadcast)
    if broadcast then return false end
    local i = math.floor(point.X / DIAL_WIDTH) + 1
    if i < 1 or i > #lock.code then return false end
    lock.digits[i] = (lock.digits[i] + 1) % 10
    lock.marked = nil
    ShowDials(widget)
    if lock.NextMove() then return true end
    widget.SetGameResult(1)
    widget.OnEndGame()
    return true
end

-- The lock is left shut (Close or Escape): its window goes, what it locks
-- stays closed, and its dials stay as they were turned.
local function LeaveLock(window)
    if lock.id then quest.dials[lock.id] = { lock.digits[1], lock.digits[2], lock.digits[3] } end
    quest.lockTarget, quest.lockReveal = nil, nil
    window.AddFlags(G.CBaseWidget.FlagDead)
    log.LogString(levels.Info, "quest.lua: the lock is left shut")
end

function OnLockAction(window, action, sender)
    local id = sender and tostring(sender.GetId())
    if tostring(action) == "pressed" and id == "lock_hint" then
        lock.Hint(window)
        return
    end
    if tostring(action) == "pressed" and id == "lock_close" then
        LeaveLock(window)
        return
    end
    if tostring(action) ~= "end_game" then return end
    window.AddFlags(G.CBaseWidget.FlagDead)
    local group, reveal = quest.lockTarget, quest.lockReveal
    quest.lockTarget, quest.lockReveal = nil, nil
    log.LogString(levels.Info, "quest.lua: the lock is open")
    if group then Unlock(group, reveal) end
end

-- The level window ----------------------------------------------------------

-- A window of the group "GUI" loaded with the templates and laid out, or nil.
function quest.LoadWindow(id)
    local settings = app.GetSettings()
    local windows = settings.GetChildRef("GUI", false)
    local element = windows and windows.GetChildByAttributeRef("window", "id", id, false)
    if not element then
        Report("no window \"" .. id .. "\" in the group \"GUI\"")
        return nil
    end
    local templates = settings.GetChildRef("GUITemplates", false) or vorn.core.CSettingsGroup("GUITemplates")
    local window = G.CWindow()
    window.Load(element, templates)
    window.UpdateLayout()
    return window
end

-- The hint's mark: a ring of the particles "hint_mark" round the object named, a
-- little wider than it, for a few seconds; it fades out early once the
-- object is taken or hidden.
local MARK_TIME = 3000
local MARK_PARTICLES = "hint_mark"
local MARK_MARGIN = 24

local function ParticleDescription(id)
    local particles = app.GetSettings().GetChildRef("Particles", false)
    return particles and particles.GetChildByAttributeRef("particle", "id", id, false)
end

-- An area's box round its points: its centre and its size.
local function AreaBox(area)
    local x0, y0, x1, y1
    local points = area.GetPoints()
    while not points.IsEnd() do
        local p = points.Get().GetPos()
        x0, y0 = math.min(x0 or p.X, p.X), math.min(y0 or p.Y, p.Y)
        x1, y1 = math.max(x1 or p.X, p.X), math.max(y1 or p.Y, p.Y)
        points.Next()
    end
    if not x0 then return 0, 0, 0, 0 end
    return (x0 + x1) / 2, (y0 + y1) / 2, x1 - x0, y1 - y0
end

-- The object's centre on the screen and its size: a group by the state it
-- shows, an area by the box round its points, in the open pop-up that shows
-- its scene, else in the main scene.
local function ScreenBox(object)
    local pos, size = object.GetPos(), object.GetSize()
    local group = AsGroup(object)
    if group then
        local states = group.GetChilds()
        while not states.IsEnd() do
            local state = states.Get()
            if not state.ReadObjectFlag(hobe.CBaseSceneObject.ObjectFlagHidden) then
                size = state.GetSize()
                break
            end
            states.Next()
        end
    end
    local id, at = object.GetId(), nil
    local scene = quest.sceneWidget.GetScene()
    for _, popup in pairs(quest.popups) do
        local shown = not popup.IsDead() and popup.GetScene()
        if shown and (shown.IsContentObject(id) or shown.IsContentArea(id)) then
            local corner, insets = popup.GetAbsPos(true), popup.GetInsets()
            at, scene = m.FloatVector(corner.X + insets.Left, corner.Y + insets.Top), shown
        end
    end
    at = at or quest.sceneWidget.GetAbsPos(true)
    local x, y, w, h = pos.X, pos.Y, size.X, size.Y
    local area = scene and scene.IsContentArea(id)
    if area then x, y, w, h = AreaBox(area) end
    return x + at.X, y + at.Y, w, h
end

local function MarkObject(object)
    local description = ParticleDescription(MARK_PARTICLES)
    if not description then
        Report("no particles \"" .. MARK_PARTICLES .. "\" for the hint's mark")
        return
    end
    local system = g.CParticleSystem()
    system.Load(description)
    local x, y, w, h = ScreenBox(object)
    system.SetEmiterSize(m.FloatVector(w + MARK_MARGIN, h + MARK_MARGIN))
    system.SetLocation(x, y)
    system.DropOldPos()
    quest.mark = { object = object, ends = Timer().GetTime() + MARK_TIME, system = system }
end

local function UpdateMark()
    local mark = quest.mark
    if not mark then return end
    local object = mark.object
    local gone = object.ReadObjectFlag(hobe.CBaseSceneObject.ObjectFlagRemoved) or
                     object.ReadObjectFlag(hobe.CBaseSceneObject.ObjectFlagHidden)
    if not mark.stopping and (gone or Timer().GetTime() >= mark.ends) then
        mark.stopping = true
        mark.system.SetFlags(mark.system.GetFlags() + g.CParticleSystem.IsStopEmit)
    end
    if not gone then
        local x, y = ScreenBox(object)
        mark.system.SetLocation(x, y)
    end
    mark.system.Update()
    if mark.stopping and mark.system.GetLifeParticlesCount() == 0 then quest.mark = nil end
end

-- The level's hints file names the next object to click; its hint (or its id)
-- goes on the hint line, and the object is marked on the scene. The reader is
-- the level's too, for UpdateHint. The hint stands for the level as it is
-- until it changes (quest.Changed).
function quest.ShowHint()
    if not quest.hints or not quest.hintText then return end
    quest.hinted = true
    local id = tostring(quest.hints.GetHintObject())
    local text = "No hint here"
    if id ~= "" then
        local object = quest.level.FindObjectById(id, false, true)
        local hint = object and tostring(object.GetHint()) or ""
        text = "Try the " .. (hint ~= "" and hint or id)
        if object then MarkObject(object) end
    end
    quest.hintText.SetText(text)
    log.LogString(levels.Info, "quest.lua: hint: " .. text)
end

-- Leaves the level for the menu (Menu or Escape): a finished level, or one
-- where nothing was done yet, at once; else once the player, asked by the
-- level demo in the main state, says so (quest.LeaveNow).
function quest.Leave()
    if not quest.window then return end
    if quest.progress and not quest.done then
        vorn.lua.CLua.GetLua("main").Run("levelDemo.AskToLeave()")
        return
    end
    quest.LeaveNow()
end

function quest.LeaveNow()
    if not quest.window then return end
    log.LogString(levels.Info, "quest.lua: level " .. tostring(quest.level.GetId()) .. " left")
    quest.window.AddFlags(G.CBaseWidget.FlagDead)
end

-- Something in the level changed (a move, a pop-up opened or closed): a hint
-- asked from now on is a new one.
function quest.Changed()
    quest.hinted = false
end

-- A box cell pressed: its item goes onto the cursor, to be used on the scene.
-- The Hint button asks the hints file; the hints asked count against the
-- level's score, a hint asked again with nothing changed once only.
local function OnLevelAction(window, action, sender)
    if tostring(action) == "pressed" and tostring(sender.GetId()) == "hint" then
        if not quest.hinted then quest.hintsUsed = quest.hintsUsed + 1 end
        quest.ShowHint()
        return
    end
    if tostring(action) == "pressed" and tostring(sender.GetId()) == "menu" then
        quest.Leave()
        return
    end
    if tostring(action) ~= "object_selected" then return end
    local item = quest.boxWidget.GetSelectedObject()
    if not item then return end
    Cursor().SetCursorObject(item)
    Cursor().SetIsDrag(true)
end

-- An overload table whose input hooks not given go the window's own way.
local INPUT_HOOKS = { "OnChar", "OnKeyDown", "OnKeyUp", "OnMouseMove", "OnMouseDown", "OnMouseUp", "OnDoubleClick",
                      "OnMouseWheel" }

local function PassingOn(hooks)
    for _, name in ipairs(INPUT_HOOKS) do
        local super = "Super" .. name
        hooks[name] = hooks[name] or function(window, ...) return window[super](...) end
    end
    return hooks
end

-- What a click shows (the level itself, a pop-up, a lock) must not take the
-- second click of a double click on what was there before it. The system
-- reports that second click as a press followed, in the same message, by the
-- double click. So the first press after something was shown is held back
-- until the next event tells what it was: a double click drops it with
-- itself; anything else (its release, a move, the next update) lets it
-- through first, in both passes, as it came.
function quest.HoldNextPress()
    quest.holdNextPress = true
end

local function LetHeldPressThrough(window)
    local held = quest.heldPress
    if not held then return end
    quest.heldPress = nil
    window.SuperOnMouseDown(held.point, held.button, held.modifiers, false)
    window.SuperOnMouseDown(held.point, held.button, held.modifiers, true)
end

-- The hook of that name: a held press goes through before the event.
local function AfterHeldPress(name)
    local super = "Super" .. name
    return function(window, ...)
        LetHeldPressThrough(window)
        return window[super](...)
    end
end

-- Escape puts a carried thing back into the box; with nothing carried it
-- leaves the level.
local function OnLevelKeyDown(window, key, modifiers, keyData, broadcast)
    LetHeldPressThrough(window)
    if key ~= KEY_ESCAPE or window.GetChildWindow().get() then
        return window.SuperOnKeyDown(key, modifiers, keyData, broadcast)
    end
    local held = Cursor().GetCursorObject()
    if held then
        log.LogString(levels.Info, "quest.lua: the " .. tostring(held.GetId()) .. " is put back")
        clear_cursor()
    else
        quest.Leave()
    end
    return true
end

-- The overload table of "level_window": input goes the window's own way,
-- but for Escape with nothing over the level and the press held after
-- something was shown; the drawing draws the hidden stage and the hint's
-- mark (on the screen's coordinates), and the cursor widget draws over them.
levelWindow = PassingOn({
    OnMouseDown = function(window, point, button, modifiers, broadcast)
        if broadcast then
            -- The broadcast pass of the press just held goes with it.
            if quest.heldPress then return true end
            return window.SuperOnMouseDown(point, button, modifiers, broadcast)
        end
        LetHeldPressThrough(window)
        if quest.holdNextPress then
            quest.holdNextPress = false
            quest.heldPress = { point = point, button = button, modifiers = modifiers }
            return true
        end
        return window.SuperOnMouseDown(point, button, modifiers, broadcast)
    end,
    OnDoubleClick = function(window, point, modifiers, broadcast)
        if not broadcast and quest.heldPress then
            quest.heldPress = nil
            quest.droppedDoubleClick = true
            log.LogString(levels.Info, "quest.lua: a double click's second click is left alone")
            return true
        end
        if broadcast and quest.droppedDoubleClick then
            quest.droppedDoubleClick = false
            return true
        end
        return window.SuperOnDoubleClick(point, modifiers, broadcast)
    end,
    OnMouseUp = AfterHeldPress("OnMouseUp"),
    OnMouseMove = AfterHeldPress("OnMouseMove"),
    OnMouseWheel = AfterHeldPress("OnMouseWheel"),
    OnKeyDown = OnLevelKeyDown,
    OnChildAction = OnLevelAction,
    DoUpdate = function(window)
        LetHeldPressThrough(window)
        UpdateMark()
    end,
    DoDraw = function(window, renderer)
        if quest.stage then quest.stage.Draw(renderer) end
        if quest.mark then
            renderer.PushState()
            renderer.ApplyMatrix(m.MatrixInvert(renderer.GetMatrix()))
            quest.mark.system.Render(renderer)
            renderer.PopState()
        end
    end,
})

-- The overload table of "lock_window": Escape leaves the lock shut; its
-- actions go to OnLockAction.
lockWindow = PassingOn({
    OnKeyDown = function(window, key, modifiers, keyData, broadcast)
        if key == KEY_ESCAPE then
            LeaveLock(window)
            return true
        end
        return window.SuperOnKeyDown(key, modifiers, keyData, broadcast)
    end,
    OnChildAction = function(window, action, sender)
        if sender then OnLockAction(window, action, sender) end
    end,
    DoUpdate = function(window) end,
    DoDraw = function(window, renderer) end,
})

local function IsOpen(id)
    local object = quest.level.FindObjectById(id, false, false)
    local group = object and AsGroup(object)
    return group ~= nil and group.IsCurrent("open")
end

local function IsTaken(id)
    local object = quest.level.FindObjectById(id, false, true)
    return object ~= nil and object.ReadObjectFlag(hobe.CBaseSceneObject.ObjectFlagRemoved)
end

-- What ends each level: in the study the door and the chest open; in the
-- vault the three coins taken and the gate open.
local GOALS = {
    L1 = function() return IsOpen("door") and IsOpen("chest") end,
    L2 = function() return IsTaken("coin1") and IsTaken("coin2") and IsTaken("coin3") and IsOpen("gate") end,
}

-- Once the level's goal is reached, the level demo in the main state is
-- told (it keeps the level's result and shows the level-done panel over the
-- level window); the generator is told instead while it builds the hints.
function quest.CheckDone()
    -- Each move leaves the hint's line empty: what it named may be done with.
    if quest.hintText and not quest.generator then quest.hintText.SetText("") end
    quest.Changed()
    local goal = GOALS[tostring(quest.level.GetId())]
    if not goal or not goal() then return end
    if quest.generator then
        quest.generator.LevelComplete()
        return
    end
    if quest.done then return end
    quest.done = true
    -- The hint's mark is not left under the level-done panel.
    if quest.mark then quest.mark.ends = 0 end
    log.LogString(levels.Info, "quest.lua: level " .. tostring(quest.level.GetId()) .. " complete")
    -- The panel waits until the last move's fade has ended.
    local settling = math.max(0, math.ceil(quest.settlesAt - Timer().GetTime()))
    vorn.lua.CLua.GetLua("main").Run("levelDemo.Solved(" .. quest.hintsUsed .. ", " .. settling .. ")")
end

local function MainScene(level)
    local scenes = level.GetScenes()
    while not scenes.IsEnd() do
        local scene = scenes.Get()
        if scene.ReadFlag(hobe.CScene.FlagMainScene) then return scene end
        scenes.Next()
    end
    return nil
end

local function Widget(window, id, class)
    local widget = window.GetWidget(id, true).get()
    if not widget then Report("the level window has no widget " .. id) end
    return widget and __cast(widget, class)
end

-- Called by hobe.StartLevel: shows the level's main scene in the window, an
-- empty objects box under it, and the cursor over both. 1 when the level
-- runs, 0 when the window lacks a part.
function quest.StartLevel(window, level, text1, settings, text2, text3, flag)
    hobe.CSceneWidget.ClearScriptCache()
    quest.threads = {}
    quest.clickThread = nil
    quest.generator = nil
    quest.hints = nil
    quest.popups = {}
    quest.taken = 0
    quest.done = false
    quest.hintsUsed = 0
    quest.hinted = false
    quest.progress = false
    quest.settlesAt = 0
    quest.dials = {}
    quest.holdNextPress, quest.heldPress, quest.droppedDoubleClick = false, nil, false
    quest.mark = nil
    quest.window, quest.level = window, level
    quest.stage = Widget(window, "stage", G.CImageWidget)
    quest.sceneWidget = Widget(window, "scene", hobe.CSceneWidget)
    quest.boxWidget = Widget(window, "box", hobe.CObjectsBoxWidget)
    local scene = MainScene(level)
    if not quest.stage or not quest.sceneWidget or not quest.boxWidget or not scene then
        Report("level " .. tostring(level.GetId()) .. " cannot start")
        return 0
    end
    quest.sceneWidget.SetScene(scene)
    quest.box = hobe.CObjectsBox()
    quest.boxWidget.SetObjectsBox(quest.box)
    quest.hintText = Widget(window, "hint_text", G.CLabelWidget)
    if quest.hintText then quest.hintText.SetText("") end
    if not flag then
        quest.hints = hobe.CLevelHints(level, quest.box, quest.sceneWidget)
        level.SetHints(quest.hints)
    end
    -- The scene shows no area outlines while played.
    level.SetShowChildSceneAreas(false)
    -- A carried thing hangs below the pointer's tip at half its width; the hint stands above it.
    local cursor = Cursor()
    cursor.ClearCursor(true)
    cursor.SetHintFont("white_font_16")
    cursor.SetHintOffset(m.FloatVector(18, -20))
    cursor.SetObjectOffset(m.FloatVector(34, 30))
    cursor.SetObjectWidth(48)
    cursor_lua_widget.Attach(window)
    -- The stage takes the mouse for its widgets but is drawn by the window's hook only.
    quest.stage.RemFlags(G.CBaseWidget.FlagDisabled)
    quest.stage.AddFlags(G.CBaseWidget.FlagHidden)
    local size = quest.stage.GetSize()
    window.SetSize(size.X, size.Y)
    level.RunStartLevelScript()
    if flag then return quest.BuildHints(level) end
    log.LogString(levels.Info, "quest.lua: level " .. tostring(level.GetId()) .. " started")
    -- The level is often started by a click (Play, Continue, the level-done panel's button).
    quest.HoldNextPress()
    return 1
end

-- The generator's calls into the level's state: the box widget reads the box
-- itself, and the demo's levels have one main scene each.
objects_box_lua_widget = { UpdateCells = function() end }
level_hints = { _UpdateMainScene = function(scene) end }

-- Writes the level's hints file: 1 when the level can be finished, else 0.
function quest.BuildHints(level)
    local generator = hobe.CLevelHintsGenerator(level, Cursor(), quest.box, quest.sceneWidget)
    quest.generator = generator
    local ok = generator.Generate()
    quest.generator = nil
    Cursor().ClearCursor(true)
    log.LogString(levels.Info, string.format("quest.lua: level %s: %d situations, %s", tostring(level.GetId()),
        generator.GetStatesCount(), ok and "hints written" or "cannot be finished"))
    return ok and 1 or 0
end
