#pragma once
#include <string>

namespace vorn::misc::anim {

class CClipObject;

// The clip object an element of a clip file makes ("image", "clip", "text",
// "particle"), owned by the caller. Null for any other name ("path" elements
// are the clip's own).
CClipObject* CreateClipObject(const std::wstring& elementName);

}  // namespace vorn::misc::anim
