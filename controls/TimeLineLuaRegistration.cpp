/*
 * Registers the time line widget and its nested bar, span and key point classes with the quillet
 * script binding. DeclareTimeLineForLua adds the time line class to the gui namespace with CWidget
 * as its base. DeclareTimeLineBatchForLua gathers the nested classes, their intrusive pointer
 * holders, the bar and label pair, and iterator classes for the three lists into a namespace named
 * after the time line, then merges it into gui. Getters with const and non-const forms are
 * registered twice under one name, and each list gets a mutable and a const iterator class.
 */
#include "controls/TimeLineLuaRegistration.h"

#include "controls/TimeLineWidget.h"
#include "script/AdoptPolicy.h"
#include "script/IteratorDeclarations.h"
#include "script/PairDeclaration.h"
#include "script/Quillet.h"

namespace vorn::gui {
namespace {

using T = CTimeLineWidget;

// Copies, not references into the lists: a script may remove the element
// while it holds what Get gave it.
template <class List>
typename List::value_type CurrentElement(misc::CGenericIterator<List>& cursor)
{
    return quillet::impl::CursorElement(cursor, "Get");
}

// The mutable iterator is declared by hand so that its Get goes through CurrentElement and hands
// out a copy. The const iterator uses the stock declaration.
template <class List>
void DeclareCursors(quillet::Namespace& batch, const char* name, const char* constName)
{
    quillet::Class<misc::CGenericIterator<List>> cursor(name);
    quillet::impl::DeclareCursorWalk(cursor);
    cursor.Method("Get", &CurrentElement<List>);
    batch.AddClass(std::move(cursor));
    batch.AddClass(quillet::DeclareConstGenericIterator<List>(constName));
}

}  // namespace

void DeclareTimeLineForLua(quillet::Namespace& gui)
{
    using quillet::Overload;
    // GetAnimationBarByUserData is registered twice, both times calling the same const lookup. One
    // form works on a mutable time line and returns a mutable bar; the other works on a const time
    // line and returns a const pointer. Overload<> picks between the mutable and const
    // GetAnimationBars by signature.
    gui.AddClass(
        quillet::Class<T>("CTimeLineWidget")
            .Base<CWidget>()
            .Method("GetCurrentFrame", &T::GetCurrentFrame)
            .Method("SetCurrentFrame", &T::SetCurrentFrame)
            .Method("GetFramesPerSecond", &T::GetFramesPerSecond)
            .Method("GetTotalFrames", &T::GetTotalFrames)
            .Method("IsDraggable", &T::IsDraggable)
            .Method("SetDraggable", &T::SetDraggable)
            .Method("FrameToTime", &T::FrameToTime)
            .Method("TimeToFrame", &T::TimeToFrame)
            .Method("GetFrameByPos", &T::GetFrameByPos)
            .Method("GetPosByFrame", &T::GetPosByFrame)
            .Method("EnumAnimationBars", &T::EnumAnimationBars)
            .Method("AddAnimationBar", &T::AddAnimationBar, quillet::Adopt(-1))
            .Method(
                "GetAnimationBarByUserData", +[](T& t, int userData) { return t.GetAnimationBarByUserData(userData); },
                quillet::Adopt(-1))
            .Method(
                "GetAnimationBarByUserData",
                +[](const T& t, int userData) -> const T::CAnimationBarWidget* {
                    return t.GetAnimationBarByUserData(userData);
                },
                quillet::Adopt(-1))
            .Method("GetSelectedKeyPoint", &T::GetSelectedKeyPoint, quillet::Adopt(-1))
            .Method("GetSelectedAnimation", &T::GetSelectedAnimation, quillet::Adopt(-1))
            .Method("RemoveAnimationBar", &T::RemoveAnimationBar)
            .Method("Clear", &T::Clear)
            .Method("GetAnimationBars", Overload<misc::CGenericIterator<T::Bars>()>(&T::GetAnimationBars))
            .Method("GetAnimationBars", Overload<misc::CConstGenericIterator<T::Bars>() const>(&T::GetAnimationBars))
            .Method("SetScrollValue", &T::SetScrollValue)
            .Method("GetScrollValue", &T::GetScrollValue));
}

void DeclareTimeLineBatchForLua(quillet::Namespace& gui)
{
    using B = T::CAnimationBarWidget;
    using A = T::CAnimationWidget;
    using K = T::CKeyPointWidget;
    using quillet::Overload;
    // The nested classes are collected in their own namespace, named after the time line class,
    // and reach gui only through the Merge at the end.
    quillet::Namespace timeLine("CTimeLineWidget");
    // The lambdas for GetKeyPointByFrame and GetNearestKeyPointByFrame give each lookup a mutable
    // and a const form under one name, as is done for the time line's bar lookup.
    timeLine.AddClass(
        quillet::Class<B>("CAnimationBarWidget")
            .Method("EnumKeyPoints", &B::EnumKeyPoints)
            .Method("InsertKeyPoint", &B::InsertKeyPoint, quillet::Adopt(-1))
            .Method("RemoveKeyPoint", &B::RemoveKeyPoint)
            .Method("GetKeyPoints", Overload<misc::CGenericIterator<T::KeyPoints>()>(&B::GetKeyPoints))
            .Method("GetKeyPoints", Overload<misc::CConstGenericIterator<T::KeyPoints>() const>(&B::GetKeyPoints))
            .Method(
                "GetKeyPointByFrame", +[](B& bar, int frame) { return bar.GetKeyPointByFrame(frame); },
                quillet::Adopt(-1))
            .Method(
                "GetKeyPointByFrame", +[](const B& bar, int frame) -> const K* { return bar.GetKeyPointByFrame(frame); },
                quillet::Adopt(-1))
            .Method(
                "GetNearestKeyPointByFrame", +[](B& bar, int frame) { return bar.GetNearestKeyPointByFrame(frame); },
                quillet::Adopt(-1))
            .Method(
                "GetNearestKeyPointByFrame",
                +[](const B& bar, int frame) -> const K* { return bar.GetNearestKeyPointByFrame(frame); },
                quillet::Adopt(-1))
            .Method("IsKeyPointSelected", &B::IsKeyPointSelected)
            .Method("GetAnimations", Overload<misc::CGenericIterator<T::Animations>()>(&B::GetAnimations))
            .Method("GetAnimations", Overload<misc::CConstGenericIterator<T::Animations>() const>(&B::GetAnimations))
            .Method("Clear", &B::Clear)
            .Method("GetSelectedKeyPoint", &B::GetSelectedKeyPoint, quillet::Adopt(-1))
            .Method("GetSelectedAnimation", &B::GetSelectedAnimation, quillet::Adopt(-1))
            .Method("GetUserData", &B::GetUserData));
    // Each class is followed by its intrusive pointer holder, the type the bar's lists store.
    timeLine.AddClass(quillet::DeclareIntrusivePtr<B>("CAnimationBarWidgetPtrT"));
    timeLine.AddClass(quillet::Class<A>("CAnimationWidget")
                          .Method("SetAssigned", &A::SetAssigned)
                          .Method("GetLeft", &A::GetLeft, quillet::Adopt(-1))
                          .Method("GetRight", &A::GetRight, quillet::Adopt(-1)));
    timeLine.AddClass(quillet::DeclareIntrusivePtr<A>("CAnimationWidgetPtrT"));
    timeLine.AddClass(quillet::Class<K>("CKeyPointWidget")
                          .Method("SetInterpolate", &K::SetInterpolate)
                          .Method("IsInterpolate", &K::IsInterpolate)
                          .Method("SetFrame", &K::SetFrame)
                          .Method("GetFrame", &K::GetFrame)
                          .Method("SetLock", &K::SetLock)
                          .Method("IsLock", &K::IsLock)
                          .Method("IsSelected", &K::IsSelected)
                          .Method("SetState", &K::SetState)
                          .Method("AddStateImage", &K::AddStateImage)
                          .Method("ClearStates", &K::ClearStates));
    timeLine.AddClass(quillet::DeclareIntrusivePtr<K>("CKeyPointWidgetPtrT"));
    timeLine.AddClass(quillet::DeclarePair<T::BarPair>(""));
    // Each of the three lists (bars, key points, spans) gets one mutable and one const iterator
    // class.
    DeclareCursors<T::Bars>(timeLine, "AnimationBarIteratorT", "ConstAnimationBarIteratorT");
    DeclareCursors<T::KeyPoints>(timeLine, "KeyPointIteratorT", "ConstKeyPointIteratorT");
    DeclareCursors<T::Animations>(timeLine, "AnimationIteratorT", "ConstAnimationIteratorT");
    gui.Merge(timeLine);
}

}  // namespace vorn::gui
