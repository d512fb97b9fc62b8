-- Every table of the namespace holds exactly the names of the interface
-- (constants and nested classes), and every method and member answers on an
-- object of its class.
local g = vorn.graphics

local function keys(t)
    local list = {}
    for k in pairs(t) do
        if k ~= "__QUILLET_LUANAMESPACEDESCRIPTIONTAG" then list[#list + 1] = k end
    end
    table.sort(list)
    return table.concat(list, " ")
end

local function sorted(list)
    table.sort(list)
    return table.concat(list, " ")
end

-- The operators an object's metatable carries, past the binding's own entries.
local function operators(object)
    local list = {}
    for k in pairs(getmetatable(object)) do
        if type(k) == "string" and k ~= "__index" and k ~= "__newindex" and k ~= "__gc" then list[#list + 1] = k end
    end
    table.sort(list)
    return table.concat(list, " ")
end

local function answers(object, names, class)
    for _, name in ipairs(names) do
        check(object[name] ~= nil, class .. "." .. name .. " missing")
    end
end

eq(keys(g), sorted{"GetLog", "RenderRect", "Color", "CFont", "CRenderer", "CSurface", "CTexture",
    "CAnimatedTexture", "CParticleSystem", "CImage", "LoadParticles"}, "vorn.graphics")
eq(type(g.GetLog), "function", "GetLog")
eq(type(g.RenderRect), "function", "RenderRect")
eq(type(g.LoadParticles), "function", "LoadParticles")

eq(keys(g.Color), "", "Color table")
answers(g.Color(), {"Red", "Green", "Blue", "Alpha", "Clamp"}, "Color")
eq(operators(g.Color()), "__add __eq __mul __sub", "Color operators")
for name, object in pairs({CFont = test.font, CRenderer = test.renderer, CSurface = test.surface,
    CTexture = g.CTexture(), CAnimatedTexture = g.CAnimatedTexture(), CParticleSystem = g.CParticleSystem(),
    CImage = g.CImage("still")}) do
    eq(operators(object), "", name .. " operators")
end

eq(keys(g.CFont), "", "CFont table")
answers(test.font, {"PixHeight", "SpaceWidth", "LineSpacing", "Texture", "GetStringWidth"}, "CFont")

eq(keys(g.CRenderer), "BlendAdditive BlendNormal Resolution ResolutionsT", "CRenderer table")
eq(g.CRenderer.BlendNormal, 0, "BlendNormal")
eq(g.CRenderer.BlendAdditive, 1, "BlendAdditive")
answers(test.renderer, {"InitWindow", "UpdateWindowInfo", "InitDDraw", "ReleaseDDraw", "SetSourceResolution",
    "GetSourceResolution", "CreateSurface", "CreateSurfaceCopy", "RenderLine", "RenderFilledPoly4", "RenderString",
    "RenderTexture", "RenderTextureBox", "BeginScene", "EndScene", "SetBlendMode", "SetColor", "GetColor",
    "ApplyMatrix", "GetMatrix", "SetClipPoly", "PushState", "PopState", "GetWidth", "GetHeight", "Is32BPP",
    "IsFullscreen", "GetActiveRect", "GetScale", "GetAvailableResolutions"}, "CRenderer")

local modes = g.CRenderer.ResolutionsT()
test.renderer.GetAvailableResolutions(modes)
check(modes.size() > 0, "display modes listed")
eq(keys(g.CRenderer.Resolution), "", "Resolution table")
answers(modes.front(), {"Width", "Height", "Bpp32"}, "Resolution")
eq(keys(g.CRenderer.ResolutionsT), "const_iterator const_reverse_iterator iterator reverse_iterator",
    "ResolutionsT table")
answers(modes, {"begin", "_end", "rbegin", "rend", "size", "empty", "clear", "insert", "erase", "swap", "assign",
    "back", "front", "max_size", "merge", "pop_back", "pop_front", "push_back", "push_front", "remove", "resize",
    "reverse"}, "ResolutionsT")
-- __const marks the object it is given: the const forms are taken from a copy.
local constModes = __const(vorn.graphics.CRenderer.ResolutionsT(modes))
local iterators = {iterator = modes.begin(), const_iterator = constModes.begin(), reverse_iterator = modes.rbegin(),
    const_reverse_iterator = constModes.rbegin()}
for name, it in pairs(iterators) do
    eq(keys(g.CRenderer.ResolutionsT[name]), "", name .. " table")
    eq(__get_typeex(it), "vorn.graphics.CRenderer.ResolutionsT." .. name .. " owned", name .. " type")
    answers(it, {"inc", "dec", "value"}, name)
    check(getmetatable(it).__eq ~= nil, name .. ".__eq missing")
end

eq(keys(g.CSurface), "PF_A1R5G5B5 PF_A4R4G4B4 PF_A8R8G8B8 PF_R5G6B5 PF_X8R8G8B8", "CSurface table")
eq(g.CSurface.PF_R5G6B5, 0, "PF_R5G6B5")
eq(g.CSurface.PF_A1R5G5B5, 1, "PF_A1R5G5B5")
eq(g.CSurface.PF_A4R4G4B4, 2, "PF_A4R4G4B4")
eq(g.CSurface.PF_X8R8G8B8, 4, "PF_X8R8G8B8")
answers(test.surface, {"IsValid", "GetWidth", "GetHeight"}, "CSurface")

eq(keys(g.CTexture), "", "CTexture table")
answers(g.CTexture(), {"CreateBuffer", "LoadBuffer", "DropBuffer", "Pixel", "RectSurfaceIsBuffer", "CommitBits",
    "GetRect"}, "CTexture")

eq(keys(g.CAnimatedTexture), "", "CAnimatedTexture table")
answers(g.CAnimatedTexture(), {"AnimTime", "GetTexture", "GetFrameTime", "GetWidth", "GetHeight", "IsAnimated",
    "EnumFrames"}, "CAnimatedTexture")

eq(keys(g.CParticleSystem), "IsContinuous IsStopEmit", "CParticleSystem table")
eq(g.CParticleSystem.IsStopEmit, 32768, "IsStopEmit")
eq(g.CParticleSystem.IsContinuous, 2048, "IsContinuous")
answers(g.CParticleSystem(), {"Load", "Reset", "Update", "Render", "GetLifeParticlesCount", "DropOldPos", "IsDead",
    "GetFlags", "SetFlags", "SetEmiterSize", "SetLocation"}, "CParticleSystem")

eq(keys(g.CImage), "FlagBoxImage FlagIntDest", "CImage table")
eq(g.CImage.FlagBoxImage, 1, "FlagBoxImage")
answers(g.CImage("still"), {"Load", "Init", "SetTexture", "GetTexture", "GetTextureSize", "Draw", "DrawTransformed",
    "SetRect", "GetRect", "SetSourceRect", "GetSourceRect", "SetTransformationMatrix", "GetTransformationMatrix",
    "SetScale", "GetScale", "SetColor", "GetColor", "SetFlags", "GetFlags", "IsAnimated", "GetFrameCount",
    "PauseAnimation", "SetAnimationK", "GetAnimationK", "SetFrame", "SetTime", "GetTime"}, "CImage")
