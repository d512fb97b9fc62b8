#pragma once
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "core/Matrix.h"
#include "core/Poly.h"
#include "core/Rect.h"
#include "core/Vector.h"
#include "graphics/Color.h"
#include "graphics/DeviceWait.h"
#include "graphics/RenderStateCache.h"
#include "graphics/StateStack.h"
#include "graphics/Vertex.h"
#include "platform/graphics/GraphicsDevice.h"

namespace vorn::core {
class CApplicationBase;
}

namespace vorn::graphics {

class CFont;
class CSurface;
class CTextRender;
class CTexture;

// Clamps a value to the interval between a and b, whichever of the two is larger.
float ClampValue(float value, float a, float b);

// The single renderer: the device and the display, the letterbox mapping of
// the design ("source") resolution onto the window, the drawing-state stack
// and the draw operations, all going through the render-state cache.
class CRenderer {
public:
    struct Resolution {
        int Width = 0;
        int Height = 0;
        bool Bpp32 = false;
    };
    using ResolutionsT = std::vector<Resolution>;
    enum BlendModes { BlendNormal = 0, BlendAdditive = 1 };

    // Wraps the 3-D device the renderer draws through (tests record it).
    using DeviceWrapper = std::function<platform::gfx::Device3DPtr(const platform::gfx::Device3DPtr&)>;
    // Wraps each graphics device the renderer makes (tests put a fake in front of it).
    using GraphicsDeviceWrapper =
        std::function<platform::gfx::GraphicsDevicePtr(const platform::gfx::GraphicsDevicePtr&)>;
    // Called on the creating thread each time a texture's device surface is
    // made (tests change the device there).
    using SurfaceHook = std::function<void(const CSurface&)>;

    explicit CRenderer(core::CApplicationBase* application);
    ~CRenderer();
    CRenderer(const CRenderer&) = delete;
    CRenderer& operator=(const CRenderer&) = delete;

    bool InitWindow(bool fullScreen, bool bpp32, unsigned width, unsigned height);
    bool InitDDraw(bool keepInterfaces);
    void ReleaseDDraw(bool keepInterfaces);
    void UpdateWindowInfo();
    void SetSourceResolution(unsigned width, unsigned height);
    std::pair<unsigned, unsigned> GetSourceResolution() const { return {m_SourceWidth, m_SourceHeight}; }
    misc::Vector<float> GetScale() const { return m_Scale; }
    misc::Rect<float> GetActiveRect() const;
    bool IsFullscreen() const { return m_FullScreen; }
    bool Is32BPP() const { return m_Bpp32; }
    unsigned GetWidth() const { return m_Width; }
    unsigned GetHeight() const { return m_Height; }
    ResolutionsT GetAvailableResolutions() const { return m_Resolutions; }

    bool BeginScene();
    bool EndScene();
    // Between BeginScene and EndScene, when the renderer's lock is held.
    bool IsSceneOpen() const { return m_LockHeld; }
    // An exclusive full-screen device is lost while the application is not the
    // active one, and comes back when it is.
    void SetFocusLost(bool lost);
    // Whether the frames wait for a lost device (BeginScene fails meanwhile).
    bool IsWaitingForDevice() const { return m_FrameWait.IsWaiting(); }

    // Makes the surface's device surface. With wait, a thread other than the
    // one that made the renderer waits out a lost device (or none) until a
    // shut-down; a call that does not wait fails at once, deviceAway (when
    // given) telling whether the device was away and a restore will bring the
    // surface back (never while shutting down).
    bool CreateSurface(CSurface& surface, bool wait, bool* deviceAway = nullptr);
    bool CreateSurfaceCopy(CSurface& source, CSurface& destination);
    bool CreateSurfaceCopy(CSurface& source, CSurface& destination, int width, int height);

