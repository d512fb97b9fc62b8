-- vorn.gui as a script sees it: every name, nothing more.
local G = vorn.gui

local function keys(t)
  local list = {}
  for k in pairs(t) do
    if type(k) == 'string' and string.sub(k, 1, 2) ~= '__' then list[#list + 1] = k end
  end
  table.sort(list)
  return table.concat(list, ' ')
end
local function sorted(text)
  local list = {}
  for word in string.gmatch(text, '%S+') do list[#list + 1] = word end
  table.sort(list)
  return table.concat(list, ' ')
end

eq(keys(G), sorted([[
  FloatInsets IntInsets CCursor CEffect CEffectPtrT CPositionChangeEffect CPositionChangeEffectPtrT
  CColorChangeEffect CColorChangeEffectPtrT CBaseWidget CBaseWidgetPtrT CWidget CWidgetPtrT CBaseWindow
  CBaseWindowPtrT CWindow CWindowPtrT CImageWidget CImageWidgetPtrT CLabelWidget CLabelWidgetPtrT CClipWidget
  CClipWidgetPtrT CButtonWidget CButtonWidgetPtrT CCheckboxWidget CCheckboxWidgetPtrT CComboBoxWidget
  CComboBoxWidgetPtrT CEditWidget CEditWidgetPtrT CListWidget CListWidgetPtrT CScrollWidget CScrollWidgetPtrT
  CSliderWidget CSliderWidgetPtrT CTableWidget CTableWidgetPtrT CTabWidget CTabWidgetPtrT CRadioButtonGroupWidget
  CRadioButtonGroupWidgetPtrT CBaseHTTPClient CSocketHTTPClient CSocketHTTPClientPtrT CWinHTTPClient
  CWinHTTPClientPtrT CSMTPClient CSMTPClientPtrT CProgressBarWidget CProgressBarWidgetPtrT CTreeWidget
  CTreeWidgetPtrT CTransformationWidget CTimeLineWidget CToolbarWidget CLuaWidget Time
  GetLog CreateHTTPClient g_Cursor
  JustifyLeft JustifyCenterH JustifyRight JustifyTop JustifyCenterV JustifyBottom]]), 'vorn.gui')
eq(keys(G.g_Cursor), 'Instance', 'g_Cursor')
eq(type(G.GetLog), 'function')
eq(type(G.CreateHTTPClient), 'function')

-- The nested classes, by the names a script reaches.
-- A class of an empty name (the time line's pair, the holder the selection's
-- elements are) sits under its native type's name, never an identifier.
local unnamed = {}
local function classes(t)
  local list = {}
  for k, v in pairs(t) do
    if type(k) == 'string' and type(v) == 'table' and string.sub(k, 1, 2) ~= '__' then
      if string.find(k, '^[%a_][%w_]*$') then list[#list + 1] = k else unnamed[#unnamed + 1] = k end
    end
  end
  table.sort(list)
  return table.concat(list, ' ')
end
eq(classes(G.CTreeWidget), 'CNode SelectedNodesT', 'CTreeWidget')
eq(classes(G.CTimeLineWidget), sorted([[
  CAnimationBarWidget CAnimationBarWidgetPtrT CAnimationWidget CAnimationWidgetPtrT CKeyPointWidget
  CKeyPointWidgetPtrT AnimationBarIteratorT ConstAnimationBarIteratorT KeyPointIteratorT ConstKeyPointIteratorT
  AnimationIteratorT ConstAnimationIteratorT]]), 'CTimeLineWidget')
eq(classes(G.CBaseWidget), 'ConstWidgetIteratorT WidgetIteratorT', 'CBaseWidget')
eq(#unnamed, 2, 'unnamed classes')

-- Constants.
local constants = {
  {G.CListWidget.ListColorTextNormal, 0}, {G.CListWidget.ListColorTextSelected, 1},
  {G.CListWidget.ListColorTextOver, 2}, {G.CListWidget.ListColorSelection, 3},
  {G.CTreeWidget.EventNodeAdded, 0}, {G.CTreeWidget.EventNodeMoved, 1}, {G.CTreeWidget.EventNodeRemoved, 2},
  {G.CTreeWidget.EventCheckNodeParent, 3}, {G.CTreeWidget.EventIconClicked, 4},
  {G.CTreeWidget.EventTextDoubleClick, 5}, {G.CTreeWidget.EventOnNodeSelection, 6},
  {G.CTreeWidget.CNode.FlagSelected, 1}, {G.CTreeWidget.CNode.FlagExpanded, 2}, {G.CTreeWidget.CNode.FlagGroup, 4},
  {G.CTransformationWidget.FlagCanResize, 1}, {G.CTransformationWidget.FlagCanRotate, 2},
  {G.CTransformationWidget.FlagCanDistort, 4}, {G.CTransformationWidget.FlagMaintainRatio, 8},
  {G.CTransformationWidget.NoDrag, 0}, {G.CTransformationWidget.DragResizePoint, 1},
  {G.CTransformationWidget.DragRotatePoint, 2}, {G.CTransformationWidget.DragPivotPoint, 3},
  {G.CTransformationWidget.DragAll, 4},
}
for i, c in ipairs(constants) do eq(c[1], c[2], 'constant ' .. i) end
local states = {'StateConnecting', 'StateConnectingFailed', 'StateConnectingSuccessful', 'StateTransferring',
                'StateTransferringFailed', 'StateTransferringSuccessful', 'StateCancelled'}
for value, name in ipairs(states) do
  eq(G.CBaseHTTPClient[name], value - 1, 'CBaseHTTPClient.' .. name)
  eq(G.CSMTPClient[name], value - 1, 'CSMTPClient.' .. name)
end

-- Holders where the Holder column says so, and only there.
for _, name in ipairs({'CListWidget', 'CScrollWidget', 'CComboBoxWidget', 'CCheckboxWidget',
                       'CRadioButtonGroupWidget', 'CSliderWidget', 'CTabWidget', 'CEditWidget', 'CTableWidget',
                       'CTreeWidget', 'CSocketHTTPClient', 'CWinHTTPClient', 'CSMTPClient'}) do
  eq(type(G[name .. 'PtrT']), 'table', name .. 'PtrT')
end
for _, name in ipairs({'CToolbarWidget', 'CLuaWidget', 'CTransformationWidget', 'CTimeLineWidget',
                       'CBaseHTTPClient'}) do
  eq(G[name .. 'PtrT'], nil, name .. 'PtrT')
end
eq(G.CTreeWidget.CNodePtrT, nil, 'CNodePtrT')

-- Constructors of each listed arity; the classes without one fail as
-- calling a table does.
local img = vorn.graphics.CImage('bar')
local made = {
  G.CListWidget(img, nil, nil, 'l', 0, 0),
  G.CScrollWidget(img, img, img, img, true, 's', 0, 0),
  G.CComboBoxWidget('c', 0, 0),
  G.CCheckboxWidget(img, img, nil, 'text', 'cb', 0, 0),
  G.CRadioButtonGroupWidget('a;b', 'bar', nil, 'r', 0, 0),
  G.CSliderWidget(img, img, 'sl', 0, 0),
  G.CTabWidget('t', 0, 0),
  G.CEditWidget(img, img, 'text', nil, G.FloatInsets(), 'e', 0, 0),
  G.CTableWidget('tb', 0, 0),
  G.CTreeWidget(),
  G.CLuaWidget('lw', 0, 0),
  G.CTransformationWidget(),
  G.CTransformationWidget('tw'),
  G.CSMTPClient('smtp'),
  G.CSocketHTTPClient('http', false),
  G.CWinHTTPClient('win', false),
}
eq(#made, 16, 'constructors')
eq(tostring(made[13].GetId()), 'tw')
for _, name in ipairs({'CToolbarWidget', 'CTimeLineWidget'}) do
  expect_report('attempt to call', function() return G[name]() end)
end
for _, path in ipairs({{'CTreeWidget', 'CNode'}, {'CTimeLineWidget', 'CAnimationBarWidget'},
                       {'CTimeLineWidget', 'CAnimationWidget'}, {'CTimeLineWidget', 'CKeyPointWidget'}}) do
  expect_report('attempt to call', function() return G[path[1]][path[2]]() end)
end
-- Wrong arities are the binding's reports.
expect_report('CListWidget', function() return G.CListWidget('l', 0, 0) end)
expect_report('CComboBoxWidget', function() return G.CComboBoxWidget() end)
expect_report('CTransformationWidget', function() return G.CTransformationWidget('a', 0, 0) end)
expect_report('CSMTPClient', function() return G.CSMTPClient() end)

-- Bases: methods of CWidget on each, and the clients' shared methods.
for i, w in ipairs(made) do
  eq(type(w.GetLayer), 'function', 'CWidget base ' .. i)
end
for _, client in ipairs({made[15], made[16]}) do
  for _, m in ipairs({'Get', 'Post', 'Abort', 'Pause', 'GetState', 'GetProgress'}) do
    eq(type(client[m]), 'function', m)
  end
end
for _, m in ipairs({'Send', 'Abort', 'Pause', 'GetState', 'GetProgress'}) do eq(type(made[14][m]), 'function', m) end
