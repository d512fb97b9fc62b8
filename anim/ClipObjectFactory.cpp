#include "anim/ClipObjectFactory.h"

#include "anim/ClipViewObject.h"
#include "anim/ImageObject.h"
#include "anim/ParticleObject.h"
#include "anim/TextObject.h"

namespace vorn::misc::anim {

namespace {

template <class T>
CClipObject* Make()
{
    return new T;
}

struct Kind {
    const wchar_t* element;
    CClipObject* (*create)();
};

const Kind kKinds[] = {
    {L"image", Make<CImageObject>},
    {L"clip", Make<CClipViewObject>},
    {L"text", Make<CTextObject>},
    {L"particle", Make<CParticleObject>},
};

}  // namespace

CClipObject* CreateClipObject(const std::wstring& elementName)
{
    for (const Kind& kind : kKinds)
        if (elementName == kind.element) return kind.create();
    return nullptr;
}

}  // namespace vorn::misc::anim