    // Drawing state.
    void PushState() { m_States.Push(); }
    void PopState() { m_States.Pop(); }
    void ApplyMatrix(const misc::Matrix<float>& m) { m_States.SetTransform(m * m_States.GetTransform()); }
    const misc::Matrix<float>& GetMatrix() const { return m_States.GetTransform(); }
    void SetColor(const Color& c) { m_States.SetColor(c); }
    const Color& GetColor() const { return m_States.GetColor(); }
    void SetBlendMode(int mode) { m_States.SetBlendMode(mode); }
    int GetBlendMode() const { return m_States.GetBlendMode(); }
    void SetClipPoly(const misc::Poly<4>& poly);
    CStateStack& GetStateStack() { return m_States; }
    CRenderStateCache& GetStateCache() { return m_Cache; }

    // Drawing; the colour is multiplied by the current colour.
    void RenderLine(const misc::Vector<float>& a, const misc::Vector<float>& b, const Color& color);
    void RenderFilledPoly4(const misc::Poly<4>& poly, const Color& color);
    // A texture at its natural size with its top-left corner at (x, y); the
    // tile count when it draws, else 0.
    int RenderTexture(const CTexture* texture, float x, float y, const Color& color);
    // The source part of a texture (0 by 0: all of it) stretched into the
    // destination; the tile count when it draws, else 0.
    int RenderTexture(const CTexture* texture, const misc::Rect<float>& destination, const misc::Rect<int>& source,
                      const Color& color);
    // A nine-slice box: the corners of the source at their size, the edges and
    // the middle repeated at their natural size to fill the destination.
    void RenderTextureBox(const CTexture* texture, const misc::Rect<float>& destination, const misc::Rect<int>& source,
                          const Color& color);
    // A one-tile texture mapped onto a four-point polygon as four triangles
    // around its centre.
    void RenderDistortedTexture(const CTexture* texture, const misc::Poly<4>& poly, const Color& color);
    // Text laid out in a box (flags and selection as the text layout takes
    // them; a length of 0 means the whole text); false for invalid input.
    bool RenderText(const CFont* font, const wchar_t* text, const misc::Rect<int>& box, unsigned flags, unsigned length,
                    const Color& textColor, const Color& backgroundColor, const Color& selectedTextColor,
                    const Color& selectionColor, int selectionStart, int selectionEnd);
    // A one-line text anchored at a point: an anchor of 0 centres, 1 aligns
    // right (bottom), anything else left (top). The unused argument is kept
    // for the scripts that pass it.
    void RenderString(const CFont* font, const wchar_t* text, float x, float y, int horizontal, int vertical,
                      int unused, const Color& textColor, const Color& backgroundColor);
    CTextRender& GetTextRender() { return *m_TextRender; }
    // Maps vertices through the transform and the letterbox, then clips
    // triangle lists against the clip polygon; count is updated.
    void TransformAndClip(std::vector<Vertex>& vertices);
    // The window pixels the bounding box of a destination covers under the
    // current transform, clipped to the window: the most drawing it can fill.
    double CoveredPixels(const misc::Rect<float>& destination) const;

    // Keeps the state stack balanced when a drawing routine is left early.
    class StateGuard {
    public:
        explicit StateGuard(CRenderer& renderer) : m_Renderer(renderer) { renderer.PushState(); }
        ~StateGuard() { m_Renderer.PopState(); }
        StateGuard(const StateGuard&) = delete;
        StateGuard& operator=(const StateGuard&) = delete;

    private:
        CRenderer& m_Renderer;
    };

    // Test hooks: the device the renderer is built on, and a wrapper of its 3-D device.
    void SetDeviceWrapper(DeviceWrapper wrapper) { m_DeviceWrapper = std::move(wrapper); }
    // Takes effect from the next device made (InitWindow's first one, say).
    void SetGraphicsDeviceWrapper(GraphicsDeviceWrapper wrapper) { m_GraphicsDeviceWrapper = std::move(wrapper); }
    // Set before any other thread creates surfaces.
    void SetSurfaceHook(SurfaceHook hook) { m_SurfaceHook = std::move(hook); }
    const platform::gfx::GraphicsDevicePtr& GetGraphicsDevice() const { return m_DirectDraw; }
    // The last frame shown when there is no window to show it in.
    const platform::gfx::DeviceSurfacePtr& GetBackSurface() const { return m_BackSurface; }

