-- The debug editor's Clip tab ("editor_clip_panel" of properties/gui.xml).
-- The editor dialog calls EditorClip.Build with its clip panel when it opens
-- and hands every action to EditorClip.OnAction first. The tab keeps its own
-- copies of the chosen clip's objects, loaded from the clip library's
-- element: the view draws them at the time line's frame, the gizmo and the
-- time line edit their keys, and Save writes them as a clip file into the
-- data folder's "editor" folder; the line under Save says what it did.
-- EditorClip.changed tells the editor that the open clip has edits not saved.
local log = vorn.lua.GetLog()
local levels = vorn.core.CLogClient
local G, m, A = vorn.gui, vorn.misc, vorn.misc.anim

EditorClip = EditorClip or {}

-- Flags 7: the gizmo moves, resizes, turns and distorts a key's contour.
local GIZMO_FLAGS = 7

-- What each element of a clip file makes; paths stay the library's own.
local KINDS = {
    image = function() return A.CImageObject() end,
    clip = function() return A.CClipViewObject() end,
    text = function() return A.CTextObject() end,
    particle = function() return A.CParticleObject() end,
}

local function Control(root, id, class)
    local widget = root.GetWidget(id, true).get()
    return widget and __cast(widget, class)
end

-- The line under Save.
local function ShowState(text)
    local state = EditorClip.content and Control(EditorClip.content, "clip_state", G.CLabelWidget)
    if state then state.SetText(text) end
end

