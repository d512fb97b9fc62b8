/*
 * Publishes the graphics types to Lua under vorn.graphics through the quillet binder. Each Declare
 * helper adds one class or group of classes to a namespace object: colours, fonts, the renderer
 * with its nested display-mode type and list, surfaces and textures, particle systems and images.
 * RegisterGraphicsForLua assembles these, adds a few free functions, merges the result into a
 * "vorn" namespace and installs that once on the Lua state. Small free wrappers adapt renderer
 * calls that need a check or a cast before the script may reach them; the calls that rebuild the
 * device first ask RefusedInScene.
 */
#include "graphics/GraphicsLuaRegistration.h"

#include <cstdint>
#include <list>
#include <stdexcept>
#include <string>
#include <tuple>

#include "core/CheckedNumber.h"
#include "core/LogClient.h"
#include "core/StringConversion.h"
#include "core/SubSystemLogClient.h"
#include "core/Timer.h"
#include "graphics/AnimatedTexture.h"
#include "graphics/Color.h"
#include "graphics/Font.h"
#include "graphics/Image.h"
#include "graphics/ParticleDescriptions.h"
#include "graphics/ParticleSystem.h"
#include "graphics/Renderer.h"
#include "graphics/Surface.h"
#include "graphics/Texture.h"
#include "script/ContainerDeclarations.h"
#include "script/Lua.h"
#include "script/Quillet.h"