    // One edge of a clip polygon: a point is inside when e*x + d*y + c > -0.5.
    struct ClipEdge {
        float e, d, c;
    };

    // Whether a display mode is offered: 16 or 32 bits, landscape, and either
    // 640x480, 800x600, 1024x768 or larger than 1024x768 on one side.
    static bool EnumDisplayModesFilter(const platform::gfx::DisplayMode& mode);

    static void CalculateScaleAndOffset(unsigned sourceW, unsigned sourceH, unsigned windowW, unsigned windowH,
                                        misc::Vector<float>& scale, misc::Vector<float>& offset);

private:
    bool TestCooperativeLevel();
    bool CreateDirectDraw();
    // ReleaseDDraw, told whether a device in full screen follows at once.
    void ReleaseDevice(bool keep, bool fullScreenGoesOn);
    uint32_t Modulated(const Color& color, bool& visible) const;
    // The current transform followed by the letterbox mapping onto the window.
    misc::Matrix<float> WindowTransform() const;
    void Submit(uint32_t type, std::vector<Vertex>& vertices);
    // Transforms and clips one quad of a tile into a slot of the tile workspace.
    void AddTileQuad(size_t slot, float x0, float y0, float x1, float y1, float u0, float v0, float u1, float v1,
                     uint32_t diffuse);
    // Sends the used slots, each with its tile's surface on stage 0.
    void SubmitTileSlots(size_t count);

    core::CApplicationBase* m_Application;
    // The main thread: a lost device comes back only through its own focus
    // handling, so it never waits for one.
    std::thread::id m_MainThread;
    bool m_FullScreen = false;
    unsigned m_Width = 0;
    unsigned m_Height = 0;
    bool m_Bpp32 = false;
    ResolutionsT m_Resolutions;
    CStateStack m_States;
    CRenderStateCache m_Cache;
    bool m_DeviceLost = false;
    // The frames' wait for a lost device, on the main thread.
    CDeviceWait m_FrameWait;
    bool m_BoxLimitLogged = false;  // only the first box too large for a frame is logged
    unsigned m_SourceWidth = 0;
    unsigned m_SourceHeight = 0;
    misc::Vector<float> m_Scale{1.0f, 1.0f};
    misc::Vector<float> m_Offset;
    platform::gfx::GraphicsDevicePtr m_DirectDraw;
    platform::gfx::Device3DPtr m_Device;
    platform::gfx::DeviceSurfacePtr m_Primary;
    platform::gfx::DeviceSurfacePtr m_BackSurface;
    std::unique_ptr<platform::gfx::Presenter> m_Presenter;
    // Held through a scene, and while the device is made or released.
    std::recursive_mutex m_Lock;
    bool m_LockHeld = false;
    // Held while the device is made or released, and by surface creation:
    // the loader makes surfaces while a frame is drawn, never while the
    // device changes. Taken after m_Lock where both are.
    std::recursive_mutex m_DeviceLock;
    DeviceWrapper m_DeviceWrapper;
    GraphicsDeviceWrapper m_GraphicsDeviceWrapper;
    SurfaceHook m_SurfaceHook;
    // Workspaces of the draw path, kept between calls so drawing allocates
    // nothing once they have grown.
    std::vector<Vertex> m_Input;
    std::vector<Vertex> m_Work;
    std::vector<misc::Vector<float>> m_ClipA, m_ClipB;
    std::vector<ClipEdge> m_Edges;
    // The texture operations' tile workspace: one slot of vertices per tile
    // and the surface it draws with; grown to the largest texture drawn.
    std::vector<std::vector<Vertex>> m_TileSlots;
    std::vector<CSurface*> m_SlotSurfaces;
    std::unique_ptr<CTextRender> m_TextRender;
};

// The outline of a rectangle as four lines.
void RenderRect(CRenderer& renderer, const misc::Rect<float>& rect, const Color& color);

}  // namespace vorn::graphics
