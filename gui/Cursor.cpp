#include "gui/Cursor.h"

#include "platform/window/Cursor.h"
#include "platform/window/Window.h"

namespace vorn::gui {

CCursor& CCursor::Instance()
{
    static CCursor* cursor = new CCursor;
    return *cursor;
}

void CCursor::MoveTo(const misc::Vector<int>& position)
{
    m_Position = position;
    m_Kind = CursorPointer;
}

void CCursor::Update()
{
    unsigned id = 0;
    switch (m_Kind) {
        case CursorPointer: id = platform::IDC_ARROW; break;
        case CursorHand: id = platform::IDC_HAND; break;
        case CursorText: id = platform::IDC_IBEAM; break;
        case CursorHourglass: id = platform::IDC_WAIT; break;
        default: break;
    }
    // Custom and none show no system cursor.
    platform::SetCursor(id ? platform::LoadCursor(nullptr, id) : nullptr);
}

void CCursor::Draw(graphics::CRenderer&) {}

}  // namespace vorn::gui
