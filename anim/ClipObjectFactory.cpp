/*
 * Turns a clip file element name into a new clip object by searching a table of kinds, each row an
 * element name and a creator. A matching row with no creator logs a warning and gives null.
 */
#include "anim/ClipObjectFactory.h"

#include "anim/ClipViewObject.h"
#include "anim/ImageObject.h"
#include "core/SubSystemLogClient.h"

namespace vorn::misc::anim {

namespace {

template <class T>
CClipObject* Make()
{
    return new T;
}

struct Kind {
    const wchar_t* element;
    // Null while the kind is not part of the program yet.
    CClipObject* (*create)();
};

// Only the first row whose name matches is used, so names must stay unique.
const Kind kKinds[] = {
    {L"image", Make<CImageObject>},
    {L"clip", Make<CClipViewObject>},
    {L"text", nullptr},
    {L"particle", nullptr},
};

}  // namespace

CClipObject* CreateClipObject(const std::wstring& elementName, const std::wstring& clipId)
{
    for (const Kind& kind : kKinds) {
        if (elementName != kind.element) continue;
        if (kind.create) return kind.create();
        core::GetMiscLog().LogFormat(core::CLogClient::Warning,
                                     L"Clip \"%s\": \"%s\" elements are not supported yet, skipped", clipId,
                                     elementName);
        return nullptr;
    }
    // A name matching no row, such as "path", returns null without a log line.
    return nullptr;
}

}  // namespace vorn::misc::anim