-- Every "Clip" element under a group, depth first.
local function GatherClips(group, found)
    local child = group.GetFirstChildRef()
    while child do
        if tostring(child.GetId()) == "Clip" and child.IsValue("id") then
            found[#found + 1] = child
        else
            GatherClips(child, found)
        end
        child = child.GetNextSiblingRef()
    end
    return found
end

local function ClipElements()
    local clips = A.CClip.GetClipsInfo().GetChildRef("Clips", false)
    if not clips then return {} end
    return GatherClips(clips, {})
end

local function FindClipElement(id)
    for _, element in ipairs(ClipElements()) do
        if tostring(element.GetValue("id")) == id then return element end
    end
    return nil
end

-- The i-th key state of an object (1 first), or nil.
local function KeyAt(object, index)
    local keys = object.GetKeyStates()
    local at = 1
    while not keys.IsEnd() do
        if at == index then return keys.Get() end
        keys.Next()
        at = at + 1
    end
    return nil
end

-- The place (1 first) of a bar's key point at the frame, or nil. Frames
-- tell key points apart: a bar holds one key point a frame, and each push of
-- a key point to Lua is a value of its own.
local function KeyPointIndex(bar, frame)
    local points = bar.GetKeyPoints()
    local at = 1
    while not points.IsEnd() do
        if points.Get().get().GetFrame() == frame then return at end
        points.Next()
        at = at + 1
    end
    return nil
end

-- The bar holding the selected key point, with that key point.
local function SelectedKey()
    local bars = EditorClip.timeLine.GetAnimationBars()
    while not bars.IsEnd() do
        local bar = bars.Get().first.get()
        local keyPoint = bar.GetSelectedKeyPoint()
        if keyPoint then return bar, keyPoint end
        bars.Next()
    end
    return nil
end

-- Every object at the time line's current frame.
local function ShowFrame()
    local time = EditorClip.timeLine.FrameToTime(EditorClip.timeLine.GetCurrentFrame())
    for _, object in ipairs(EditorClip.objects) do object.SetTime(time, true) end
end

local function HideGizmo()
    EditorClip.gizmo.ResetTransformingLocations()
    EditorClip.gizmo.AddFlags(G.CBaseWidget.FlagHidden)
    EditorClip.editedKey = nil
end

-- A bar per object and a key point per key state, in the keys' order. Keys
-- closer than a frame would share one key point: each later one takes the
-- next frame, so that every key has a key point of its own to pick. The
-- frames shown are kept: a key's time changes only when its key point moves.
local function FillTimeLine()
    local timeLine = EditorClip.timeLine
    timeLine.Clear()
    EditorClip.frames = {}
    for index, object in ipairs(EditorClip.objects) do
        local bar = timeLine.AddAnimationBar(tostring(object.GetId()), index)
        local frames = {}
        EditorClip.frames[index] = frames
        if bar then
            local keys = object.GetKeyStates()
            while not keys.IsEnd() do
                local key = keys.Get()
                local frame = timeLine.TimeToFrame(key.Time)
                if #frames > 0 and frame <= frames[#frames] then frame = frames[#frames] + 1 end
                bar.InsertKeyPoint(frame, key.Interpolate, 0)
                frames[#frames + 1] = frame
                keys.Next()
            end
        end
    end
    timeLine.SetCurrentFrame(0, false)
    -- A clip opens at its start, whatever the last one was scrolled to.
    timeLine.SetScrollValue(false, 0)
    timeLine.SetScrollValue(true, 0)
end

-- Loads the objects of a clip element (the library's or a saved file's).
local function OpenElement(element)
    local objects, paths = {}, 0
    local child = element.GetFirstChildRef()
    while child do
        local kind = tostring(child.GetId())
        local make = KINDS[kind]
        if make then
            local object = make()
            object.Load(child, nil)
            objects[#objects + 1] = object
        elseif kind == "path" then
            paths = paths + 1
        else
            log.LogString(levels.Warning, "editor_clip.lua: an element \"" .. kind .. "\" is no clip object")
        end
        child = child.GetNextSiblingRef()
    end
    EditorClip.clip = {
        id = tostring(element.GetValue("id")),
        x = tostring(element.GetValue("x")),
        y = tostring(element.GetValue("y")),
        w = tostring(element.GetValue("w")),
        h = tostring(element.GetValue("h")),
        paths = paths,
    }
    EditorClip.objects = objects
    EditorClip.changed = false
    HideGizmo()
    FillTimeLine()
    ShowFrame()
    ShowState("")
end

function EditorClip.Open(id)
    local element = FindClipElement(id)
    if not element then
        log.LogString(levels.Error, "editor_clip.lua: no clip \"" .. id .. "\"")
        return false
    end
    OpenElement(element)
    return true
end

-- Opens a clip file, as Save writes it.
function EditorClip.OpenFile(path)
    local settings = vorn.core.CSettings()
    if not settings.LoadXml(path) then return false end
    local element = settings.GetChildRef("Clip", false)
    if not element then
        log.LogString(levels.Error, "editor_clip.lua: no clip in \"" .. path .. "\"")
        return false
    end
    OpenElement(element)
    return true
end

-- Logged, and said under Save.
local function Refuse(text)
    log.LogString(levels.Warning, "editor_clip.lua: " .. text)
    ShowState("Not saved: " .. text)
    return nil
end

-- The clip file's root by the script, its objects by their own Save.
function EditorClip.Save()
    -- The editor's folder, which scripts/editor.lua names.
    local folder = Editor.SaveFolder()
    if not EditorClip.clip then return Refuse("no clip is open") end
    if not folder then return Refuse("the game has no data folder") end
    local clip = EditorClip.clip
    -- Objects read on their own lose their links to the clip's paths: such a
    -- clip is shown and edited, but a file without its paths is not written.
    if clip.paths > 0 then return Refuse("the clip \"" .. clip.id .. "\" moves along paths, which are not saved") end
    local writer = m.CXmlWriter()
    local root = m.CXmlElement(writer, "Clip")
    for _, name in ipairs({ "id", "x", "y", "w", "h" }) do root.Attr(name, clip[name]) end
    -- The objects' own attributes are their state now: saved at time 0, they
    -- are the first key's, as in the library's files.
    for _, object in ipairs(EditorClip.objects) do
        object.SetTime(0, true)
        object.Save(root)
    end
    root.Flush()
    ShowFrame()
    local path = folder .. "/" .. clip.id .. ".xml"
    if not writer.SaveToFile(path) then return Refuse("\"" .. path .. "\" cannot be written") end
    EditorClip.changed = false
    log.LogString(levels.Info, "editor_clip.lua: saved " .. path)
    ShowState("Saved as " .. clip.id .. ".xml in the data folder's \"editor\" folder")
    return path
end

-- The selected key point's key: the gizmo goes round its contour.
local function EditSelectedKey()
    local bar, keyPoint = SelectedKey()
    local index = bar and KeyPointIndex(bar, keyPoint.GetFrame())
    local object = bar and EditorClip.objects[bar.GetUserData()]
    local key = object and index and KeyAt(object, index)
    if not key then
        HideGizmo()
        return
    end
    local gizmo = EditorClip.gizmo
    gizmo.ResetTransformingLocations()
    gizmo.SetTransformFlags(GIZMO_FLAGS)
    gizmo.AddTransformingLocation(m.Location(key.State.Pos, key.State.Poly, key.State.Angle))
    gizmo.FitLocation(false)
    gizmo.RemFlags(G.CBaseWidget.FlagHidden)
    EditorClip.editedKey = { object = object, index = index }
end

-- The gizmo's contour into the key it was fitted to.
local function WriteEditedKey()
    local edited = EditorClip.editedKey
    local key = edited and KeyAt(edited.object, edited.index)
    if not key then return end
    local read = m.Location()
    if not EditorClip.gizmo.GetFirstTransformingLocation(read) then return end
    local state = key.State
    state.Pos = read.Pos
    state.Poly = read.Contour
    state.Angle = read.Angle
    key.State = state
    EditorClip.changed = true
    ShowFrame()
end

-- A key whose key point moved takes the time of its new frame: a drag moves
-- one key point, or with Ctrl the later ones of every bar as well.
local function WriteKeyTimes()
    local timeLine = EditorClip.timeLine
    local bars = timeLine.GetAnimationBars()
    while not bars.IsEnd() do
        local bar = bars.Get().first.get()
        local object = EditorClip.objects[bar.GetUserData()]
        local frames = EditorClip.frames[bar.GetUserData()]
        local points, keys = bar.GetKeyPoints(), object and object.GetKeyStates()
        local at = 1
        while keys and frames and not points.IsEnd() and not keys.IsEnd() do
            local frame = points.Get().get().GetFrame()
            if frame ~= frames[at] then
                keys.Get().Time = timeLine.FrameToTime(frame)
                frames[at] = frame
                EditorClip.changed = true
            end
            points.Next()
            keys.Next()
            at = at + 1
        end
        bars.Next()
    end
    ShowFrame()
end

-- A click on a span switches the interpolation of the key on its left.
local function ToggleSpan()
    local bars = EditorClip.timeLine.GetAnimationBars()
    while not bars.IsEnd() do
        local bar = bars.Get().first.get()
        local span = bar.GetSelectedAnimation()
        local left = span and span.GetLeft()
        if left then
            local index = KeyPointIndex(bar, left.GetFrame())
            local object = EditorClip.objects[bar.GetUserData()]
            local key = index and object and KeyAt(object, index)
            if not key then return end
            local interpolate = not left.IsInterpolate()
            left.SetInterpolate(interpolate)
            key.Interpolate = interpolate
            EditorClip.changed = true
            ShowFrame()
            return
        end
        bars.Next()
    end
end

function EditorClip.Build(panel, dialog)
    local holder = MenuSupport.LoadWindow("editor_clip_panel", "editor_clip.lua")
    if not holder then return end
    local content = holder.GetWidget("clip_editor", false)
    if not content.get() then
        log.LogString(levels.Error, "editor_clip.lua: the window \"editor_clip_panel\" has no \"clip_editor\"")
        return
    end
    -- Let go by the holder at once (a removed widget is only marked to go).
    holder.RemoveAllWidgets()
    -- Image widgets start disabled, and a disabled container passes no input on.
    content.RemFlags(G.CBaseWidget.FlagDisabled)
    panel.RemFlags(G.CBaseWidget.FlagDisabled)
    panel.AddWidget(content)
    EditorClip.dialog = dialog
    EditorClip.content = content
    EditorClip.combo = Control(content, "clip_combo", G.CComboBoxWidget)
    EditorClip.gizmo = Control(content, "clip_gizmo", G.CTransformationWidget)
    EditorClip.timeLine = Control(content, "clip_time_line", G.CTimeLineWidget)
    -- The time line's own close button has nothing to close here.
    local close = EditorClip.timeLine.GetWidget("button_close", false).get()
    if close then close.AddFlags(G.CBaseWidget.FlagHidden + G.CBaseWidget.FlagDisabled) end
    EditorClip.objects = {}
    EditorClip.frames = {}
    EditorClip.changed = false
    EditorClip.clip = nil
    EditorClip.ids = {}
    EditorClip.combo.ClearLines()
    for _, element in ipairs(ClipElements()) do
        local id = tostring(element.GetValue("id"))
        EditorClip.ids[#EditorClip.ids + 1] = id
        EditorClip.combo.AddLine(id)
    end
    HideGizmo()
    if #EditorClip.ids > 0 then
        EditorClip.combo.SelectLine(0, false)
        EditorClip.Open(EditorClip.ids[1])
    end
end

local ACTIONS = {
    clip_combo = function(action, sender)
        if action ~= "line_selected" then return end
        local id = EditorClip.ids[__cast(sender, G.CComboBoxWidget).GetSelectedLine() + 1]
        if id and (not EditorClip.clip or EditorClip.clip.id ~= id) then EditorClip.Open(id) end
    end,
    clip_save = function(action)
        if action == "pressed" then EditorClip.Save() end
    end,
    clip_gizmo = function(action)
        if action == "transform_ended" then WriteEditedKey() end
    end,
    clip_time_line = function(action)
        if action == "value_changed" then
            ShowFrame()
        elseif action == "key_point_selected" then
            EditSelectedKey()
        elseif action == "key_point_changed" or action == "key_point_changing_ended" then
            WriteKeyTimes()
        elseif action == "animation_selected" then
            HideGizmo()
            ToggleSpan()
        end
    end,
}

-- True when the action was the Clip tab's.
function EditorClip.OnAction(dialog, action, sender)
    if not EditorClip.content or not sender then return false end
    local handler = ACTIONS[tostring(sender.GetId())]
    if not handler then return false end
    handler(tostring(action), sender)
    return true
end

-- The view: the objects drawn in the clip's own coordinates, which the view
-- and the gizmo over it share (the gizmo passes on presses off its handles).
local function Pass() return false end
EditorClipView = {
    __CreateInstance = function() return "EditorClipView" end,
    OnChildAction = Pass,
    OnChar = Pass,
    OnKeyDown = Pass,
    OnKeyUp = Pass,
    OnMouseMove = Pass,
    -- A press inside the key's contour, off the gizmo's handles, moves it all.
    OnMouseDown = function(widget, pos, button, modifiers, broadcast)
        local gizmo = EditorClip.gizmo
        if broadcast or not gizmo or not EditorClip.editedKey then return false end
        local point = m.FloatVector(pos.X, pos.Y)
        if not gizmo.GetLocation().IsContains(point) then return false end
        gizmo.BeginMoving(point)
        return true
    end,
    OnMouseUp = Pass,
    OnDoubleClick = Pass,
    OnMouseWheel = Pass,
    Load = function() end,
    DoUpdate = function()
        for _, object in ipairs(EditorClip.objects or {}) do object.Update() end
        return true
    end,
    DoDraw = function(widget, renderer)
        for _, object in ipairs(EditorClip.objects or {}) do object.Draw(renderer) end
        return true
    end,
}
