-- Fonts and pictures of the resources that native objects draw with: a
-- script may remove one while a widget, a clip object, a font or the cursor
-- still uses it. Each case shows its objects, removes a resource they use,
-- then updates and draws them again: they go on without it, nothing is
-- reported, and nothing reads the removed resource. The resources come back
-- before the next case.
local G = vorn.gui
local app = vorn.core.g_Application
local resources = app.GetResourceManager()
local cursor = G.g_Cursor.Instance()
Suite = {OnAction = function() end}

local definitions = __xml('<Resources><image id="bar" file="images/bar.png"/>'
                          .. '<image id="glyphs" file="images/glyphs.png"/>'
                          .. '<font id="f" file="fonts/font.xml" image="glyphs"/></Resources>')

-- The editor's time line with a bar and a key point, whose labels use the
-- line's font and whose key point draws the line's pictures.
local function editor()
  local w = window('editor')
  local line = __cast(w.GetWidget('timeline', true).get(), G.CTimeLineWidget)
  local bar = line.AddAnimationBar('bar', 1)
  local point = bar.InsertKeyPoint(0, false, 0)
  point.AddStateImage(0, 'bar')
  point.SetState(0)
  return {w, bar, point}
end

-- A clip widget drawing an image object of "bar" and a text object in "f" on "bar".
local function clip()
  local w = window('controls')
  local widget = G.CClipWidget('clip', 0, 0)
  widget.GetClip().Load(__xml('<Clip id="c" x="0" y="0" w="64" h="64">'
    .. '<image id="i" vis="true" p="8 8" py="-4 -4 4 -4 4 4 -4 4" c="#255 255 255 255" i_id="bar"/>'
    .. '<text id="t" vis="true" p="32 50" py="-30 -8 30 -8 30 8 -30 8" c="#255 255 255 255" tx="abc" ft="f"'
    .. ' bk="bar" bnd="0 0 60 16" ins="1 1 1 1"/></Clip>'))
  w.AddWidget(G.CClipWidgetPtrT(widget))
  return w
end

local function customCursor()
  cursor.EnableCustomCursors(true)
  cursor.SetCustomCursor(resources.GetTexture('bar'))
  cursor.SetCursor(G.CCursor.CursorCustom)
end

local cases = {
  {'a list, a combo box and check boxes in their font', 'f', function() return window('controls') end},
  {'an edit box, tabs and a table in their font', 'f', function() return window('forms') end},
  {"an edit box's back picture", 'bar', function() return window('forms') end},
  {'a tree and a time line in their font', 'f', editor},
  {"a time line's pictures", 'bar', editor},
  {"a clip's image and text objects' picture", 'bar', clip},
  {"a clip's text object's font", 'f', clip},
  {"the cursor's custom picture", 'bar', customCursor},
  -- Last: the font keeps no picture from here on.
  {"a font's glyph picture", 'glyphs', function() return window('forms') end},
}

for _, case in ipairs(cases) do
  local name, resource, show = case[1], case[2], case[3]
  local kept = show()
  frames(2)
  if resource == 'f' then resources.RemoveFont(resource) else resources.RemoveTexture(resource) end
  collectgarbage()
  -- A move shows the pointer; a custom cursor set after it is drawn again.
  __post('move', 10, 10)
  if show == customCursor then cursor.SetCursor(G.CCursor.CursorCustom) end
  frames(2)
  local reports = __reports()
  if #reports > 0 then fail(name .. ': ' .. table.concat(reports, ' | ')) end
  kept = nil
  test.root.RemoveChildWindow()
  cursor.SetCursor(G.CCursor.CursorPointer)
  resources.LoadResources(definitions)
  frames(1)
end
