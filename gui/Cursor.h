#pragma once
#include <map>

#include "core/LifeLink.h"
#include "core/Vector.h"
#include "graphics/Image.h"

namespace vorn::graphics {
class CAnimatedTexture;
class CRenderer;
}  // namespace vorn::graphics

namespace vorn::gui {

// The process-wide mouse cursor of the GUI. Widgets choose a kind while they
// handle mouse moves; Update then shows the matching system cursor or, with
// drawn cursors on, hides it and picks a picture that Draw puts on the frame.
class CCursor {
public:
    // Any other value acts as CursorNone.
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
    // Asks for CursorCustom showing the texture (not owned).
    void SetCustomCursor(const graphics::CAnimatedTexture* texture);
    // Stores the position and falls back to the pointer: a widget under the
    // mouse asks for its own kind while it handles the move.
    void MoveTo(const misc::Vector<int>& position);
    const misc::Vector<int>& GetPosition() const { return m_Position; }

    // Switching on, also when already on, loads the pictures anew from the
    // resources; switching off keeps them.
    void EnableCustomCursors(bool on);
    // Loads the drawn cursors' pictures anew from the resources, whether or
    // not drawn cursors are on; a missing picture is logged.
    void LoadCursors();
    bool IsCustomCursorsEnabled() const { return m_CustomCursors; }

    // Applies the kind: the system cursor of the kind (none for CursorCustom
    // and CursorNone), or with drawn cursors no system cursor and the kind's picture.
    void Update();
    // Draws the picture chosen by the last Update centred on the position.
    void Draw(graphics::CRenderer& renderer);

private:
    CCursor() = default;

    int m_Kind = CursorNone;
    graphics::CImage* m_CurrentImage = nullptr;
    bool m_CustomCursors = false;
    std::map<int, graphics::CImage> m_Images;
    misc::CLifeLink<const graphics::CAnimatedTexture> m_CustomTexture;
    misc::Vector<int> m_Position;
};

}  // namespace vorn::gui
