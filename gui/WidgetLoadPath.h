#pragma once
#include <exception>
#include <string>

namespace vorn::core {
class CSettingsGroup;
class BadCast;
}  // namespace vorn::core

namespace vorn::gui {

class CBaseWidget;

// The elements being loaded, outermost first, while widget trees load from
// settings groups. An element already on the path (a template holding a
// widget that uses the same template, a group added inside itself) or one
// nested too deep is refused, so a load always ends.
class CWidgetLoadPath {
public:
    static constexpr int kMaxWidgetDepth = 64;
    static constexpr int kMaxElementDepth = 256;

    // Enters the element loaded into the widget (null for a box element);
    // when it is refused, logs one Error line naming it and the widget it
    // would have been loaded into, and enters nothing.
    // The same widget entering the same element again (a derived Load calling
    // its base) passes through.
    CWidgetLoadPath(const core::CSettingsGroup& element, const CBaseWidget* widget);
    ~CWidgetLoadPath();
    CWidgetLoadPath(const CWidgetLoadPath&) = delete;
    CWidgetLoadPath& operator=(const CWidgetLoadPath&) = delete;

    bool IsRefused() const { return m_Refused; }

    // Whether a widget (or box) element may be entered now; logs the refusal.
    static bool Admits(const core::CSettingsGroup& element, bool widget);

    // Rethrows the conversion error being handled; the first handler it
    // passes logs one Error line naming the element, its id and the widget it
    // was loaded into (for the widget's own element, its parent), and the
    // attribute, its text and what is wrong with it.
    [[noreturn]] static void RethrowBadCast(const core::BadCast& error, const core::CSettingsGroup& element,
                                            const CBaseWidget& widget);
    // The line RethrowBadCast logged for the error; empty when it logged none.
    static std::wstring LoggedLine(const std::exception& error);

private:
    bool m_Entered = false;
    bool m_Refused = false;
    bool m_Widget = false;
};

}  // namespace vorn::gui
