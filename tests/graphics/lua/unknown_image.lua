-- A sprite of an unknown image id exists and draws nothing.
local g = vorn.graphics
local image = g.CImage("no such image")
eq(__get_typeex(image), "vorn.graphics.CImage owned", "the sprite exists")
eq(image.GetTexture(), nil, "no texture")
eq(image.GetTextureSize().X + image.GetTextureSize().Y, 0, "no size")
eq(image.GetFrameCount(), 0, "no frames")
local r = test.renderer
check(r.BeginScene(), "scene")
image.Draw(r)
image.Draw(r, vorn.misc.FloatRect(0, 0, 10, 10))
image.DrawTransformed(r, vorn.misc.FloatMatrix(1, 0, 0, 0, 1, 0, 0, 0, 1))
image.DrawTransformed(r, vorn.misc.FloatRect(0, 0, 10, 10), vorn.misc.FloatMatrix(1, 0, 0, 0, 1, 0, 0, 0, 1))
check(r.EndScene(), "scene end")
