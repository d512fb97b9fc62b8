-- The demo game's first script: run at start-up, before "Init" is called.
local log = vorn.lua.GetLog()
local levels = vorn.core.CLogClient

log.LogString(levels.Info, "main.lua loaded")

function Init()
    log.LogString(levels.Info, "Init ran")
end

-- Keeps a sound type's own setting (balance, volume, priority, repeat, speed).
local KEEP = -2

-- Writes the id of every clip of the clip library to the log, walking its groups.
local function LogClipIds(group)
    local child = group.GetFirstChildRef()
    while child do
        if child.GetId().c_str() == "Clip" then
            log.LogString(levels.Info, FormatString(_T("clip library: %s"), child.GetValue(_T("id"))))
        end
        LogClipIds(child)
        child = child.GetNextSiblingRef()
    end
end

-- Called once every resource is loaded: from here on the scripts drive the game.
function Run()
    log.LogString(levels.Info, "Run ran")
    LogClipIds(vorn.misc.anim.CClip.GetClipsInfo())
    local audio = vorn.core.g_Application.GetAudioManager()
    -- The music starts silent and fades in to its own level over three seconds.
    local music = audio.Play("music", KEEP, 0, KEEP, KEEP, KEEP)
    audio.SetVolume(music, 80, 3000, 0)
    audio.Play("click", KEEP, KEEP, KEEP, KEEP, KEEP)
end

-- The window closes whenever it is asked to.
quest = {
    OnClose = function() return true end
}

-- What the demo draws from the script, over the native pictures: a glowing
-- ring that follows a path across the sky, a burst of sparks where it is
-- every few seconds, an animated sprite, a second title line over a glowing
-- clip, and a line of text drifting along the bottom edge.
local g, m = vorn.graphics, vorn.misc
local anim = m.anim
local app = vorn.core.g_Application

-- Emits along the way the emitter moved since the last frame, so the ring
-- leaves no gaps at speed.
local FOLLOW_MOTION = 0x2000
local BURST_EVERY = 3000
local SUBTITLE = "Funken über dem Fjord"

local scene = nil
-- Set when a particle description is missing: reported once, then nothing is drawn.
local broken = false

-- A system made from the particle description of that id, or nil.
local function NewParticles(id)
    local particles = app.GetSettings().GetChild("Particles", false)
    local description = particles and particles.GetChildByAttribute("particle", "id", id, false)
    if not description then
        log.LogString(levels.Error, "main.lua: no particle description " .. id)
        return nil
    end
    local system = g.CParticleSystem()
    system.Load(description)
    return system
end

-- A text object animated by its own keys: it drifts along the bottom edge
-- and back, fading in towards the middle. Nil without its font.
local function NewBanner()
    local banner = anim.CTextObject()
    if not banner.SetFont(_T("white_font_16")) then return nil end
    -- Word breaks fit the text to the bound's width: the line gets room first.
    banner.SetBoundRect(m.FloatRect(0, 0, 320, 24), false)
    banner.SetText(_T("$2"))
    -- The contour the bound is drawn onto, centred on the position: 1:1.
    local contour = m.Poly4()
    for i, corner in ipairs({ { -160, -12 }, { 160, -12 }, { 160, 12 }, { -160, 12 } }) do
        local point = contour.Point(i - 1)
        point.X, point.Y = corner[1], corner[2]
    end
    local state = anim.CClipObjectState()
    state.Poly = contour
    for _, key in ipairs({ { 0, 300, 0 }, { 2000, 512, 255 }, { 4000, 724, 0 } }) do
        state.Pos = m.FloatVector(key[2], 740)
        state.Color = g.Color(255, 255, 255, key[3])
        banner.InsertKeyState(key[1], true, state, false)
    end
    banner.SetAnimationType(anim.CClipObject.AnimationTypePingPong)
    banner.Play()
    return banner
end

-- The objects come once their pictures are loaded; until then nothing is drawn.
local function Scene()
    if scene or broken then return scene end
    local resources = app.GetResourceManager()
    local font = resources.GetFont("heading_font_32")
    if not font or not resources.GetTexture("particle") or not resources.GetTexture("strip") then return nil end
    local halo = NewParticles("halo")
    local sparks = NewParticles("sparks")
    if not halo or not sparks then
        broken = true
        return nil
    end
    halo.SetFlags(halo.GetFlags() + FOLLOW_MOTION)
    local sprite = g.CImage("strip")
    sprite.SetRect(m.FloatRect(900, 120, 64, 64))
    local timer = app.GetTimeManager().GetTimer("main")
    -- The clip library finds the clip by its id; the glow sits behind the title line.
    local glow = anim.CClip()
    glow.Load("title_glow")
    glow.SetPos(m.FloatVector(512, 116))
    scene = { font = font, halo = halo, sparks = sparks, sprite = sprite, timer = timer, glow = glow,
              banner = NewBanner(), nextBurst = timer.GetTime() + BURST_EVERY }
    return scene
end

-- The path: a wide figure of eight in the sky, above the frame and the text.
local function PathAt(time)
    local t = time / 1000
    return 600 + 300 * math.sin(t * 0.7), 300 + 70 * math.sin(t * 1.4)
end

stage = {
    DoUpdate = function()
        local s = Scene()
        if not s then return end
        local now = s.timer.GetTime()
        local x, y = PathAt(now)
        s.halo.SetLocation(x, y)
        s.halo.Update()
        if now >= s.nextBurst then
            s.nextBurst = now + BURST_EVERY
            s.sparks.SetLocation(x, y)
            s.sparks.DropOldPos()
            s.sparks.Reset()
        end
        s.sparks.Update()
        s.glow.Update()
        if s.banner then s.banner.UpdateState() end
    end,

    DoDraw = function(renderer)
        local s = Scene()
        if not s then return end
        s.halo.Render(renderer)
        s.sparks.Render(renderer)
        s.sprite.Draw(renderer)
        s.glow.Draw(renderer)
        if s.banner then s.banner.Draw(renderer) end
        local width = renderer.GetSourceResolution().X
        local x = (width - s.font.GetStringWidth(SUBTITLE)) / 2
        renderer.RenderString(s.font, SUBTITLE, x, 100, 2, 2, 0, g.Color(255, 230, 160), g.Color(0, 0, 0, 0))
    end,
}
