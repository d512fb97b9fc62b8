
-- Values kept after their native objects are gone, played by the game itself:
-- this text follows the demo's scripts/main.lua. Once the menu runs, each
-- case logs "gone case: <name>", runs its steps a few updates apart and then
-- uses its value as a game maker's script would. The use of a value whose
-- object is gone reports one error naming the class through the state's
-- error path, and the game goes on. A value that counts its object (or
-- copies it) keeps it, and its use answers ("gone case answers: ...").
local Gone = {}
do
  local A = vorn.misc.anim
  local G = vorn.gui
  local V = vorn.misc.FloatVector
  local app = vorn.core.g_Application
  local resources = app.GetResourceManager()
  local log = vorn.lua.GetLog()
  local levels = vorn.core.CLogClient
  local function say(text) log.LogString(levels.Info, text) end
  local function answers(value) say('gone case answers: ' .. tostring(value)) end
  local function main() return app.GetMainWindow().get() end

  -- Each case: its name and a function giving its steps; the last step is the use.
  Gone.cases = {
    {'a key state after ClearKeyStates', function()
      local object, key = A.CImageObject(), nil
      return {function()
        object.InsertKeyState(100, true, A.CClipObjectState(), false)
        key = object.FindKeyState(100)
        object.ClearKeyStates()
      end, function() return key.Time end}
    end},
    {'a path point after DeletePoint', function()
      local path, point = A.CPath(), nil
      return {function()
        path.AddAbsPoint(V(0, 0), V(0, 0), V(0, 0))
        path.AddAbsPoint(V(10, 0), V(10, 0), V(10, 0))
        point = path.GetPoint(1)
        path.DeletePoint(point)
      end, function() return point.Pos == V(10, 0) end}
    end},
    {'a path given to SetPath, then collected', function()
      local object, seen = A.CImageObject(), nil
      return {function()
        local path = A.CPathObject()
        object.SetPath(path)
        object.SnapToPath(true)
        seen = object.GetPath()
        path = nil
      end, function()
        -- The object moves without its path.
        object.SetPos(V(3, 4))
        return seen.IsClosed()
      end}
    end},
    {'a texture removed while an image draws it', function()
      local sprite, texture
      return {function()
        sprite = G.CImageWidget('strip', 'gone_sprite', 0, 0)
        main().AddWidget(G.CImageWidgetPtrT(sprite))
        texture = resources.GetTexture('strip')
      end, function() resources.RemoveTexture('strip') end, function()
        main().RemoveWidget(sprite)
        return texture.GetWidth()
      end}
    end},
    {'a frame of a texture removed', function()
      local frame
      return {function()
        frame = resources.GetTexture('signboard').GetTexture(0)
        resources.RemoveTexture('signboard')
      end, function() return frame.GetRect() end}
    end},
    {'a font removed while a label and a text draw with it', function()
      local label, text, font = nil, A.CTextObject(), nil
      return {function()
        font = resources.GetFont('edit_font_16')
        label = G.CLabelWidget(font, 'abc', 'gone_label', 0, 0)
        main().AddWidget(G.CLabelWidgetPtrT(label))
        text.SetFont('edit_font_16')
        text.SetText('abc')
      end, function() resources.RemoveFont('edit_font_16') end, function()
        text.UpdateSize()
        main().RemoveWidget(label)
        return font.GetStringWidth('ab')
      end}
    end},
    {'a timer found again after Destroy', function()
      local found
      return {function()
        local timers = app.GetTimeManager()
        local timer = timers.AttachTimer('gone', nil)
        found = timers.GetTimer('gone')
        timer.Destroy()
      end, function() return found.GetTime() end}
    end},
    {'a settings group removed from its parent', function()
      local kid
      return {function()
        local settings = app.GetSettings()
        settings.AddChild(vorn.core.SettingsGroupPtrT(vorn.core.CSettingsGroup('gone_kid')), 'gone_kid')
        kid = settings.GetChild('gone_kid', false)
        settings.RemoveChild(kid)
      end, function() return kid.GetId() end}
    end},
    {'a borrow of a level state closed', function()
      local borrowed
      return {function()
        local level = vorn.lua.CLua('gone_level', false)
        borrowed = vorn.lua.CLua.GetLua('gone_level')
        level = nil
      end, function() return borrowed.Run('x = 1') end}
    end},
    {'a widget removed from its window', function()
      local outer, seen = G.CWidget('gone_outer', 0, 0), nil
      local inner = G.CWidget('gone_inner', 0, 0)
      return {function()
        outer.AddWidget(G.CWidgetPtrT(inner))
        main().AddWidget(G.CWidgetPtrT(outer))
        seen = inner.GetParentWidget()
      end, function()
        main().RemoveWidget(outer)
        outer = nil
      end, function() return seen.GetId() end}
    end},
    {'a window taken from the tree', function()
      local seen
      return {function()
        local outer, inner = G.CBaseWindow('gone_outer'), G.CBaseWindow('gone_inner')
        outer.AddChildWindow(G.CBaseWindowPtrT(inner))
        Gone.inner = inner
        seen = inner.GetParentWindow()
        main().AddChildWindow(G.CBaseWindowPtrT(outer))
      end, function() main().RemoveChildWindow() end, function() return seen.GetId() end}
    end},
    {'a clip object of a clip loaded again', function()
      local clip, object = A.CClip(), nil
      return {function()
        clip.Load('lantern')
        object = hobe.Clip_GetObjectById(clip, 'lantern')
        clip.Load('title_glow')
      end, function() return object.GetPos() end}
    end},
    {'a scene object removed from its scene', function()
      local scene, object = hobe.CScene(), hobe.CImageObject()
      return {function()
        object.SetId('gone_object')
        scene.InsertObject(hobe.CBaseSceneObjectPtrT(object), nil)
        scene.RemoveObject(object)
      end, function() answers(object.GetId()) end}
    end},
    {'a tree node removed from its tree', function()
      local tree, node = G.CTreeWidget(), nil
      return {function()
        node = tree.AddNode(vorn.graphics.CImage('particle'), 'gone_node', 0, 0)
        tree.RemoveNode(node)
        tree = nil
      end, function() answers(node.GetText()) end}
    end},
    {'a selected tree node of a list cleared', function()
      local first
      return {function()
        local tree = G.CTreeWidget()
        local node = tree.AddNode(vorn.graphics.CImage('particle'), 'n', 0, 0)
        node.RaiseFlag(G.CTreeWidget.CNode.FlagSelected)
        local selected = G.CTreeWidget.SelectedNodesT()
        tree.GetSelectedNodes(selected)
        first = selected.at(0)
        selected.clear()
        tree.Clear()
      end, function() return first.get() end}
    end},
    {'a time line bar and key point removed', function()
      local panel, bar, point
      return {function()
        panel = MenuSupport.LoadWindow('editor_clip_panel', 'gone')
        local line = __cast(panel.GetWidget('clip_time_line', true).get(), G.CTimeLineWidget)
        bar = line.AddAnimationBar('gone_bar', 7)
        point = bar.InsertKeyPoint(0, false, 0)
        bar.RemoveKeyPoint(point)
        line.RemoveAnimationBar(bar)
        panel = nil
      end, function() answers(bar.GetUserData() .. ' ' .. tostring(point.IsInterpolate())) end}
    end},
    {"a hint reader's object list cleared", function()
      local first
      return {function()
        local list = hobe.ObjectsT()
        list.push_back(hobe.CBaseSceneObjectPtrT(hobe.CImageObject()))
        first = list.at(0)
        list.clear()
      end, function() return first.get() end}
    end},
    -- Values a script hands to native owners: a particle system owns its
    -- timer, a window holder made from a text leaves the text to the script.
    {'a particle system whose timer the script destroys', function()
      local timer, system
      return {function()
        timer = app.GetTimeManager().AttachTimer('gone_particles', nil)
        system = vorn.graphics.CParticleSystem(timer)
      end, function() timer.Destroy() end, function()
        system.Update()
        system = nil
      end}
    end},
    {"a particle system given the game's main timer", function()
      return {function()
        local system = vorn.graphics.CParticleSystem(app.GetTimeManager().GetTimer('main'))
        system = nil
      end, function() collectgarbage() end}
    end},
    {'a window holder made from a text', function()
      local text = std.wstring('gone_text')
      return {function()
        local held = G.CBaseWindowPtrT(text)
        answers(held.GetId().c_str() .. ' ' .. text.c_str())
      end}
    end},
    -- With no modal loop running, EndModal asks the game to close: the close
    -- hook answers, here by keeping the game open.
    {'EndModal on a window that runs no modal loop', function()
      local close = quest.OnClose
      return {function()
        quest.OnClose = function()
          quest.OnClose = close
          answers('the close hook ran')
          return false
        end
        main().EndModal(3)
      end, function() end}
    end},
  }

  -- The cases run one after the other, a few updates of the menu apart,
  -- once it has had time to grow in.
  local wait, index, steps = 20, 0, nil
  local baseUpdate = menu.DoUpdate
  menu.DoUpdate = function(window)
    baseUpdate(window)
    if index > #Gone.cases then return end
    if wait > 0 then
      wait = wait - 1
      return
    end
    wait = 3
    if not steps or #steps == 0 then
      index = index + 1
      local case = Gone.cases[index]
      if not case then
        say('gone cases done')
        return
      end
      say('gone case: ' .. case[1])
      steps = case[2]()
    end
    local step = table.remove(steps, 1)
    step()
    collectgarbage()
  end
end
