/*
 * Binds the basic widget classes to Lua: image, label, clip, button and progress bar, each
 * followed by its intrusive-pointer holder. The button class is split across two calls.
 * MakeButtonWidgetClassForLua creates it with only its state constants. DeclareBasicWidgetsForLua
 * then adds the base, constructor and methods, and moves it into the namespace after the image,
 * label and clip classes. The progress bar is declared by its own function.
 */
#include "gui/WidgetsLuaRegistration.h"

#include <string>

#include "anim/Clip.h"
#include "graphics/Color.h"
#include "graphics/Font.h"
#include "graphics/Image.h"
#include "gui/ButtonWidget.h"
#include "gui/ClipWidget.h"
#include "gui/ImageWidget.h"
#include "gui/LabelWidget.h"
#include "gui/ProgressBarWidget.h"
#include "gui/Widget.h"

namespace vorn::gui {
namespace {

using graphics::CImage;
using quillet::Overload;

// An image widget can be constructed from an image file name or from an image object. Both
// SetImage forms and both const and non-const GetImage forms are bound.
void DeclareImageWidget(quillet::Namespace& gui)
{
    using I = CImageWidget;
    gui.AddClass(quillet::Class<I>("CImageWidget")
                     .Base<CWidget>()
                     .Constructor<const std::wstring&, const std::wstring&, unsigned, int>()
                     .Constructor<const CImage&, const std::wstring&, unsigned, int>()
                     .Method("SetImage", Overload<void(const std::wstring&)>(&I::SetImage))
                     .Method("SetImage", Overload<void(const CImage&)>(&I::SetImage))
                     .Method("GetImage", Overload<CImage&()>(&I::GetImage))
                     .Method("GetImage", Overload<const CImage&() const>(&I::GetImage)));
    gui.AddClass(quillet::DeclareIntrusivePtr<I>("CImageWidgetPtrT"));
}

// A label widget can be constructed with no arguments, or from a font pointer, two strings, a
// layer and a broadcast mask.
void DeclareLabelWidget(quillet::Namespace& gui)
{
    using L = CLabelWidget;
    gui.AddClass(quillet::Class<L>("CLabelWidget")
                     .Base<CWidget>()
                     .Constructor<>()
                     .Constructor<const graphics::CFont*, const std::wstring&, const std::wstring&, unsigned, int>()
                     .Method("ResizeToFitText", &L::ResizeToFitText)
                     .Method("SetText", &L::SetText)
                     .Method("GetText", &L::GetText)
                     .Method("SetJustifications", &L::SetJustifications)
                     .Method("SetFontScale", &L::SetFontScale)
                     .Method("SetWordBreak", &L::SetWordBreak));
    gui.AddClass(quillet::DeclareIntrusivePtr<L>("CLabelWidgetPtrT"));
}

// Only the non-const GetClip is bound, so scripts receive a clip they can change.
void DeclareClipWidget(quillet::Namespace& gui)
{
    using C = CClipWidget;
    gui.AddClass(quillet::Class<C>("CClipWidget")
                     .Base<CWidget>()
                     .Constructor<const std::wstring&, unsigned, int>()
                     .Method("GetClip", Overload<misc::anim::CClip&()>(&C::GetClip)));
    gui.AddClass(quillet::DeclareIntrusivePtr<C>("CClipWidgetPtrT"));
}

}  // namespace

// Returns the button class holding its state constants only. It has no base or methods until
// DeclareBasicWidgetsForLua completes it.
quillet::Class<CButtonWidget> MakeButtonWidgetClassForLua()
{
    using B = CButtonWidget;
    quillet::Class<B> button("CButtonWidget");
    button.Constant("StateNormal", B::StateNormal)
        .Constant("StateOver", B::StateOver)
        .Constant("StatePressed", B::StatePressed)
        .Constant("StateDisabled", B::StateDisabled);
    // Returned by value, so the caller must pass it back as an rvalue to finish it.
    return button;
}

void DeclareBasicWidgetsForLua(quillet::Namespace& gui, quillet::Class<CButtonWidget>&& button)
{
    DeclareImageWidget(gui);
    DeclareLabelWidget(gui);
    DeclareClipWidget(gui);

    using B = CButtonWidget;
    // Completes the class made earlier: it takes CWidget as base, a constructor from image, label,
    // id, layer and mask, and its methods.
    button.Base<CWidget>()
        .Constructor<const CImage&, CLabelWidget*, const std::wstring&, unsigned, int>()
        .Method("SetText", &B::SetText)
        .Method(
            "GetText", +[](B& b) { return b.GetText(); })
        .Method("SetLabelColor", &B::SetLabelColor)
        .Method("GetButtonState", &B::GetButtonState)
        .Method(
            "GetButtonStateInt", +[](B& b) { return b.GetButtonStateInt(); })
        .Method("DisableButton", &B::DisableButton)
        .Method("OnButtonPressed", &B::OnButtonPressed)
        .Method("OnMouseMove", &B::OnMouseMove);
    // The completed class is moved into the namespace, so the rvalue argument is consumed here.
    gui.AddClass(std::move(button));
    gui.AddClass(quillet::DeclareIntrusivePtr<B>("CButtonWidgetPtrT"));
}

// Declared on its own, so the caller chooses where the progress bar falls among the other classes.
void DeclareProgressBarForLua(quillet::Namespace& gui)
{
    using P = CProgressBarWidget;
    gui.AddClass(quillet::Class<P>("CProgressBarWidget")
                     .Base<CWidget>()
                     .Constructor<>()
                     .Constructor<const std::wstring&, unsigned, int>()
                     .Method("SetImages", &P::SetImages)
                     .Method("SetValue", &P::SetValue));
    // The holder class for progress bar pointers.
    gui.AddClass(quillet::DeclareIntrusivePtr<P>("CProgressBarWidgetPtrT"));
}

}  // namespace vorn::gui
