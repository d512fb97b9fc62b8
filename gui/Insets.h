#pragma once

namespace vorn::gui {

// Four inner margins in the order Left, Right, Top, Bottom.
template <typename T>
struct Insets {
    T Left = 0;
    T Right = 0;
    T Top = 0;
    T Bottom = 0;

    Insets() = default;
    Insets(T left, T right, T top, T bottom) : Left(left), Right(right), Top(top), Bottom(bottom) {}
    bool operator==(const Insets& o) const
    {
        return Left == o.Left && Right == o.Right && Top == o.Top && Bottom == o.Bottom;
    }
};

}  // namespace vorn::gui
