-- The fixture font kerns the pair AV by -3: A is 10 wide, V 12.
local font = test.font
eq(__get_typeex(font), "vorn.graphics.CFont const", "the font arrives const")
eq(font.GetStringWidth("AVA"), 29, "GetStringWidth AVA")
eq(font.GetStringWidth("AV"), 22, "GetStringWidth AV")
eq(font.GetStringWidth(std.wstring("AVA")), 29, "GetStringWidth of a wide string")
eq(type(font.PixHeight) .. type(font.SpaceWidth) .. type(font.LineSpacing), "numbernumbernumber", "members")

-- Reading a const font's texture into a sprite.
local texture = font.Texture
eq(__get_typeex(texture), "vorn.graphics.CAnimatedTexture const", "Texture of a const font")
eq(texture.GetWidth(), 64, "the glyph picture's width")
local image = vorn.graphics.CImage(texture)
eq(image.GetTextureSize().X, 64, "CImage of a const texture")
local other = vorn.graphics.CImage("still")
eq(other.GetTextureSize().X, 8, "CImage by image id")
other.SetTexture(image.GetTexture(), true)
eq(other.GetTextureSize().Y, 64, "SetTexture with what GetTexture returns")
other.SetTexture("still", false)
eq(other.GetTextureSize().Y, 4, "SetTexture by image id")

local r = test.renderer
check(r.BeginScene(), "scene")
r.RenderString(font, "AVA", 1, 1, 2, 2, 0, vorn.graphics.Color(), vorn.graphics.Color(0, 0, 0, 0))
check(r.EndScene(), "scene end")
