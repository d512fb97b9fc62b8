#pragma once

namespace vorn::core {
class CSettingsGroup;
}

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

// The "left", "top", "right" and "bottom" of an insets element over the given
// insets: each within misc::kMaxCoordinate of 0 (a value beyond is clamped, NaN
// ignored, each with a log line). A value that is no number raises the
// settings conversion error.
Insets<float> ReadInsets(const core::CSettingsGroup& group, Insets<float> insets = Insets<float>());

}  // namespace vorn::gui
