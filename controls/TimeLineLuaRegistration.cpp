#include "controls/TimeLineLuaRegistration.h"

#include "controls/TimeLineWidget.h"
#include "script/IteratorDeclarations.h"
#include "script/PairDeclaration.h"
#include "script/Quillet.h"

namespace vorn::gui {

void DeclareTimeLineForLua(quillet::Namespace& gui)
{
    using T = CTimeLineWidget;
    using quillet::Overload;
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
            .Method("AddAnimationBar", &T::AddAnimationBar)
            .Method("GetAnimationBarByUserData", &T::GetAnimationBarByUserData)
            .Method("GetSelectedKeyPoint", &T::GetSelectedKeyPoint)
            .Method("GetSelectedAnimation", &T::GetSelectedAnimation)
            .Method("RemoveAnimationBar", &T::RemoveAnimationBar)
            .Method("Clear", &T::Clear)
            .Method("GetAnimationBars", Overload<misc::CGenericIterator<T::Bars>()>(&T::GetAnimationBars))
            .Method("GetAnimationBars", Overload<misc::CConstGenericIterator<T::Bars>() const>(&T::GetAnimationBars))
            .Method("SetScrollValue", &T::SetScrollValue)
            .Method("GetScrollValue", &T::GetScrollValue));
}

void DeclareTimeLineBatchForLua(quillet::Namespace& gui)
{
    using T = CTimeLineWidget;
    using B = T::CAnimationBarWidget;
    using A = T::CAnimationWidget;
    using K = T::CKeyPointWidget;
    using quillet::Overload;
    quillet::Namespace timeLine("CTimeLineWidget");
    timeLine.AddClass(
        quillet::Class<B>("CAnimationBarWidget")
            .Method("EnumKeyPoints", &B::EnumKeyPoints)
            .Method("InsertKeyPoint", &B::InsertKeyPoint)
            .Method("RemoveKeyPoint", &B::RemoveKeyPoint)
            .Method("GetKeyPoints", Overload<misc::CGenericIterator<T::KeyPoints>()>(&B::GetKeyPoints))
            .Method("GetKeyPoints", Overload<misc::CConstGenericIterator<T::KeyPoints>() const>(&B::GetKeyPoints))
            .Method("GetKeyPointByFrame", &B::GetKeyPointByFrame)
            .Method("GetNearestKeyPointByFrame", &B::GetNearestKeyPointByFrame)
            .Method("IsKeyPointSelected", &B::IsKeyPointSelected)
            .Method("GetAnimations", Overload<misc::CGenericIterator<T::Animations>()>(&B::GetAnimations))
            .Method("GetAnimations", Overload<misc::CConstGenericIterator<T::Animations>() const>(&B::GetAnimations))
            .Method("Clear", &B::Clear)
            .Method("GetSelectedKeyPoint", &B::GetSelectedKeyPoint)
            .Method("GetSelectedAnimation", &B::GetSelectedAnimation)
            .Method("GetUserData", &B::GetUserData));
    timeLine.AddClass(quillet::DeclareIntrusivePtr<B>("CAnimationBarWidgetPtrT"));
    timeLine.AddClass(quillet::Class<A>("CAnimationWidget")
                          .Method("SetAssigned", &A::SetAssigned)
                          .Method("GetLeft", &A::GetLeft)
                          .Method("GetRight", &A::GetRight));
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
    timeLine.AddClass(quillet::DeclareGenericIterator<T::Bars>("AnimationBarIteratorT"));
    timeLine.AddClass(quillet::DeclareConstGenericIterator<T::Bars>("ConstAnimationBarIteratorT"));
    timeLine.AddClass(quillet::DeclareGenericIterator<T::KeyPoints>("KeyPointIteratorT"));
    timeLine.AddClass(quillet::DeclareConstGenericIterator<T::KeyPoints>("ConstKeyPointIteratorT"));
    timeLine.AddClass(quillet::DeclareGenericIterator<T::Animations>("AnimationIteratorT"));
    timeLine.AddClass(quillet::DeclareConstGenericIterator<T::Animations>("ConstAnimationIteratorT"));
    gui.Merge(timeLine);
}

}  // namespace vorn::gui
