-- The debug editor: with "debug" 1 or more in game.xml the menu gets an
-- Editor button that opens "editor_dialog" of properties/gui.xml. Its Level
-- tab shows the quest of properties/quest.xml as a tree (levels, scenes,
-- groups and objects) beside the selected scene drawn as the editor draws it,
-- with the gizmo over it; the selection follows both ways. Its Save writes the
-- quest as "quest.xml" into the data folder's "editor" folder, never into the
-- game's own files; the editor opens that file again while it is there, and
-- the line under the view says which quest is shown. Close (or Escape) asks
-- first while an edit is not saved. The Clip tab is filled by EditorClip
-- (scripts/editor_clip.lua) when that is loaded.
local log = vorn.lua.GetLog()
local levels = vorn.core.CLogClient
local app = vorn.core.g_Application
local G, g, m = vorn.gui, vorn.graphics, vorn.misc
local T = G.CTreeWidget
local B = hobe.CBaseSceneObject

Editor = {}

-- The user types of the tree's nodes.
local KIND_LEVEL, KIND_SCENE, KIND_GROUP, KIND_OBJECT = 1, 2, 3, 4
local GIZMO_FLAGS = G.CTransformationWidget.FlagCanResize + G.CTransformationWidget.FlagCanRotate
local EDITOR_BUTTON = { id = "editor", text = "Editor", x = 182, y = -120 }

local function Control(window, id, class)
    local widget = window.GetWidget(id, true).get()
    return widget and __cast(widget, class)
end

-- The model item of a node: levels and scenes by their number in the open
-- editor, groups and objects as the tree keeps them.
local function Item(node)
    if not node then return nil end
    local kind = node.GetUserType()
    if kind == KIND_LEVEL or kind == KIND_SCENE then return Editor.items[node.GetUserData()] end
    local object = hobe.IntToIntTreeNode(node.GetUserData())
    return object and __cast(object, B)
end

local function Icon(object)
    if object.GetType() == B.GroupType then return g.CImage("editor_icon_group") end
    if __cast(object, hobe.CClipObject) then return g.CImage("editor_icon_clip") end
    return g.CImage("editor_icon_image")
end

local function Text(item)
    local id = tostring(item.GetId())
    return id ~= "" and id or "(no id)"
end

-- The icon of an object hidden in the editor (or in a hidden group) is faded
-- (colours with four numbers take alpha first).
local SHOWN_ICON, HIDDEN_ICON = g.Color(255, 255, 255, 255), g.Color(70, 255, 255, 255)

local function ShowVisibility(node)
    local kind = node.GetUserType()
    if kind == KIND_GROUP or kind == KIND_OBJECT then
        local object = Item(node)
        local shown = object and not object.ReadFlag(B.FlagInvisible) and object.IsParentGroupVisible()
        node.GetIcon().SetColor(shown and SHOWN_ICON or HIDDEN_ICON)
    end
    local child = node.GetFirstChild()
    while child do
        ShowVisibility(child)
        child = child.GetNextSibling()
    end
end

local function AddGroup(tree, icon, text, parent, kind, data)
    local node = parent and tree.AddNode(icon, text, parent, kind, data) or tree.AddNode(icon, text, kind, data)
    node.RaiseFlag(T.CNode.FlagGroup)
    return node
end

local function AddObject(tree, object, parent)
    local data = hobe.TreeNodeToInt(object)
    if object.GetType() ~= B.GroupType then return tree.AddNode(Icon(object), Text(object), parent, KIND_OBJECT, data) end
    local node = AddGroup(tree, Icon(object), Text(object), parent, KIND_GROUP, data)
    local group = __cast(object, hobe.CSceneGroup)
    local states = group.GetChilds()
    while not states.IsEnd() do
        AddObject(tree, states.Get(), node)
        states.Next()
    end
    return node
end