namespace vorn::graphics {

// The list operations "remove" and "merge" compare display modes: equal when
// all three fields are, ordered by width, height, then depth.
static bool operator==(const CRenderer::Resolution& a, const CRenderer::Resolution& b)
{
    return a.Width == b.Width && a.Height == b.Height && a.Bpp32 == b.Bpp32;
}
static bool operator<(const CRenderer::Resolution& a, const CRenderer::Resolution& b)
{
    return std::tie(a.Width, a.Height, a.Bpp32) < std::tie(b.Width, b.Height, b.Bpp32);
}

namespace {

using quillet::Overload;
// Scripts see the display modes as a linked list they create and pass in.
using ScriptResolutionsT = std::list<CRenderer::Resolution>;

// A packed colour from a script: the signed form files use (opaque colours
// are negative) or the unsigned one; anything else is refused.
uint32_t PackedColor(double packed)
{
    // Accepts only whole numbers from INT32_MIN to UINT32_MAX. A fraction, a value outside that
    // range or a non-number reaches the throw, whose message holds the value and the kind of
    // fault.
    const misc::Checked<int64_t> checked = misc::CheckWhole<int64_t>(packed, INT32_MIN, UINT32_MAX);
    if (!checked.IsExact()) {
        throw std::invalid_argument(
            "vorn.graphics.Color: the packed colour " + misc::ToNarrowUtf8(misc::NumberText(packed)) + " " +
            misc::ToNarrowUtf8(misc::DescribeNumberFault(checked.Fault, INT32_MIN, UINT32_MAX)) + ".");
    }
    // Casting to 32 bits keeps the low bits, so -16777216 and 4278190080 both become 0xFF000000.
    return static_cast<uint32_t>(checked.Value);
}

void DeclareColor(quillet::Namespace& graphics)
{
    // A single number is the packed form through PackedColor, three integers go to the
    // constructor, and four go to the factory below; the copy constructor and the packed factory
    // are explicit.
    graphics.AddClass(quillet::Class<Color>("Color")
                          .Constructor<>()
                          .ExplicitFactory(+[](double packed) { return Color::Unpack(PackedColor(packed)); })
                          .Constructor<int32_t, int32_t, int32_t>()
                          .Factory(+[](int32_t alpha, int32_t red, int32_t green, int32_t blue) {
                              // Scripts pass alpha first, while Color takes it last, so the
                              // arguments are reordered here.
                              return Color(red, green, blue, alpha);
                          })
                          .ExplicitConstructor<const Color&>()
                          .Member("Red", &Color::Red)
                          .Member("Green", &Color::Green)
                          .Member("Blue", &Color::Blue)
                          .Member("Alpha", &Color::Alpha)
                          .Method("Clamp", &Color::Clamp)
                          .BinaryOperator<quillet::OpAdd, Color>()
                          .BinaryOperator<quillet::OpSub, Color>()
                          .BinaryOperator<quillet::OpMul, Color>()
                          .BinaryOperator<quillet::OpMul, float>()
                          .BinaryOperator<quillet::OpEq, Color>());
}

void DeclareFont(quillet::Namespace& graphics)
{
    // Only the three public metric fields and the width measure are shown to scripts; the glyph
    // tables stay on the C++ side.
    graphics.AddClass(
        quillet::Class<CFont>("CFont")
            .Member("PixHeight", &CFont::PixHeight)
            .Member("SpaceWidth", &CFont::SpaceWidth)
            .Member("LineSpacing", &CFont::LineSpacing)
            // Scripts see fonts as constant only, and their pictures with them.
            .Property(
                "Texture", +[](const CFont& font) -> const CAnimatedTexture* { return font.Texture.Get(); })
            .Method("GetStringWidth", &CFont::GetStringWidth));
}

bool InitWindow(CRenderer& r, bool fullScreen, bool bpp32, unsigned width, unsigned height)
{
    // A scene that is open refuses the call before the renderer is touched, and the call then
    // returns false.
    return !RefusedInScene(r, "InitWindow") && r.InitWindow(fullScreen, bpp32, width, height);
}
bool InitDDraw(CRenderer& r, bool keepInterfaces)
{
    return !RefusedInScene(r, "InitDDraw") && r.InitDDraw(keepInterfaces);
}
void ReleaseDDraw(CRenderer& r, bool keepInterfaces)
{
    // No result is returned here: a refusal shows only in the log line.
    if (!RefusedInScene(r, "ReleaseDDraw")) r.ReleaseDDraw(keepInterfaces);
}

bool CreateSurface(CRenderer& r, CSurface& surface, bool wait)
{
    // Passed straight through: creating a surface does not rebuild the device, so no scene check
    // is made.
    return r.CreateSurface(surface, wait);
}

// The copy source is only read; loading it on first use is no change a
// script can see.
bool CreateSurfaceCopy(CRenderer& r, const CSurface& source, CSurface& destination)
{
    return r.CreateSurfaceCopy(const_cast<CSurface&>(source), destination);
}
bool CreateSurfaceCopySized(CRenderer& r, const CSurface& source, CSurface& destination, int width, int height)
{
    // Same as the unsized copy, with a target width and height added; both are registered under
    // one name as overloads.
    return r.CreateSurfaceCopy(const_cast<CSurface&>(source), destination, width, height);
}

void DeclareRenderer(quillet::Namespace& graphics)
{
    using R = CRenderer;
    // InitWindow, InitDDraw and ReleaseDDraw are routed through the checked wrappers above; every
    // other renderer method is bound directly.
    graphics.AddClass(
        quillet::Class<R>("CRenderer")
            .Constant("BlendNormal", R::BlendNormal)
            .Constant("BlendAdditive", R::BlendAdditive)
            .Method("InitWindow", &InitWindow)
            .Method("UpdateWindowInfo", &R::UpdateWindowInfo)
            .Method("InitDDraw", &InitDDraw)
            .Method("ReleaseDDraw", &ReleaseDDraw)
            .Method("SetSourceResolution", &R::SetSourceResolution)
            // The width and height as an integer vector (X, Y).
            .Method(
                "GetSourceResolution",
                +[](const R& r) {
                    // The pair is converted to a script vector with int components; values are
                    // cast, not checked.
                    const auto [width, height] = r.GetSourceResolution();
                    return misc::Vector<int>(static_cast<int>(width), static_cast<int>(height));
                })
            .Method("CreateSurface", &CreateSurface)
            .Method("CreateSurfaceCopy", &CreateSurfaceCopy)
            .Method("CreateSurfaceCopy", &CreateSurfaceCopySized)
            .Method("RenderLine", &R::RenderLine)
            .Method("RenderFilledPoly4", &R::RenderFilledPoly4)
            .Method("RenderString", &R::RenderString)
            .Method("RenderTexture", Overload<int(const CTexture*, float, float, const Color&)>(&R::RenderTexture))
            .Method("RenderTexture",
                    Overload<int(const CTexture*, const misc::Rect<float>&, const misc::Rect<int>&, const Color&)>(
                        &R::RenderTexture))
            .Method("RenderTextureBox", &R::RenderTextureBox)
            .Method("BeginScene", &R::BeginScene)
            .Method("EndScene", &R::EndScene)
            .Method("SetBlendMode", &R::SetBlendMode)
            .Method("SetColor", &R::SetColor)
            // Copies: the state stack's entries change under a held reference.
            .Method(
                "GetColor", +[](const R& r) { return r.GetColor(); })
            .Method("ApplyMatrix", &R::ApplyMatrix)
            .Method(
                "GetMatrix", +[](const R& r) { return r.GetMatrix(); })
            .Method("SetClipPoly", &R::SetClipPoly)
            .Method("PushState", &R::PushState)
            .Method("PopState", &R::PopState)
            .Method("GetWidth", &R::GetWidth)
            .Method("GetHeight", &R::GetHeight)
            .Method("Is32BPP", &R::Is32BPP)
            .Method("IsFullscreen", &R::IsFullscreen)
            .Method("GetActiveRect", &R::GetActiveRect)
            .Method("GetScale", &R::GetScale)
            .Method(
                "GetAvailableResolutions", +[](const R& r, ScriptResolutionsT& out) {
                    // The script's list is emptied and refilled with the renderer's modes, in the
                    // renderer's order.
                    const R::ResolutionsT modes = r.GetAvailableResolutions();
                    out.assign(modes.begin(), modes.end());
                }));
    // Resolution and its list type are declared inside a namespace named after the renderer class,
    // and then merged into graphics beside it.
    quillet::Namespace nested("CRenderer");
    nested.AddClass(quillet::Class<R::Resolution>("Resolution")
                        .Member("Width", &R::Resolution::Width)
                        .Member("Height", &R::Resolution::Height)
                        .Member("Bpp32", &R::Resolution::Bpp32));
    // The list binding's remove and merge use the operator== and operator< defined at the top of
    // this file.
    nested.Merge(quillet::DeclareList<ScriptResolutionsT>("ResolutionsT"));
    graphics.Merge(nested);
}

void DeclareSurfacesAndTextures(quillet::Namespace& graphics)
{
    // Surfaces get no constructor here: scripts receive them from elsewhere and fill them through
    // the renderer's CreateSurface.
    graphics.AddClass(quillet::Class<CSurface>("CSurface")
                          .Constant("PF_R5G6B5", PF_R5G6B5)
                          .Constant("PF_A1R5G5B5", PF_A1R5G5B5)
                          .Constant("PF_A4R4G4B4", PF_A4R4G4B4)
                          .Constant("PF_A8R8G8B8", PF_A8R8G8B8)
                          .Constant("PF_X8R8G8B8", PF_X8R8G8B8)
                          .Method("IsValid", &CSurface::IsValid)
                          .Method("GetWidth", &CSurface::GetWidth)
                          .Method("GetHeight", &CSurface::GetHeight));
    // The rectangle is returned by value, so a script keeps no reference into the texture.
    graphics.AddClass(quillet::Class<CTexture>("CTexture")
                          .Constructor<>()
                          .Method("CreateBuffer", &CTexture::CreateBuffer)
                          .Method("LoadBuffer", &CTexture::LoadBuffer)
                          .Method("DropBuffer", &CTexture::DropBuffer)
                          .Method("Pixel", &CTexture::Pixel)
                          .Method("RectSurfaceIsBuffer", &CTexture::RectSurfaceIsBuffer)
                          .Method("CommitBits", &CTexture::CommitBits)
                          .Method(
                              "GetRect", +[](const CTexture& t) { return t.GetRect(); }));
    using A = CAnimatedTexture;
    graphics.AddClass(quillet::Class<A>("CAnimatedTexture")
                          .Constructor<>()
                          .Member("AnimTime", &A::AnimTime)
                          .Method("GetTexture", Overload<CTexture*(float)>(&A::GetTexture))
                          .Method("GetTexture", Overload<const CTexture*(float) const>(&A::GetTexture))
                          .Method("GetFrameTime", &A::GetFrameTime)
                          .Method("GetWidth", &A::GetWidth)
                          .Method("GetHeight", &A::GetHeight)
                          .Method("IsAnimated", &A::IsAnimated)
                          .Method("EnumFrames", &A::EnumFrames));
}

void DeclareParticleSystem(quillet::Namespace& graphics)
{
    using P = CParticleSystem;
    graphics.AddClass(quillet::Class<P>("CParticleSystem")
                          .Constructor<>()
                          // The system deletes its timer: one some owner holds is refused.
                          .ExplicitFactory(+[](core::CTimer* timer) {
                              core::RefuseOwnedTimer(timer, "CParticleSystem");
                              return new P(timer);
                          })
                          .ExplicitConstructor<const P&>()
                          .Constant("IsStopEmit", P::IsStopEmit)
                          .Constant("IsContinuous", P::IsContinuous)
                          .Method("Load", &P::Load)
                          .Method("Reset", &P::Reset)
                          .Method("Update", &P::Update)
                          .Method("Render", &P::Render)
                          .Method("GetLifeParticlesCount", &P::GetLifeParticlesCount)
                          .Method("DropOldPos", &P::DropOldPos)
                          .Method("IsDead", &P::IsDead)
                          .Method("GetFlags", &P::GetFlags)
                          .Method("SetFlags", &P::SetFlags)
                          .Method("SetEmiterSize", &P::SetEmiterSize)
                          .Method("SetLocation", &P::SetLocation));
}

void DeclareImage(quillet::Namespace& graphics)
{
    using I = CImage;
    // An image is built only from a texture id or a texture pointer; the id form looks the texture
    // up in the application's resources.
    graphics.AddClass(
        quillet::Class<I>("CImage")
            .ExplicitConstructor<const std::wstring&>()
            .ExplicitConstructor<const CAnimatedTexture*>()
            .Constant("FlagBoxImage", I::FlagBoxImage)
            .Constant("FlagIntDest", I::FlagIntDest)
            .Method("Load", &I::Load)
            .Method("Init", &I::Init)
            .Method("SetTexture", Overload<void(const CAnimatedTexture*, bool)>(&I::SetTexture))
            .Method("SetTexture", Overload<void(const std::wstring&, bool)>(&I::SetTexture))
            .Method("GetTexture", &I::GetTexture)
            .Method("GetTextureSize", &I::GetTextureSize)
            .Method("Draw", Overload<void(CRenderer&) const>(&I::Draw))
            .Method("Draw", Overload<void(CRenderer&, const misc::Rect<float>&) const>(&I::Draw))
            .Method("DrawTransformed",
                    Overload<void(CRenderer&, const misc::Matrix<float>&) const>(&I::DrawTransformed))
            .Method("DrawTransformed",
                    Overload<void(CRenderer&, const misc::Rect<float>&, const misc::Matrix<float>&) const>(
                        &I::DrawTransformed))
            .Method("SetRect", &I::SetRect)
            .Method(
                "GetRect", +[](const I& i) { return i.GetRect(); })
            .Method("SetSourceRect", &I::SetSourceRect)
            .Method(
                "GetSourceRect", +[](const I& i) { return i.GetSourceRect(); })
            .Method("SetTransformationMatrix", &I::SetTransformationMatrix)
            .Method(
                "GetTransformationMatrix", +[](const I& i) { return i.GetTransformationMatrix(); })
            .Method("SetScale", &I::SetScale)
            .Method("GetScale", &I::GetScale)
            .Method("SetColor", &I::SetColor)
            .Method(
                "GetColor", +[](const I& i) { return i.GetColor(); })
            .Method("SetFlags", &I::SetFlags)
            .Method("GetFlags", &I::GetFlags)
            .Method("IsAnimated", &I::IsAnimated)
            .Method("GetFrameCount", &I::GetFrameCount)
            .Method("PauseAnimation", &I::PauseAnimation)
            .Method("SetAnimationK", &I::SetAnimationK)
            .Method("GetAnimationK", &I::GetAnimationK)
            .Method("SetFrame", &I::SetFrame)
            .Method("SetTime", &I::SetTime)
            .Method("GetTime", &I::GetTime));
}

}  // namespace

// False, without logging, whenever no scene is open.
bool RefusedInScene(const CRenderer& renderer, const char* operation)
{
    if (!renderer.IsSceneOpen()) return false;
    // Logged at error level on the graphics log, naming the refused operation.
    core::GetGraphicsLog().LogFormat(core::CLogClient::Error, "%s refused: a scene is open", operation);
    return true;
}

void RegisterGraphicsForLua(lua::CLua& lua)
{
    // The order of declaration does not depend on classes declared earlier; everything lands in
    // one namespace before it is installed.
    quillet::Namespace graphics("graphics");
    graphics.AddFunction(quillet::Function(
        "GetLog", +[]() -> core::CSubSystemLogClient& { return core::GetLog(); }));
    graphics.AddFunction(quillet::Function("RenderRect", &RenderRect));
    DeclareColor(graphics);
    DeclareFont(graphics);
    DeclareRenderer(graphics);
    DeclareSurfacesAndTextures(graphics);
    DeclareParticleSystem(graphics);
    DeclareImage(graphics);
    graphics.AddFunction(quillet::Function("LoadParticles", &LoadParticles));
    // The graphics namespace is nested in a batch named vorn, so scripts reach it as
    // vorn.graphics, and the whole batch is installed with a single call.
    quillet::Namespace vornBatch("vorn");
    vornBatch.Merge(graphics);
    lua.Install(vornBatch);
}

}  // namespace vorn::graphics
