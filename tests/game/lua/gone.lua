-- Values a script keeps after their native objects are gone. Each case makes
-- a value, has something destroy its object (native code, another call, the
-- resources, a reload, the collector), then uses the value once: the use
-- gives exactly one report, naming the class and saying that the object is
-- gone, and the state goes on. Without the binding's watch each use reads or
-- writes freed memory. __raw(value) is the object as native code hands it to
-- a script (a hook's argument): a value that neither owns nor keeps it.
local V = vorn.misc.FloatVector
local A = vorn.misc.anim
local G = vorn.gui
local app = vorn.core.g_Application
local resources = app.GetResourceManager()
Suite = {OnAction = function() end}

-- A clip of one image object, loaded from its element.
local function clip(object)
  local c = A.CClip()
  c.Load(__xml('<Clip id="c" x="0" y="0" w="64" h="64"><image id="' .. object .. '" vis="true" p="8 8"'
               .. ' py="-4 -4 4 -4 4 4 -4 4" c="#255 255 255 255" i_id="bar"/></Clip>'))
  return c
end

local cases = {
  {'a key state after ClearKeyStates', 'vorn.misc.anim.CClipObject.KeyState.Time', function()
    local object = A.CImageObject()
    object.InsertKeyState(100, true, A.CClipObjectState(), false)
    local key = object.FindKeyState(100)
    object.ClearKeyStates()
    return function() return key.Time end, object
  end},
  {'a key state written after DeleteKeyState', 'vorn.misc.anim.CClipObject.KeyState.Interpolate', function()
    local object = A.CImageObject()
    object.InsertKeyState(5, true, A.CClipObjectState(), false)
    local key = object.FindKeyState(5)
    object.DeleteKeyState(key, false)
    return function() key.Interpolate = false end, object
  end},
  {'a comparison through a member of a key state deleted', 'vorn.misc.FloatVector.__eq', function()
    local object = A.CImageObject()
    object.InsertKeyState(7, true, A.CClipObjectState(), false)
    local pos = object.FindKeyState(7).State.Pos
    object.ClearKeyStates()
    return function() return pos == V(0, 0) end, object
  end},
  {'a cast of a widget removed from its window', 'vorn.gui.CWidget: error', function()
    local w = window('controls')
    local check = __raw(w.GetWidget('check').get())
    w.RemoveWidget(check)
    frames(1)
    collectgarbage()
    return function() return __cast(check, G.CCheckboxWidget) end, w
  end},
  {'a path point after DeletePoint', 'vorn.misc.anim.CPath.Point.Pos', function()
    local path = A.CPath()
    path.AddAbsPoint(V(0, 0), V(0, 0), V(0, 0))
    path.AddAbsPoint(V(10, 0), V(10, 0), V(10, 0))
    local point = path.AddAbsPoint(V(5, 0), V(5, 0), V(5, 0))
    path.DeletePoint(point)
    return function() point.Pos = V(1, 1) end, path
  end},
  {'a point from GetPoint after DeletePoint, its position compared', 'vorn.misc.anim.CPath.Point.Pos', function()
    local path = A.CPath()
    path.AddAbsPoint(V(0, 0), V(0, 0), V(0, 0))
    path.AddAbsPoint(V(10, 0), V(10, 0), V(10, 0))
    local point = path.GetPoint(1)
    path.DeletePoint(point)
    -- The position is read only by the comparison.
    return function() return point.Pos == V(10, 0) end, path
  end},
  {'a path object given to SetPath, then collected', 'vorn.misc.anim.CPathObject.IsClosed', function()
    local object = A.CImageObject()
    local path = A.CPathObject()
    object.SetPath(path)
    object.SnapToPath(true)
    local seen = object.GetPath()
    path = nil
    collectgarbage()
    -- The object moves and draws without the path.
    object.SetPos(V(3, 4))
    eq(object.GetPath(), nil, 'the path is gone from the object')
    return function() return seen.IsClosed() end, object
  end},
  {'a texture removed while a sprite draws it', 'vorn.graphics.CAnimatedTexture.GetWidth', function()
    local w = window('controls')
    local sprite = G.CImageWidget('bar', 'sprite', 0, 0)
    w.AddWidget(G.CImageWidgetPtrT(sprite))
    local texture = resources.GetTexture('bar')
    frames(1)
    resources.RemoveTexture('bar')
    frames(1)
    eq(sprite.GetImage().GetTexture(), nil, 'the sprite has no texture')
    return function() return texture.GetWidth() end, w
  end},
  {'a font removed while a label and a text draw with it', 'vorn.graphics.CFont.GetStringWidth', function()
    local w = window('controls')
    local font = resources.GetFont('f')
    local label = G.CLabelWidget(font, 'abc', 'label', 0, 0)
    w.AddWidget(G.CLabelWidgetPtrT(label))
    local text = A.CTextObject()
    text.SetFont('f')
    text.SetText('abc')
    frames(1)
    resources.RemoveFont('f')
    frames(1)
    text.UpdateSize()
    eq(text.GetFont(), nil, 'the text has no font')
    return function() return font.GetStringWidth('ab') end, {w, text}
  end},
  {'a frame of a texture removed', 'vorn.graphics.CTexture.GetRect', function()
    local frame = resources.GetTexture('back').GetTexture(0)
    resources.RemoveTexture('back')
    return function() return frame.GetRect() end
  end},
  {'a timer found again after Destroy', 'vorn.core.CTimer.GetTime', function()
    local timers = app.GetTimeManager()
    local timer = timers.AttachTimer('gone', nil)
    local found = timers.GetTimer('gone')
    timer.Destroy()
    return function() return found.GetTime() end
  end},
  {'a settings group removed from its parent', 'vorn.core.CSettingsGroup.GetId', function()
    local settings = app.GetSettings()
    settings.AddChild(vorn.core.SettingsGroupPtrT(vorn.core.CSettingsGroup('kid')), 'kid')
    local kid = settings.GetChild('kid', false)
    settings.RemoveChild(kid)
    collectgarbage()
    return function() return kid.GetId() end
  end},
  {'a timer destroyed, given as a parent', 'vorn.core.CTimer: error', function()
    local timers = app.GetTimeManager()
    local parent = timers.AttachTimer('parent', nil)
    parent.Destroy()
    return function() return timers.AttachTimer('child', parent) end
  end},
  {'a settings group removed, given to a holder', 'vorn.core.CSettingsGroup: error', function()
    local settings = app.GetSettings()
    local kin = vorn.core.CSettingsGroup('kin')
    settings.AddChild(vorn.core.SettingsGroupPtrT(kin), 'kin')
    settings.RemoveChild(kin)
    collectgarbage()
    return function() return vorn.core.SettingsGroupPtrT(kin) end
  end},
  {'a state that native code released', "the state 'released' is closed", function()
    __state('released')
    local borrowed = vorn.lua.CLua.GetLua('released')
    __release_state('released')
    return function() return borrowed.Run('x = 1') end
  end},
  {'a state that native code deleted', 'vorn.lua.CLua.Run', function()
    __state('deleted')
    local borrowed = vorn.lua.CLua.GetLua('deleted')
    __delete_state('deleted')
    return function() return borrowed.Run('x = 1') end
  end},
  {'a widget removed from its window', 'vorn.gui.CWidget.GetId', function()
    local w = window('controls')
    local check = __raw(w.GetWidget('check').get())
    w.RemoveWidget(check)
    frames(1)
    collectgarbage()
    return function() return check.GetId() end, w
  end},
  {'a window taken from the tree', 'vorn.gui.CBaseWindow.GetId', function()
    local w = window('controls')
    local seen = __raw(test.root.GetChildWindow().get())
    w = nil
    test.root.RemoveChildWindow()
    collectgarbage()
    return function() return seen.GetId() end
  end},
  {'a clip object of a clip loaded again', 'vorn.misc.anim.CClipObject.GetPos', function()
    local c = clip('body')
    local body = hobe.Clip_GetObjectById(c, 'body')
    c.Load(__xml('<Clip id="d" x="0" y="0" w="8" h="8"/>'))
    return function() return body.GetPos() end, c
  end},
  {'a scene object removed from its scene', 'hobe.CBaseSceneObject.GetId', function()
    local scene = hobe.CScene()
    local held = hobe.CBaseSceneObjectPtrT(hobe.CImageObject())
    scene.InsertObject(held, nil)
    local object = __raw(held.get())
    held = nil
    scene.RemoveObject(object)
    collectgarbage()
    return function() return object.GetId() end, scene
  end},
  {'a selected tree node of a list cleared', 'get', function()
    local tree = G.CTreeWidget()
    local node = tree.AddNode(vorn.graphics.CImage('bar'), 'n', 0, 0)
    node.RaiseFlag(G.CTreeWidget.CNode.FlagSelected)
    local selected = G.CTreeWidget.SelectedNodesT()
    tree.GetSelectedNodes(selected)
    local first = selected.at(0)
    selected.clear()
    tree.Clear()
    node, tree = nil, nil
    return function() return first.get() end
  end},
  {"a hint reader's object list cleared", 'hobe.CBaseSceneObjectPtrT.get', function()
    local list = hobe.ObjectsT()
    list.push_back(hobe.CBaseSceneObjectPtrT(hobe.CImageObject()))
    local first = list.at(0)
    list.clear()
    return function() return first.get() end
  end},
  {'an element of a list popped', 'vorn.graphics.CRenderer.Resolution.Width', function()
    local modes = vorn.graphics.CRenderer.ResolutionsT(1)
    local first = modes.front()
    modes.pop_back()
    return function() return first.Width end
  end},
}

for _, case in ipairs(cases) do
  local name, expected, make = case[1], case[2], case[3]
  local use, keep = make()
  collectgarbage()
  __drain(1)
  local ok, err = pcall(use)
  local reports = __reports()
  if not ok then reports[#reports + 1] = tostring(err) end
  if #reports ~= 1 then fail(name .. ': ' .. #reports .. ' reports: ' .. table.concat(reports, ' | ')) end
  for _, text in ipairs(reports) do
    if not string.find(text, expected, 1, true) or not string.find(text, 'gone', 1, true) and
       not string.find(text, 'closed', 1, true) then
      fail(name .. ': the report does not say "' .. expected .. '" is gone: ' .. text)
    end
  end
  -- The state goes on: the next case runs in it.
  keep = nil
  collectgarbage()
end

-- Counted objects stay alive while a value counts them: a tree node and a time
-- line bar removed from their widgets still answer.
local tree = G.CTreeWidget()
local node = tree.AddNode(vorn.graphics.CImage('bar'), 'kept', 0, 0)
tree.RemoveNode(node)
tree = nil
collectgarbage()
eq(tostring(node.GetText()), 'kept')
local timeLine = __cast(window('editor').GetWidget('timeline', true).get(), G.CTimeLineWidget)
local bar = timeLine.AddAnimationBar('kept', 7)
timeLine.RemoveAnimationBar(bar)
collectgarbage()
eq(bar.GetUserData(), 7)
