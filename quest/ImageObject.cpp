/*
 * Draws a resource texture stretched to an object's size around its offset, and answers hit tests
 * by the pixel. SetTextureId looks up the texture and an optional mask through the application's
 * resource manager and caches both sizes. Draw and HitTest use those sizes to map between object
 * space and texel space.
 */
#include "quest/ImageObject.h"

#include <cmath>

#include "core/ApplicationBase.h"
#include "core/ApplicationInstance.h"
#include "core/SubSystemLogClient.h"
#include "graphics/AnimatedTexture.h"
#include "graphics/Renderer.h"
#include "graphics/ResourceManager.h"
#include "quest/TexturePixel.h"

namespace hobe {

using vorn::misc::Vector;

namespace {

// Null when there is no application, no resource manager or an empty id.
const vorn::graphics::CAnimatedTexture* FindTexture(const std::wstring& id)
{
    vorn::core::CApplicationBase* application = vorn::core::GetApplication();
    vorn::core::CResourceManager* resources = application ? application->GetResourceManager() : nullptr;
    return resources && !id.empty() ? resources->GetTexture(id) : nullptr;
}

Vector<float> TextureSize(const vorn::graphics::CAnimatedTexture* texture)
{
    return texture ? Vector<float>(float(texture->GetWidth()), float(texture->GetHeight())) : Vector<float>();
}

}  // namespace

CBaseSceneObject::Ptr CImageObject::Clone() const
{
    boost::intrusive_ptr<CImageObject> copy(new CImageObject(*this));
    // A copy is an object of its own and tells of its missing texture once more.
    copy->m_TextureErrorLogged = false;
    return copy;
}

void CImageObject::SetTextureId(const std::wstring& id)
{
    m_ImageId = id;
    const vorn::graphics::CAnimatedTexture* texture = FindTexture(id);
    m_Sprite.SetTexture(texture, true);
    m_TextureSize = TextureSize(texture);
    // An empty id looks up nothing, rather than a texture named "_mask".
    m_Mask = FindTexture(id.empty() ? id : id + L"_mask");
    m_MaskSize = TextureSize(m_Mask.Get());
}

float CImageObject::GetTotalTime() const
{
    const vorn::graphics::CAnimatedTexture* texture = m_Sprite.GetTexture();
    return texture ? texture->AnimTime : 0.0f;
}

void CImageObject::Draw(vorn::graphics::CRenderer& renderer) const
{
    if (!m_Sprite.GetTexture() || m_TextureSize.X == 0 || m_TextureSize.Y == 0) return;
    // Scale from texels to the object's size: a 200 by 100 texture at size 100 by 100 gives sx 0.5
    // and sy 1, and the translation by half the drawn size, (-50, -50), centres it.
    const float sx = m_Size.X / m_TextureSize.X, sy = m_Size.Y / m_TextureSize.Y;
    renderer.ApplyMatrix(vorn::misc::MatrixTranslation(-m_TextureSize.X * sx / 2, -m_TextureSize.Y * sy / 2));
    renderer.ApplyMatrix(vorn::misc::MatrixScale(sx, sy));
    m_Sprite.Draw(renderer);
}

bool CImageObject::HitTest(const Vector<float>& point)
{
    if (!GetPoly().IsContains(point)) return false;
    // The point, relative to the offset, is turned back by the object's angle and mapped to
    // texels, so the offset itself lands on the texture's centre (width / 2, height / 2).
    const double dx = double(point.X) - m_Offset.X, dy = double(point.Y) - m_Offset.Y;
    const double c = std::cos(double(m_Angle)), s = std::sin(double(m_Angle));
    const double u = m_TextureSize.X / 2.0 + m_TextureSize.X * (c * dx + s * dy) / m_Size.X;
    const double v = m_TextureSize.Y / 2.0 + m_TextureSize.Y * (c * dy - s * dx) / m_Size.Y;

    const vorn::graphics::CAnimatedTexture* texture = m_Sprite.GetTexture();
    if (!texture) {
        if (!m_TextureErrorLogged)
            vorn::core::GetCoreLog().LogFormat(vorn::core::CLogClient::Warning, L"Error using texture tex_id=%s",
                                               m_ImageId);
        m_TextureErrorLogged = true;
        return false;
    }
    uint32_t pixel = 0;
    if (m_Mask.Get()) {
        // Written negated so that a NaN coordinate is refused too.
        if (!(u < m_MaskSize.X) || !(v < m_MaskSize.Y)) return false;
        // With a mask, the mask pixel's lowest byte decides; without one, the texture pixel's top
        // byte does.
        return ReadTexturePixel(m_Mask.Get()->GetTexture(m_Sprite.GetTime()), u, v, pixel) && (pixel & 0xFF) != 0;
    }
    return ReadTexturePixel(texture->GetTexture(m_Sprite.GetTime()), u, v, pixel) && (pixel >> 24) != 0;
}

}  // namespace hobe
