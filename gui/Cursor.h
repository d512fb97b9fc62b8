#pragma once
#include "core/Vector.h"

namespace vorn::graphics {
class CRenderer;
}

namespace vorn::gui {

// The process-wide mouse cursor of the GUI. Widgets choose a kind while they
// handle mouse moves; Update then shows the matching system cursor.
class CCursor {
public:
    enum Kinds {
        CursorPointer = 0,
        CursorHand = 1,
        CursorText = 2,
        CursorHourglass = 3,
        CursorCustom = 4,
        CursorNone = 5,
    };

    static CCursor& Instance();

    void SetCursor(int kind) { m_Kind = kind; }
    int GetCursor() const { return m_Kind; }
    // Stores the position and falls back to the pointer: a widget under the
    // mouse asks for its own kind while it handles the move.
    void MoveTo(const misc::Vector<int>& position);
    const misc::Vector<int>& GetPosition() const { return m_Position; }

    // Shows the system cursor of the kind (none for CursorCustom and CursorNone).
    void Update();
    // Draws a drawn cursor; the system cursor draws itself.
    void Draw(graphics::CRenderer& renderer);

private:
    CCursor() = default;

    int m_Kind = CursorNone;
    misc::Vector<int> m_Position;
};

}  // namespace vorn::gui
