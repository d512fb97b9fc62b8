-- The renderer and sprites take and return geometry values.
local g, m = vorn.graphics, vorn.misc
local r = test.renderer

local size = r.GetSourceResolution()
eq(__get_typeex(size), "vorn.misc.IntVector owned", "GetSourceResolution type")
r.SetSourceResolution(32, 24)
eq(r.GetSourceResolution().X, 32, "source width")
eq(r.GetSourceResolution().Y, 24, "source height")
eq(r.GetScale().X, 2, "scale")
eq(__get_typeex(r.GetActiveRect()), "vorn.misc.FloatRect owned", "GetActiveRect type")
eq(r.GetActiveRect().Width, 64, "active width")

r.PushState()
r.ApplyMatrix(m.FloatMatrix(2, 0, 0, 0, 3, 0, 5, 6, 1))
eq(r.GetMatrix().Elem(1, 1), 3, "ApplyMatrix then GetMatrix")
eq(r.GetMatrix().Elem(2, 0), 5, "translation")
r.SetColor(g.Color(1, 2, 3, 4))
eq(r.GetColor().Blue, 4, "SetColor then GetColor")
r.SetBlendMode(g.CRenderer.BlendAdditive)
local clip = m.Poly4()
clip.Point(1).X = 10
clip.Point(2).X = 10
clip.Point(2).Y = 10
clip.Point(3).Y = 10
r.SetClipPoly(clip)
r.PopState()
eq(r.GetMatrix().Elem(1, 1), 1, "PopState restores the matrix")
eq(r.GetColor().Blue, 255, "PopState restores the colour")

local image = g.CImage("still")
image.SetRect(m.FloatRect(1, 2, 3, 4))
eq(__get_typeex(image.GetRect()), "vorn.misc.FloatRect owned", "GetRect type")
check(image.GetRect() == m.FloatRect(1, 2, 3, 4), "SetRect then GetRect")
image.SetSourceRect(m.IntRect(1, 1, 2, 2))
check(image.GetSourceRect() == m.IntRect(1, 1, 2, 2), "SetSourceRect then GetSourceRect")
image.SetTransformationMatrix(m.FloatMatrix(1, 0, 0, 0, 1, 0, 7, 0, 1))
eq(image.GetTransformationMatrix().Elem(2, 0), 7, "transformation matrix")
image.SetColor(g.Color(9, 8, 7))
eq(image.GetColor().Red, 9, "sprite colour")
eq(__get_typeex(image.GetTextureSize()), "vorn.misc.IntVector owned", "GetTextureSize type")

check(r.BeginScene(), "scene")
r.RenderLine(m.FloatVector(0, 0), m.FloatVector(10, 10), g.Color())
r.RenderFilledPoly4(clip, g.Color(255, 0, 0))
g.RenderRect(r, m.FloatRect(1, 1, 5, 5), g.Color())
image.Draw(r)
check(r.EndScene(), "scene end")
