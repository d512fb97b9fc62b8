#pragma once
#include <string>

namespace vorn::misc::anim {

class CClipObject;

// The clip object an element of a clip file makes: "image" and "clip" now,
// one line of the table in the source for each kind added later. Null for
// any other name ("path" elements are the clip's own); a kind that is known
// but not built into this program is skipped with a log line naming the clip.
CClipObject* CreateClipObject(const std::wstring& elementName, const std::wstring& clipId);

}  // namespace vorn::misc::anim
