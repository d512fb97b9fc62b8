/*
 * Implements the sprite class: a texture from the application's resources, drawn into a
 * destination rectangle with a source rectangle, a matrix, a scale, a colour and flags. An
 * animated texture gets a timer from the application's time manager, and the timer's time picks
 * the frame that is drawn. Init resets the geometry from the texture, and Load fills it in from a
 * settings element. Copies clone the timer and each image destroys its own, so no two images share
 * one.
 */
#include "graphics/Image.h"

#include "core/ApplicationBase.h"
#include "core/ApplicationInstance.h"
#include "core/SettingsGroup.h"
#include "core/Timer.h"
#include "graphics/AnimatedTexture.h"
#include "graphics/Renderer.h"
#include "graphics/ResourceManager.h"

namespace vorn::graphics {

namespace {

// "center_x" or "center_y" of this value stands for half the frame.
constexpr float kHalfFrame = 1000000.0f;

// Null when there is no application, no resource manager, or no texture with that id.
CAnimatedTexture* TextureById(const std::wstring& imageId)
{
    core::CApplicationBase* app = core::GetApplication();
    core::CResourceManager* resources = app ? app->GetResourceManager() : nullptr;
    return resources ? resources->GetTexture(imageId) : nullptr;
}

core::CTimer* NewTimer()
{
    core::CApplicationBase* app = core::GetApplication();
    // Without an application there is no timer, and the image then behaves as if it were still.
    return app ? app->GetTimeManager().AttachTimer(std::wstring(), nullptr) : nullptr;
}

}  // namespace

// The matrix is set to identity before Init, because Init returns early and leaves the defaults
// when the texture is null.
CImage::CImage(const CAnimatedTexture* texture) : m_Texture(texture), m_Matrix(misc::MatrixIdentity())
{
    Init();
}

CImage::CImage(const std::wstring& imageId) : CImage(TextureById(imageId)) {}

// The other image's timer is cloned through that timer's own manager, so each copy destroys a
// distinct timer.
CImage::CImage(const CImage& other)
    : m_Timer(other.m_Timer ? other.m_Timer->GetManager()->CloneTimer(other.m_Timer, nullptr) : nullptr),
      m_Texture(other.m_Texture),
      m_Rect(other.m_Rect),
      m_Source(other.m_Source),
      m_Matrix(other.m_Matrix),
      m_Scale(other.m_Scale),
      m_Color(other.m_Color),
      m_Flags(other.m_Flags)
{
}

CImage& CImage::operator=(const CImage& other)
{
    // Without this check, DestroyTimer would remove the very timer about to be cloned.
    if (this == &other) return *this;
    DestroyTimer();
    // If the other image has no timer, this one is left without one too, since DestroyTimer has
    // cleared it.
    if (other.m_Timer) m_Timer = other.m_Timer->GetManager()->CloneTimer(other.m_Timer, nullptr);
    m_Texture = other.m_Texture;
    m_Rect = other.m_Rect;
    m_Source = other.m_Source;
    m_Matrix = other.m_Matrix;
    m_Scale = other.m_Scale;
    m_Color = other.m_Color;
    m_Flags = other.m_Flags;
    return *this;
}

CImage::~CImage()
{
    DestroyTimer();
}

void CImage::DestroyTimer()
{
    if (m_Timer) m_Timer->Destroy();
    m_Timer = nullptr;
}

void CImage::Init()
{
    // An animated texture keeps its timer, restarted at time 0 with rate 1, or gets a new one; a
    // still texture drops its timer.
    if (GetTexture() && GetTexture()->IsAnimated()) {
        if (m_Timer) {
            m_Timer->SetTime(0);
            m_Timer->SetK(1.0f);
        } else {
            m_Timer = NewTimer();
        }
    } else {
        DestroyTimer();
    }
    // With no texture, the rectangle, matrix and other drawing state keep their earlier values.
    if (!GetTexture()) return;
    m_Matrix = misc::MatrixIdentity();
    m_Scale = 1.0f;
    m_Color = Color();
    m_Rect = misc::Rect<float>(0, 0, float(GetTexture()->GetWidth()), float(GetTexture()->GetHeight()));
    // A width and height of -1 ask SetSourceRect for the whole frame.
    SetSourceRect(misc::Rect<int>(0, 0, -1, -1));
    m_Flags = 0;
}

void CImage::SetTexture(const CAnimatedTexture* texture, bool reset)
{
    m_Texture = texture;
    // Without a reset, the geometry stays as it was; a timer is only added for an animated texture
    // and is kept even when the new texture is still.
    if (reset) Init();
    else if (!m_Timer && texture && texture->IsAnimated()) m_Timer = NewTimer();
}

void CImage::SetTexture(const std::wstring& imageId, bool reset)
{
    SetTexture(TextureById(imageId), reset);
}

misc::Vector<int> CImage::GetTextureSize() const
{
    return GetTexture() ? misc::Vector<int>(GetTexture()->GetWidth(), GetTexture()->GetHeight())
                        : misc::Vector<int>(0, 0);
}

void CImage::SetRect(const misc::Rect<float>& rect)
{
    m_Rect = rect;
    if (!GetTexture()) return;
    // A zero size stands for the texture's size: (10, 20, 0, 0) on a 64x32 texture becomes (10,
    // 20, 64, 32).
    if (m_Rect.Width == 0) m_Rect.Width = float(GetTexture()->GetWidth());
    if (m_Rect.Height == 0) m_Rect.Height = float(GetTexture()->GetHeight());
}

void CImage::SetSourceRect(const misc::Rect<int>& rect)
{
    // Animated images always use the empty source rectangle, which DrawTransformed treats as the
    // whole frame.
    if (IsAnimated()) {
        m_Source = misc::Rect<int>();
        return;
    }
    m_Source = rect;
    // An explicit size is kept as given. A -1 in either dimension takes the current frame's
    // rectangle, or else the texture's size while keeping the given X and Y.
    if ((rect.Width != -1 && rect.Height != -1) || !GetTexture()) return;
    if (const CTexture* frame = CurrentFrame()) {
        m_Source = frame->GetRect();
    } else {
        m_Source.Width = GetTexture()->GetWidth();
        m_Source.Height = GetTexture()->GetHeight();
    }
}

bool CImage::IsAnimated() const
{
    return GetTexture() && GetTexture()->IsAnimated();
}

unsigned CImage::GetFrameCount() const
{
    return GetTexture() ? static_cast<unsigned>(GetTexture()->GetFrameMap().size()) : 0;
}

float CImage::GetTime() const
{
    return m_Timer ? m_Timer->GetTime() : 0.0f;
}

void CImage::SetTime(float ms)
{
    if (m_Timer) m_Timer->SetTime(ms);
}

void CImage::SetFrame(unsigned n)
{
    // The frame is selected by moving the timer to that frame's start time; still images ignore
    // the call.
    if (m_Timer && GetTexture()) m_Timer->SetTime(GetTexture()->GetFrameTime(n));
}

void CImage::PauseAnimation(bool pause)
{
    if (m_Timer) m_Timer->Pause(pause);
}

void CImage::SetAnimationK(float k)
{
    if (m_Timer) m_Timer->SetK(k);
}

float CImage::GetAnimationK() const
{
    // Without a timer the rate reads 1, which matches what Init sets on a timer.
    return m_Timer ? m_Timer->GetK() : 1.0f;
}

const CTexture* CImage::CurrentFrame() const
{
    // Still images have time 0, so they draw the frame the texture gives for that time.
    return GetTexture() ? GetTexture()->GetTexture(GetTime()) : nullptr;
}

void CImage::Draw(CRenderer& renderer) const
{
    DrawTransformed(renderer, m_Rect, m_Matrix);
}

void CImage::Draw(CRenderer& renderer, const misc::Rect<float>& destination) const
{
    DrawTransformed(renderer, destination, m_Matrix);
}

void CImage::DrawTransformed(CRenderer& renderer, const misc::Matrix<float>& matrix) const
{
    DrawTransformed(renderer, m_Rect, matrix);
}

void CImage::DrawTransformed(CRenderer& renderer, const misc::Rect<float>& destination,
                             const misc::Matrix<float>& matrix) const
{
    const CTexture* frame = CurrentFrame();
    if (!frame) return;
    const misc::Rect<int>& bounds = frame->GetRect();
    const bool naturalSize = (destination.Width == 0 && destination.Height == 0) ||
                             (destination.Width == float(bounds.Width) && destination.Height == float(bounds.Height));
    const bool wholeFrame = m_Source == misc::Rect<int>() || m_Source == bounds;
    // The plain path is taken only at scale 1, natural size and the whole frame; with a 32x32
    // frame, a destination (5, 5, 0, 0) and scale 2 the target becomes (5, 5, 64, 64), which goes
    // through the rectangle overload.
    const bool plain = m_Scale == 1.0f && naturalSize && wholeFrame;

    // A zero width or height stands for the frame's.
    const float width = destination.Width == 0 ? float(GetTexture()->GetWidth()) : destination.Width;
    const float height = destination.Height == 0 ? float(GetTexture()->GetHeight()) : destination.Height;
    misc::Rect<float> target(destination.X, destination.Y, width * m_Scale, height * m_Scale);

    // The guard is taken before the matrix is applied, so the change belongs to the guarded state
    // for this draw only.
    CRenderer::StateGuard state(renderer);
    renderer.ApplyMatrix(matrix);
    // std::trunc rounds toward zero: 3.7 becomes 3 and -1.5 becomes -1.
    if (m_Flags & FlagIntDest)
        target = misc::Rect<float>(std::trunc(target.X), std::trunc(target.Y), std::trunc(target.Width),
                                   std::trunc(target.Height));
    // A box image is drawn through RenderTextureBox whatever the plain test decided.
    if (m_Flags & FlagBoxImage) renderer.RenderTextureBox(frame, target, m_Source, m_Color);
    else if (plain) renderer.RenderTexture(frame, target.X, target.Y, m_Color);
    else renderer.RenderTexture(frame, target, m_Source, m_Color);
}

bool CImage::Load(const core::CSettingsGroup& element)
{
    // Init runs even when the lookup fails, so the timer state follows the texture in either case.
    m_Texture = TextureById(element.GetValueCopy(L"image_id"));
    Init();
    if (!GetTexture()) return false;

    // Every number read here is bounded to plus or minus kMaxCoordinate.
    const float far = misc::kMaxCoordinate;
    misc::Rect<float> rect;
    element.GetBoundedFloat(L"x", rect.X, -far, far);
    element.GetBoundedFloat(L"y", rect.Y, -far, far);
    element.GetBoundedFloat(L"width", rect.Width, -far, far);
    element.GetBoundedFloat(L"height", rect.Height, -far, far);
    // Through SetRect, a width or height that is missing or zero becomes the texture's.
    SetRect(rect);

    // Without src_rect, the image keeps the whole frame that Init chose.
    if (element.IsValue(L"src_rect")) SetSourceRect(core::ParseRect(element.GetValueCopy(L"src_rect")));

    float angle = 0;
    element.GetBoundedFloat(L"angle", angle, -far, far);
    // This rotates about the origin; the centre below replaces it with a rotation about the given
    // point.
    if (angle != 0) m_Matrix = misc::MatrixRotation(angle);
    // This overwrites the scale of 1 that Init set.
    element.GetBoundedFloat(L"scale", m_Scale, -far, far);
    element.GetColor(L"color", m_Color);

    // A centre is used only when both coordinates are present; a value of kHalfFrame means half
    // the texture, so 1000000 on a 64-wide texture gives 32.
    if (element.IsValue(L"center_x") && element.IsValue(L"center_y")) {
        float cx = 0, cy = 0;
        element.GetBoundedFloat(L"center_x", cx, -far, far);
        element.GetBoundedFloat(L"center_y", cy, -far, far);
        if (cx == kHalfFrame) cx = float(GetTexture()->GetWidth()) / 2;
        if (cy == kHalfFrame) cy = float(GetTexture()->GetHeight()) / 2;
        // The point is moved to the origin, rotated there, and moved back; without a rotation, or
        // with a centre of (0, 0), the matrix stays as it was.
        if (angle != 0 && (cx != 0 || cy != 0))
            m_Matrix =
                misc::MatrixTranslation(-cx, -cy) * misc::MatrixRotation(angle) * misc::MatrixTranslation(cx, cy);
    }
    return true;
}

}  // namespace vorn::graphics
