-- The HTTP and SMTP clients: states, progress, Abort when idle, holders and
-- the factory function.
local G = vorn.gui
Suite = {OnAction = function() end}
local w = window('controls')

local made = G.CreateHTTPClient('download', false)
eq(__get_typeex(made) ~= nil, true)
eq(type(made.Get), 'function')
eq(made.GetState(), G.CBaseHTTPClient.StateConnecting, 'a new client has not connected yet')
near(made.GetProgress(), 0)
made.Abort()
eq(made.GetState(), G.CBaseHTTPClient.StateConnecting, 'Abort when idle changes nothing')
made.Pause(true)
made.Pause(false)

local clients = {
  {G.CSocketHTTPClient('socket', false), G.CSocketHTTPClientPtrT},
  {G.CWinHTTPClient('win', true), G.CWinHTTPClientPtrT},
  {G.CSMTPClient('mail'), G.CSMTPClientPtrT},
}
for _, entry in ipairs(clients) do
  local client, Holder = entry[1], entry[2]
  eq(client.GetState(), 0)
  client.Abort()
  eq(client.GetState(), 0, 'idle Abort')
  near(client.GetProgress(), 0)
  local cc = __const(client)
  eq(cc.GetState(), 0)
  near(cc.GetProgress(), 0)
  expect_report(' const', function() cc.Abort() end)
  __const(client, false)
  -- The holder adopts, answers the class's methods, swaps, and goes where a
  -- CWidgetPtrT is expected.
  local held = Holder(client)
  eq(held.get().GetState(), 0)
  eq(held.GetState(), 0)
  local other = Holder(nil)
  other.swap(held)
  eq(held.get(), nil)
  eq(other.GetState(), 0)
  w.AddWidget(other)
  frames(1)
  eq(w.RemoveWidget(other), true)
end

-- Where an object is required, nil is refused by the binding.
expect_report('CListWidget', function() G.CListWidget(nil, nil, nil, 'x', 0, 0) end)
expect_report('SetListColors', function() G.CListWidget(vorn.graphics.CImage('bar'), nil, nil, 'x', 0, 0).SetListColors(0, nil) end)
expect_report('AddNode', function() G.CTreeWidget().AddNode(nil, 'x', 0, 0) end)
expect_report('SetLocation', function() G.CTransformationWidget().SetLocation(nil) end)
test.root.RemoveChildWindow()
frames(1)
