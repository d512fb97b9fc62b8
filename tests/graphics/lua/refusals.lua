-- Rebuilding the device inside a scene is refused; the script goes on.
local r = test.renderer
check(r.BeginScene(), "scene opened")
eq(r.InitWindow(false, true, 32, 32), false, "InitWindow in a scene")
eq(r.InitDDraw(true), false, "InitDDraw in a scene")
r.ReleaseDDraw(true)
reached = true
check(r.EndScene(), "the scene closes as usual")
eq(r.GetWidth(), 64, "the window kept its size")
eq(r.InitWindow(false, true, 48, 40), true, "InitWindow outside a scene")
eq(r.GetWidth(), 48, "the window's new width")
check(r.BeginScene(), "a scene after the change")
check(r.EndScene(), "and its end")