local function Remember(item)
    Editor.items[#Editor.items + 1] = item
    return #Editor.items
end

local function FillTree(tree)
    tree.Clear()
    Editor.items = {}
    Editor.sceneNodes = {}
    local quest = Editor.quest
    local levelCursor = quest.GetLevels()
    while not levelCursor.IsEnd() do
        local level = levelCursor.Get()
        local levelNode = AddGroup(tree, g.CImage("editor_icon_level"), Text(level), nil, KIND_LEVEL, Remember(level))
        local scenes = level.GetScenes()
        while not scenes.IsEnd() do
            local scene = scenes.Get()
            local sceneNode = AddGroup(tree, g.CImage("editor_icon_scene"), Text(scene), levelNode, KIND_SCENE,
                                       Remember(scene))
            sceneNode.RaiseFlag(T.CNode.FlagExpanded)
            Editor.sceneNodes[#Editor.sceneNodes + 1] = sceneNode
            local objects = scene.GetObjects()
            while not objects.IsEnd() do
                AddObject(tree, objects.Get(), sceneNode)
                objects.Next()
            end
            ShowVisibility(sceneNode)
            scenes.Next()
        end
        levelNode.RaiseFlag(T.CNode.FlagExpanded)
        levelCursor.Next()
    end
    tree.UpdateNodes()
end

-- The scene a node lies in, or nil above the scenes.
local function SceneOf(node)
    while node do
        if node.GetUserType() == KIND_SCENE then return Item(node) end
        node = node.GetParent()
    end
    return nil
end

-- Selection and the gizmo -------------------------------------------------

-- The objects the gizmo turns: the selected objects, a selected group's states in its place.
local function Transformed(scene)
    local list = {}
    local childs = scene.GetChilds()
    while not childs.IsEnd() do
        local object = childs.Get()
        local group = object.GetParentGroup()
        if object.ReadFlag(B.FlagSelected) or (group and group.ReadFlag(B.FlagSelected)) then
            list[#list + 1] = object
        end
        childs.Next()
    end
    return list
end

local function SceneOffset()
    return Editor.scene and Editor.scene.GetOffset() or m.FloatVector(0, 0)
end

local function LocationOf(object)
    local size, offset = object.GetSize(), SceneOffset()
    local pos = object.GetPos()
    return m.Location(m.FloatVector(pos.X + offset.X, pos.Y + offset.Y),
                      m.Poly4FromRect(m.FloatRect(-size.X / 2, -size.Y / 2, size.X, size.Y)), object.GetAngle())
end

function Editor.FitGizmo()
    local gizmo = Editor.gizmo
    if not gizmo then return end
    gizmo.ResetTransformingLocations()
    Editor.transformed = Editor.scene and Transformed(Editor.scene) or {}
    for _, object in ipairs(Editor.transformed) do gizmo.AddTransformingLocation(LocationOf(object)) end
    if #Editor.transformed == 0 then
        gizmo.AddFlags(G.CBaseWidget.FlagHidden)
        return
    end
    gizmo.RemFlags(G.CBaseWidget.FlagHidden)
    gizmo.FitLocation(false)
    gizmo.PivotToCenter()
end

-- The gizmo's locations back into the objects: centre, turn and size of each outline.
local function ReadGizmo()
    local gizmo, offset = Editor.gizmo, SceneOffset()
    Editor.changed = true
    local location = m.Location()
    local found = gizmo.GetFirstTransformingLocation(location)
    for _, object in ipairs(Editor.transformed or {}) do
        if not found then break end
        local poly = location.GetPoly()
        local p0, p1, p3 = poly.Point(0), poly.Point(1), poly.Point(3)
        local cx = (p0.X + poly.Point(2).X) / 2
        local cy = (p0.Y + poly.Point(2).Y) / 2
        object.SetPos(m.FloatVector(cx - offset.X, cy - offset.Y))
        object.SetAngle(math.atan2(p1.Y - p0.Y, p1.X - p0.X))
        object.SetSize(m.FloatVector(math.sqrt((p1.X - p0.X) ^ 2 + (p1.Y - p0.Y) ^ 2),
                                     math.sqrt((p3.X - p0.X) ^ 2 + (p3.Y - p0.Y) ^ 2)))
        found = gizmo.GetNextTransformingLocation(location)
    end
end

local function TreeRoot()
    local first = Editor.tree.GetFirstNode()
    return first and first.GetParent()
end

-- The tree's selection into the model; the scene of the first selected node
-- (a scene or an object in it) is shown.
local function SelectionFromTree()
    local root = TreeRoot()
    if not root then return end
    hobe.SincSelection(root, false)
    local nodes = T.SelectedNodesT()
    Editor.tree.GetSelectedNodes(nodes)
    if nodes.size() > 0 then Editor.scene = SceneOf(nodes.front()) or Editor.scene end
    Editor.FitGizmo()
end

-- The model's selection into the tree, where it takes the place of a selected scene.
local function SelectionToTree()
    local root = TreeRoot()
    if not root then return end
    hobe.SincSelection(root, true)
    for _, node in ipairs(Editor.sceneNodes or {}) do node.ClearFlag(T.CNode.FlagSelected) end
    Editor.tree.UpdateNodes()
    Editor.FitGizmo()
end

-- Clears the selection of every object of the scene and selects the one given (or none).
function Editor.SelectInScene(object)
    local scene = Editor.scene
    if not scene then return end
    local childs = scene.GetChilds()
    while not childs.IsEnd() do
        local child = childs.Get()
        child.ClearFlag(B.FlagSelected)
        local group = child.GetParentGroup()
        if group then group.ClearFlag(B.FlagSelected) end
        childs.Next()
    end
    if object then object.RaiseFlag(B.FlagSelected) end
    SelectionToTree()
end

-- The topmost shown object of the scene under a point of the view (a state stands for its group).
local function ObjectAt(point)
    local scene = Editor.scene
    if not scene then return nil end
    local offset = SceneOffset()
    local childs = scene.GetChilds()
    while not childs.IsEnd() do
        local object = childs.Get()
        local shown = not object.ReadFlag(B.FlagInvisible) and object.IsParentGroupVisible() and
                          not object.ReadObjectFlag(B.ObjectFlagHidden)
        if shown and object.GetPoly().IsContains(point.X - offset.X, point.Y - offset.Y) then
            return object.GetParentGroup() or object
        end
        childs.Next()
    end
    return nil
end

-- The tree's handler ------------------------------------------------------

local function SameNode(a, b)
    return a ~= nil and b ~= nil and a.GetUserType() == b.GetUserType() and a.GetUserData() == b.GetUserData()
end

-- The node's item taken out of its former scene or group and put in the new
-- one after its new previous sibling's.
local function Container(node)
    if not node then return nil end
    local kind = node.GetUserType()
    if kind == KIND_SCENE then return Item(node), nil end
    if kind == KIND_GROUP then return SceneOf(node), __cast(Item(node), hobe.CSceneGroup) end
    return nil
end

local function FollowMove(node, formerParent)
    local object, parent = Item(node), node.GetParent()
    local previous = node.GetPrevSibling()
    local after = previous and Item(previous) or nil
    local formerScene, formerGroup = Container(formerParent)
    local scene, group = Container(parent)
    if not object or not scene then return end
    if formerGroup then formerGroup.RemoveChild(object) elseif formerScene then formerScene.RemoveObject(object) end
    if group then group.InsertChild(object, after) else scene.InsertObject(object, after) end
    if formerScene then formerScene.UpdateTotalChildList() end
    scene.UpdateTotalChildList()
    Editor.changed = true
    log.LogString(levels.Info, "editor.lua: " .. Text(object) .. " moved")
end

local function Movable(node)
    local kind = node.GetUserType()
    return kind == KIND_GROUP or kind == KIND_OBJECT
end

function Editor.OnTreeEvent(tree, event, node, second)
    if event == T.EventNodeMoved then
        FollowMove(node, second)
    elseif event == T.EventCheckNodeParent then
        -- Objects and groups stay within their scene or group.
        return Movable(node) and SameNode(node.GetParent(), second)
    elseif event == T.EventIconClicked then
        local object = Movable(node) and Item(node)
        if not object then return false end
        if object.ReadFlag(B.FlagInvisible) then
            object.ClearFlag(B.FlagInvisible)
        else
            object.RaiseFlag(B.FlagInvisible)
        end
        ShowVisibility(node)
        Editor.changed = true
        return true
    elseif event == T.EventTextDoubleClick then
        local object = Movable(node) and Item(node)
        if not object then return false end
        local hint = Control(Editor.dialog, "editor_hint", G.CLabelWidget)
        if hint then hint.SetText(object.GetHint()) end
        return true
    elseif event == T.EventOnNodeSelection then
        return Movable(node) or node.GetUserType() == KIND_SCENE
    end
    return true
end

-- The scene view ------------------------------------------------------------

-- The overload table of "editor_scene": draws the selected scene as the editor
-- does; a click selects the object under it, and a click on a selected one
-- drags the gizmo with it.
editorScene = {
    __CreateInstance = function() return "" end,
    Load = function(widget, element, templates) end,
    OnChildAction = function(widget, action, sender) return false end,
    OnChar = function(widget, char, modifiers, keyData, broadcast) return false end,
    OnKeyDown = function(widget, key, modifiers, keyData, broadcast) return false end,
    OnKeyUp = function(widget, key, modifiers, keyData, broadcast) return false end,
    OnMouseMove = function(widget, point, modifiers, broadcast) return false end,
    OnMouseDown = function(widget, point, button, modifiers, broadcast)
        if broadcast then return false end
        local object = ObjectAt(point)
        if object and object.ReadFlag(B.FlagSelected) and Editor.gizmo then
            Editor.gizmo.BeginMoving(m.FloatVector(point.X, point.Y))
            return true
        end
        Editor.SelectInScene(object)
        return true
    end,
    OnMouseUp = function(widget, point, button, modifiers, broadcast) return false end,
    OnDoubleClick = function(widget, point, modifiers, broadcast) return false end,
    OnMouseWheel = function(widget, point, delta, modifiers, broadcast) return false end,
    DoUpdate = function(widget) return true end,
    DoDraw = function(widget, renderer)
        if Editor.scene then Editor.scene.DrawInEditor(renderer) end
        return true
    end,
}

-- Saving ----------------------------------------------------------------------

-- The data folder's "editor" folder, which the game makes when "debug" is
-- on; nil without a data folder. The Clip tab saves there too.
function Editor.SaveFolder()
    local data = tostring(app.GetAppDataFolder().c_str())
    if data == "" then return nil end
    return data .. "/editor"
end

local SAVE_NAME = "quest.xml"

-- The line under Save.
local function ShowState(text)
    local state = Editor.dialog and Control(Editor.dialog, "editor_state", G.CLabelWidget)
    if state then state.SetText(text) end
end

-- Logged, and said under Save.
local function Refuse(text)
    log.LogString(levels.Warning, "editor.lua: " .. text)
    ShowState("Not saved: " .. text)
    return nil
end

-- Every level through its own Save, as the quest file holds them; the path
-- written, or nil.
function Editor.Save()
    local folder = Editor.SaveFolder()
    if not Editor.quest then return Refuse("no quest is open") end
    if not folder then return Refuse("the game has no data folder") end
    local writer = m.CXmlWriter()
    local root = m.CXmlElement(writer, "Quest")
    local levelCursor = Editor.quest.GetLevels()
    while not levelCursor.IsEnd() do
        levelCursor.Get().Save(root, false)
        levelCursor.Next()
    end
    root.Flush()
    local path = folder .. "/" .. SAVE_NAME
    if not writer.SaveToFile(path) then return Refuse("\"" .. path .. "\" cannot be written") end
    Editor.changed = false
    log.LogString(levels.Info, "editor.lua: saved " .. path)
    ShowState("Saved as " .. SAVE_NAME .. " in the data folder's \"editor\" folder: " .. path)
    return path
end

-- The quest saved by the editor when there is one, else the game's own, with
-- the line that says which it is. A save that cannot be read is said, and
-- kept by the settings reader before a save replaces it: so any entry of that
-- name goes to the reader, also one that cannot be opened.
local function LoadQuest()
    local quest = hobe.CQuest()
    local folder = Editor.SaveFolder()
    local path = folder and folder .. "/" .. SAVE_NAME
    if path and lfs.attributes(path, "mode") then
        local settings = vorn.core.CSettings()
        local element = settings.LoadXml(path) and settings.GetChildRef("level", true)
        if element then
            -- The first level and the elements after it, as the game reads its own file.
            local previous = nil
            while element do
                local level = hobe.CLevel()
                level.Load(element, false)
                quest.InsertLevel(level, previous)
                previous = level
                element = element.GetNextSiblingRef()
            end
            log.LogString(levels.Info, "editor.lua: opened " .. path)
            return quest, "Opened the quest saved as " .. path
        end
        log.LogString(levels.Warning, "editor.lua: \"" .. path .. "\" holds no level; the game's quest is shown")
        quest.Load()
        return quest, "The saved " .. path .. " holds no level: the game's quest is shown"
    end
    quest.Load()
    return quest, ""
end

-- The dialog ------------------------------------------------------------------

local function Unsaved()
    return Editor.changed or (EditorClip ~= nil and EditorClip.changed == true)
end

-- Closes the editor; with an edit not saved, once the question is answered Yes.
function Editor.Close(window)
    if Unsaved() and not MenuSupport.Confirm(window, "Close the editor? The changes not saved are lost.") then
        return
    end
    window.EndModal(0)
end

-- The overload table of "editor_dialog". The gizmo leaves the cursor hidden
-- when the pointer leaves its handles: every move shows the pointer first.
-- Escape closes the editor, as Close does.
local KEY_ESCAPE = 27

editorDialog = {
    OnChildAction = function(window, action, sender)
        action = tostring(action)
        if EditorClip and EditorClip.OnAction and EditorClip.OnAction(window, action, sender) then return end
        local id = tostring(sender.GetId())
        if id == "editor_tree" and action == "selection_changed" then
            SelectionFromTree()
        elseif id == "editor_gizmo" and action == "changed" then
            ReadGizmo()
        elseif id == "editor_save" and action == "pressed" then
            Editor.Save()
        elseif id == "editor_close" and action == "pressed" then
            Editor.Close(window)
        end
    end,
    OnChar = function(window, char, modifiers, keyData, broadcast)
        return window.SuperOnChar(char, modifiers, keyData, broadcast)
    end,
    OnKeyDown = function(window, key, modifiers, keyData, broadcast)
        if key == KEY_ESCAPE then
            Editor.Close(window)
            return true
        end
        return window.SuperOnKeyDown(key, modifiers, keyData, broadcast)
    end,
    OnKeyUp = function(window, key, modifiers, keyData, broadcast)
        return window.SuperOnKeyUp(key, modifiers, keyData, broadcast)
    end,
    OnMouseMove = function(window, point, modifiers, broadcast)
        G.g_Cursor.Instance().SetCursor(G.CCursor.CursorPointer)
        return window.SuperOnMouseMove(point, modifiers, broadcast)
    end,
    OnMouseDown = function(window, point, button, modifiers, broadcast)
        return window.SuperOnMouseDown(point, button, modifiers, broadcast)
    end,
    OnMouseUp = function(window, point, button, modifiers, broadcast)
        return window.SuperOnMouseUp(point, button, modifiers, broadcast)
    end,
    OnDoubleClick = function(window, point, modifiers, broadcast)
        return window.SuperOnDoubleClick(point, modifiers, broadcast)
    end,
    OnMouseWheel = function(window, point, delta, modifiers, broadcast)
        return window.SuperOnMouseWheel(point, delta, modifiers, broadcast)
    end,
    DoUpdate = function(window) end,
    DoDraw = function(window, renderer) end,
}

-- Loads the dialog and its quest; nil when the dialog cannot be loaded.
function Editor.Load()
    local dialog = MenuSupport.LoadWindow("editor_dialog", "editor.lua")
    if not dialog then return nil end
    Editor.dialog = dialog
    Editor.tree = Control(dialog, "editor_tree", G.CTreeWidget)
    Editor.gizmo = Control(dialog, "editor_gizmo", G.CTransformationWidget)
    local view = dialog.GetWidget("editor_view", true).get()
    for _, id in ipairs({ "editor_scene", "editor_gizmo" }) do
        local widget = dialog.GetWidget(id, true).get()
        if widget and view then
            widget.SetOffset(0, 0)
            widget.SetSize(view.GetSize().X, view.GetSize().Y)
        end
    end
    -- A swinging clip or a large object stays inside the view; the gizmo's
    -- handles may reach past its edge.
    local sceneView = dialog.GetWidget("editor_scene", true).get()
    if sceneView then sceneView.AddFlags(G.CBaseWidget.FlagClipDraw) end
    if Editor.gizmo then Editor.gizmo.SetTransformFlags(GIZMO_FLAGS) end
    local opened
    Editor.quest, opened = LoadQuest()
    Editor.changed = false
    ShowState(opened)
    Editor.transformed = {}
    -- The first level's first scene shows until a selection picks another.
    local firstLevel = Editor.quest.GetLevels()
    Editor.scene = not firstLevel.IsEnd() and firstLevel.Get().GetScenes().Get() or nil
    if Editor.tree then
        Editor.tree.SetEventHandler(vorn.lua.CLua.GetLua("main"), "Editor.OnTreeEvent")
        FillTree(Editor.tree)
    end
    Editor.FitGizmo()
    if EditorClip and EditorClip.Build then EditorClip.Build(dialog.GetWidget("clip_panel", true).get(), dialog) end
    return dialog
end

function Editor.Open(menu)
    local dialog = Editor.Load()
    if not dialog then return end
    log.LogString(levels.Info, "editor.lua: editor opened")
    menu.DoModal(dialog)
    Editor.dialog, Editor.tree, Editor.gizmo = nil, nil, nil
end

-- The menu --------------------------------------------------------------------

function Editor.OpenOn(menu)
    if app.GetDebugLevel() < 1 then return end
    local font = app.GetResourceManager().GetFont("white_font_16")
    menu.AddWidget(MenuSupport.NewMenuButton(font, EDITOR_BUTTON.id, EDITOR_BUTTON.text, EDITOR_BUTTON.x,
                                             EDITOR_BUTTON.y))
end

-- Wrapped once: run again (its file changed), it finds its own hooks in place.
if menu.OnChildAction ~= editorActionHook then
    local menuChildAction = menu.OnChildAction
    editorActionHook = function(window, action, sender)
        if tostring(action) == "pressed" and tostring(sender.GetId()) == EDITOR_BUTTON.id then
            Editor.Open(window)
            return
        end
        return menuChildAction(window, action, sender)
    end
    menu.OnChildAction = editorActionHook
end
-- The menu's button goes on with News and Feedback, which main.lua's Run puts there.
if News.OpenOn ~= editorOpenOnHook then
    local newsOpenOn = News.OpenOn
    editorOpenOnHook = function(menu)
        newsOpenOn(menu)
        Editor.OpenOn(menu)
    end
    News.OpenOn = editorOpenOnHook
end
