-- The display modes, walked with the list's iterators; expected_modes holds
-- the renderer's own list as "WxHxBits" texts.
local modes = vorn.graphics.CRenderer.ResolutionsT()
check(modes.empty(), "a new list is empty")
check(modes.begin() == modes._end(), "begin is _end on an empty list")
test.renderer.GetAvailableResolutions(modes)

local function text(r)
    return r.Width .. "x" .. r.Height .. "x" .. (r.Bpp32 and 32 or 16)
end

local forward = {}
local it = modes.begin()
while it ~= modes._end() do
    forward[#forward + 1] = text(it.value)
    it.inc()
end
eq(table.concat(forward, ","), expected_modes, "begin to _end")
eq(modes.size(), #forward, "size")

local backward = {}
local rit = modes.rbegin()
while rit ~= modes.rend() do
    table.insert(backward, 1, text(rit.value))
    rit.inc()
end
eq(table.concat(backward, ","), expected_modes, "rbegin to rend")

-- __const marks the object it is given: the const walk goes over a copy.
local constModes = __const(vorn.graphics.CRenderer.ResolutionsT(modes))
local const = {}
local cit = constModes.begin()
while cit ~= constModes._end() do
    const[#const + 1] = text(cit.value)
    cit.inc()
end
eq(table.concat(const, ","), expected_modes, "const_iterator walk")

local last = modes._end()
last.dec()
eq(text(last.value), text(modes.back()), "dec from _end stands on the last mode")
eq(text(modes.begin().value), text(modes.front()), "begin stands on the first mode")

-- Filling again replaces the contents.
test.renderer.GetAvailableResolutions(modes)
eq(modes.size(), #forward, "a second fill replaces")

-- The list operations that compare modes.
local first = text(modes.front())
modes.remove(modes.front())
check(modes.size() < #forward, "remove drops the equal modes")
modes.reverse()
check(modes.size() == 0 or text(modes.back()) ~= first, "reverse")
local other = vorn.graphics.CRenderer.ResolutionsT()
test.renderer.GetAvailableResolutions(other)
local a = vorn.graphics.CRenderer.ResolutionsT()
local b = vorn.graphics.CRenderer.ResolutionsT()
a.push_back(other.back())
b.push_back(other.front())
a.merge(b)
eq(a.size(), 2, "merge moves the other list's modes")
check(b.empty(), "merge empties the other list")
