-- The tree, its nodes, the Lua handler and the selection container.
local G = vorn.gui
local T = G.CTreeWidget
Suite = {OnAction = function() end}

local w = window('editor')
local tree = __cast(w.GetWidget('tree').get(), T)
frames(1)

local log = {}
local answer = true
H = {}
function H.f(t, event, node, second)
  log[#log + 1] = event
  if answer == 'error' then error('handler failed', 0) end
  return answer
end
tree.SetEventHandler(vorn.lua.CLua.GetLua('main'), 'H.f')
local icon = vorn.graphics.CImage('')
local g = tree.AddNode(icon, 'g', 0, 0)
g.RaiseFlag(T.CNode.FlagGroup)
g.RaiseFlag(T.CNode.FlagExpanded)
local leaf = tree.AddNode(icon, 'leaf', g, 1, 42)
eq(log[1], T.EventNodeAdded)
eq(tostring(leaf.GetParent().GetText()), 'g')
eq(tree.FindNodeByUserData(42).GetUserType(), 1)
eq(tree.GetFirstNode().GetFirstChild().GetUserData(), 42)

-- Moves between g and the root under each answer; the handler's name is
-- looked up at every event.
local function toggle()
  local dest = tostring(leaf.GetParent().GetText()) == 'g' and g.GetParent() or g
  return tree.MoveNode(leaf, dest, nil)
end
local answers = {{true, true}, {1, true}, {0, false}}
for _, case in ipairs(answers) do
  answer = case[1]
  eq(toggle(), case[2], 'answer ' .. tostring(case[1]))
end
for _, bad in ipairs({'nil', 'yes', 'error'}) do
  answer = bad == 'nil' and nil or bad
  expect_report('', function() eq(toggle(), false, 'answer ' .. bad) end)
end
log = {}
H.f = function(t, event) log[#log + 1] = 'new' .. event return false end
eq(toggle(), false, 'the replaced handler')
eq(log[1], 'new' .. T.EventCheckNodeParent)
H.f = nil
expect_report('', function() eq(toggle(), false, 'missing handler') end)
H.f = function() return true end

-- Node methods and const forms.
leaf.SetText('renamed')
eq(tostring(leaf.GetText()), 'renamed')
leaf.SetUserType(5)
eq(leaf.GetUserType(), 5)
leaf.RaiseFlag(T.CNode.FlagSelected)
eq(leaf.ReadFlag(T.CNode.FlagSelected), true)
local cleaf = __const(leaf)
eq(tostring(cleaf.GetText()), 'renamed')
eq(cleaf.GetUserType(), 5)
eq(type(cleaf.GetIcon()), 'userdata')
eq(__get_typeex(cleaf.GetParent()) ~= nil, true)
expect_report(' const', function() cleaf.SetText('x') end)
expect_report(' const', function() cleaf.RaiseFlag(1) end)
__const(leaf, false)

-- The selection container.
g.RaiseFlag(T.CNode.FlagSelected)
local nodes = T.SelectedNodesT()
tree.GetSelectedNodes(nodes)
eq(nodes.size(), 2)
eq(tostring(nodes.front().GetText()), 'g')
eq(tostring(nodes.back().GetText()), 'renamed')
nodes.pop_back()
eq(nodes.size(), 1)
nodes.push_back(leaf)
eq(nodes.size(), 2)
eq(nodes.max_size() > 2, true)
local other = T.SelectedNodesT()
other.assign(3, g)
eq(other.size(), 3)
nodes.swap(other)
eq(nodes.size(), 3)
eq(other.size(), 2)
nodes.resize(1, g)
eq(nodes.size(), 1)
eq(type(nodes.insert), 'function')

-- FindNodeByPos: the node is the result, the rectangle is filled.
tree.UpdateNodes()
frames(1)
local rect = vorn.misc.FloatRect(1, 2, 3, 4)
local hit = tree.FindNodeByPos(vorn.misc.FloatVector(10, 5), nil, rect)
eq(hit and tostring(hit.GetText()), 'g', 'hit')
eq(rect.Width .. ' ' .. rect.Height, '26 21', 'the row filled in')
local miss = tree.FindNodeByPos(vorn.misc.FloatVector(30, 190), g, rect)
eq(miss, nil, 'miss')
eq(rect.Width + rect.Height + rect.X + rect.Y, 0, 'zero rectangle on a miss')

tree.ScrollToNode(leaf)
tree.SetScrollValue(true, 0)
eq(tree.GetScrollValue(true), 0)
tree.ClearSelection()
tree.GetSelectedNodes(nodes)
eq(nodes.size(), 0)
tree.RemoveNode(leaf)
eq(tree.FindNodeByUserData(42), nil)
tree.Clear()
eq(tree.GetFirstNode(), nil, "no node after Clear")

-- A tree made by a script, with no handler.
local made = T()
w.AddWidget(G.CTreeWidgetPtrT(made))
made.AddNode(icon, 'solo', 0, 0)
frames(1)
eq(w.RemoveWidget(made), true)
test.root.RemoveChildWindow()
frames(1)
