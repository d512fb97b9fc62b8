#pragma once
// The pictures of the demo's debug editor: a 16-pixel icon per kind of quest
// item in its tree, the tree's mark (two frames side by side: expanded, then
// collapsed) and the gizmo's handle, pivot and turning cursor, the time line's key point.
#include "platform/graphics/Image.h"

namespace vorn::paint {

enum class EditorIcon { Level, Scene, Group, Image, Clip };

// 16 x 16.
platform::gfx::Image PaintEditorIcon(EditorIcon kind);
// 2 x (12 x 12): a minus in a box, then a plus in a box.
platform::gfx::Image PaintEditorTreeMark();
// 8 x 8, a white square with a dark rim.
platform::gfx::Image PaintEditorHandle();
// 12 x 12, a ring with a dot.
platform::gfx::Image PaintEditorPivot();
// 24 x 24, a round arrow.
platform::gfx::Image PaintEditorTurnCursor();
// 4 x (12 x 20): the time line's key point, a diamond per button state.
platform::gfx::Image PaintEditorKeyPoint();

}  // namespace vorn::paint
