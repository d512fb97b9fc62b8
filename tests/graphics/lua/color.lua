-- Colour constructors and operators.
local Color = vorn.graphics.Color

local function channels(c)
    return string.format("A%d R%d G%d B%d", c.Alpha, c.Red, c.Green, c.Blue)
end

eq(channels(Color()), "A255 R255 G255 B255", "Color()")
eq(channels(Color(10, 20, 30, 40)), "A10 R20 G30 B40", "Color(a, r, g, b) takes alpha first")
eq(channels(Color(1, 2, 3)), "A255 R1 G2 B3", "Color(r, g, b)")
eq(channels(Color(0x80FF0000)), "A128 R255 G0 B0", "Color(packed)")
eq(channels(Color(0x01020304)), "A1 R2 G3 B4", "Color(packed) low bytes")

local original = Color(5, 6, 7)
local copy = Color(original)
copy.Red = 99
eq(channels(original), "A255 R5 G6 B7", "a copy is a colour of its own")
eq(__get_typeex(copy), "vorn.graphics.Color owned", "copy type")

eq(channels(Color(100, 200, 50) + Color(100, 100, 10)), "A255 R200 G255 B60", "+ clamps at 255")
eq(channels(Color(100, 200, 50) - Color(150, 100, 10)), "A0 R0 G100 B40", "- clamps at 0")
eq(channels(Color(255, 128, 0) * Color(128, 255, 255)), "A255 R128 G128 B0", "* colour modulates")
eq(channels(Color(200, 100, 50, 10) * 0.5), "A100 R50 G25 B5", "* number scales")
check(Color(1, 2, 3) == Color(255, 1, 2, 3), "== of equal colours")
check(Color(1, 2, 3) ~= Color(1, 2, 4), "== of different colours")

local c = Color()
c.Red = 300
c.Green = -5
c.Clamp()
eq(channels(c), "A255 R255 G0 B255", "Clamp")
