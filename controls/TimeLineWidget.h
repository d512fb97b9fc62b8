#pragma once
#include <boost/intrusive_ptr.hpp>
#include <list>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "controls/ScrollWidget.h"
#include "controls/ThumbWidget.h"
#include "core/ConstGenericIterator.h"
#include "core/GenericIterator.h"
#include "core/LifeLink.h"
#include "graphics/Image.h"
#include "gui/ButtonWidget.h"
#include "gui/ImageWidget.h"
#include "gui/LabelWidget.h"
#include "gui/Widget.h"

namespace vorn::graphics {
class CAnimatedTexture;
class CFont;
}  // namespace vorn::graphics

namespace vorn::gui {

// The clip editor's animation time line: a frame scale with time labels and a
// current-frame thumb, and below it one bar per animated object holding key
// points joined by spans. Scripts add bars and key points; the user picks
// frames on the scale and selects and drags key points. Main thread only.
class CTimeLineWidget : public CWidget {
public:
    class CSelectable;
    class CKeyPointWidget;
    class CAnimationWidget;
    class CAnimationBarWidget;
    class CScaleBarWidget;
    class CScaleDrawerWidget;

    using KeyPointPtr = boost::intrusive_ptr<CKeyPointWidget>;
    using AnimationPtr = boost::intrusive_ptr<CAnimationWidget>;
    using AnimationBarPtr = boost::intrusive_ptr<CAnimationBarWidget>;
    using ScaleBarPtr = boost::intrusive_ptr<CScaleBarWidget>;
    using BarPair = std::pair<AnimationBarPtr, LabelWidgetPtr>;
    using Bars = std::list<BarPair>;
    using KeyPoints = std::list<KeyPointPtr>;
    using Animations = std::list<AnimationPtr>;

    CTimeLineWidget(const std::wstring& id, int totalFrames, int framesPerSecond, float stepLine);
    ~CTimeLineWidget() override;

    void OnChildAction(const std::wstring& action, CWidget* sender) override;
    bool OnMouseMove(const misc::Vector<int>& pos, int modifiers, bool broadcast) override;
    bool OnMouseDown(const misc::Vector<int>& pos, int button, int modifiers, bool broadcast) override;
    bool OnMouseUp(const misc::Vector<int>& pos, int button, int modifiers, bool broadcast) override;
    bool OnMouseWheel(const misc::Vector<int>& pos, int delta, int modifiers, bool broadcast) override;
    void Load(const core::CSettingsGroup& element, const core::CSettingsGroup& templates) override;
    void DoUpdate() override;

    int GetCurrentFrame() const { return m_CurrentFrame; }
    void SetCurrentFrame(int frame, bool notify);
    int GetFramesPerSecond() const { return m_FramesPerSecond; }
    int GetTotalFrames() const { return m_TotalFrames; }
    float GetStepLine() const { return m_StepLine; }
    float GetScaleOffset() const { return m_ScaleOffset; }
    const graphics::CFont* GetFont() const { return m_Font.Get(); }
    bool IsDraggable() const { return m_Draggable; }
    void SetDraggable(bool draggable) { m_Draggable = draggable; }

    int FrameToTime(int frame) const;
    int TimeToFrame(int ms) const;
    int GetFrameByPos(float x) const;
    float GetPosByFrame(int frame) const;

    unsigned EnumAnimationBars() const { return static_cast<unsigned>(m_Bars.size()); }
    CAnimationBarWidget* AddAnimationBar(const std::wstring& text, int userData);
    CAnimationBarWidget* GetAnimationBarByUserData(int userData) const;
    bool RemoveAnimationBar(CAnimationBarWidget* bar);
    misc::CGenericIterator<Bars> GetAnimationBars() { return misc::CGenericIterator<Bars>(m_Bars); }
    misc::CConstGenericIterator<Bars> GetAnimationBars() const { return misc::CConstGenericIterator<Bars>(m_Bars); }
    void Clear();
    CKeyPointWidget* GetSelectedKeyPoint() const;
    CAnimationWidget* GetSelectedAnimation() const;
    void SetScrollValue(bool vertical, float value);
    float GetScrollValue(bool vertical) const;

    // The image id stored under a key ("keypoint", "anim_normal",
    // "anim_assigned", "anim_bar"); empty when none.
    std::wstring GetImageId(const std::wstring& key) const;
    const WidgetPtr& GetScalePanel() const { return m_ScalePanel; }
    const WidgetPtr& GetBarsContainer() const { return m_BarsContainer; }
    const WidgetPtr& GetLabelsContainer() const { return m_LabelsContainer; }
    const ScaleBarPtr& GetScaleBar() const { return m_ScaleBar; }
    const ScrollWidgetPtr& GetScroll(bool vertical) const { return vertical ? m_VerticalScroll : m_HorizontalScroll; }
    float GetFullWidth() const;
    float GetBarHeight() const;

    // The part of the bars' width inside the animations panel, in bar
    // coordinates, and whether a bar at that y (in the bars container) shows.
    void GetVisibleSpan(float& left, float& right) const;
    bool IsBarInView(float y, float height) const;

    // A bar of this time line lost a key point: a group move that holds it ends.
    void OnKeyPointRemoved(const CAnimationBarWidget& bar, const CKeyPointWidget& keyPoint);

private:
    struct GroupEntry {
        AnimationBarPtr bar;
        std::vector<std::pair<KeyPointPtr, int>> members;
    };

    void EndGroup();
    void PrepareGroup(CAnimationBarWidget& sender, CKeyPointWidget& leader);
    void MoveGroup();
    bool MakeLayout(const core::CSettingsGroup& element, const core::CSettingsGroup& templates);
    ScrollWidgetPtr MakeScroll(const core::CSettingsGroup& element, const wchar_t* group,
                               const core::CSettingsGroup& templates);
    void UpdateSizes();
    void UpdateVerticalScroll();
    void UpdateHorizontalScroll();
    void UpdateScale();
    void UpdatePositions();
    misc::Vector<float> ToParent(const misc::Vector<int>& pos) const;
    void ReadNumbers(const core::CSettingsGroup& element);

    int m_TotalFrames;
    int m_FramesPerSecond;
    float m_StepLine;
    int m_CurrentFrame = 0;
    bool m_Draggable = true;
    misc::CLifeLink<const graphics::CFont> m_Font;
    WidgetPtr m_ScalePanel;
    WidgetPtr m_BarsContainer;
    WidgetPtr m_LabelsContainer;
    ScaleBarPtr m_ScaleBar;
    Bars m_Bars;
    ScrollWidgetPtr m_HorizontalScroll;
    ScrollWidgetPtr m_VerticalScroll;
    std::map<std::wstring, std::wstring> m_ImageIds;
    bool m_Dragging = false;
    misc::Vector<float> m_DragStartPoint;
    misc::Vector<float> m_DragStartOffset;
    // The group holds its bars and key points: a script may drop them while
    // the group follows its leader.
    std::vector<GroupEntry> m_Group;
    AnimationBarPtr m_GroupBar;
    KeyPointPtr m_GroupLeader;
    unsigned m_GroupVersion = 0;
    float m_ScaleOffset = 20;
    WidgetPtr m_MainPanel;
    WidgetPtr m_AnimationsPanel;
    ImageWidgetPtr m_Background;
};

// A button that stays pressed once clicked until its owner deselects it.
class CTimeLineWidget::CSelectable : public CButtonWidget {
public:
    CSelectable(const graphics::CImage& image, const std::wstring& id, unsigned layer, int broadcastMask);

    bool OnMouseDown(const misc::Vector<int>& pos, int button, int modifiers, bool broadcast) override;
    bool OnMouseUp(const misc::Vector<int>& pos, int button, int modifiers, bool broadcast) override;
    virtual void OnSelected();

    bool IsSelected() const { return m_Selected; }
    void SetSelected(bool selected) { m_Selected = selected; }
    int GetSelectionModifiers() const { return m_SelectionModifiers; }
    // Shows the pressed picture when selected, the normal one otherwise.
    void ShowSelected(bool selected);

protected:
    bool m_Selected = false;
    int m_SelectionModifiers = 0;
};

// A key point on a bar: a frame, a value the script keeps, whether the span
// after it interpolates, and state pictures drawn over it.
class CTimeLineWidget::CKeyPointWidget : public CSelectable {
public:
    explicit CKeyPointWidget(const graphics::CImage& image);
    ~CKeyPointWidget() override;

    void SetOffset(float x, float y) override;
    void DoDraw(graphics::CRenderer& renderer) override;

    void SetInterpolate(bool interpolate) { m_Interpolate = interpolate; }
    bool IsInterpolate() const { return m_Interpolate; }
    void SetFrame(int frame, bool notify);
    int GetFrame() const { return m_Frame; }
    void SetLock(bool lock) { m_Lock = lock; }
    bool IsLock() const { return m_Lock; }
    void SetState(int state) { m_State = state; }
    int GetState() const { return m_State; }
    void AddStateImage(int state, const std::wstring& imageId);
    void ClearStates() { m_StateImages.clear(); }
    int GetValue() const { return m_Value; }
    void SetValue(int value) { m_Value = value; }

private:
    int m_Value = 0;
    bool m_Interpolate = false;
    int m_Frame = 0;
    bool m_Lock = false;
    int m_State = -1;
    // Pictures of the resources: null once removed there.
    std::map<int, misc::CLifeLink<const graphics::CAnimatedTexture>> m_StateImages;
};

// The span between two neighbouring key points; it shows the assigned
// picture exactly when its left key point interpolates.
class CTimeLineWidget::CAnimationWidget : public CSelectable {
public:
    CAnimationWidget(CKeyPointWidget* left, CKeyPointWidget* right, const graphics::CImage& normal,
                     const graphics::CImage& assigned);
    ~CAnimationWidget() override;

    void DoUpdate() override;

    void SetAssigned(bool assigned);
    bool IsAssigned() const { return m_Assigned; }
    CKeyPointWidget* GetLeft() const { return m_Left.get(); }
    CKeyPointWidget* GetRight() const { return m_Right.get(); }
    void SetLeft(CKeyPointWidget* left) { m_Left = left; }
    void SetRight(CKeyPointWidget* right) { m_Right = right; }
    void UpdateLayout();

private:
    bool HasPictures() const;
    void UpdateImage();

    KeyPointPtr m_Left;
    KeyPointPtr m_Right;
    bool m_Assigned = false;
    graphics::CImage m_NormalImage;
    graphics::CImage m_AssignedImage;
};

// One animated object's row: its key points in frame order and the spans
// between them. A bar dropped by its time line keeps working for scripts
// that hold it but reports to nobody.
class CTimeLineWidget::CAnimationBarWidget : public CImageWidget {
public:
    CAnimationBarWidget(CTimeLineWidget* timeLine, const std::wstring& imageId, int userData);
    ~CAnimationBarWidget() override;

    void OnChildAction(const std::wstring& action, CWidget* sender) override;
    bool OnMouseMove(const misc::Vector<int>& pos, int modifiers, bool broadcast) override;
    bool OnMouseUp(const misc::Vector<int>& pos, int button, int modifiers, bool broadcast) override;
    void DoUpdate() override;

    unsigned EnumKeyPoints() const { return static_cast<unsigned>(m_KeyPoints.size()); }
    CKeyPointWidget* InsertKeyPoint(int frame, bool interpolate, int value);
    bool RemoveKeyPoint(CKeyPointWidget* keyPoint);
    misc::CGenericIterator<KeyPoints> GetKeyPoints() { return misc::CGenericIterator<KeyPoints>(m_KeyPoints); }
    misc::CConstGenericIterator<KeyPoints> GetKeyPoints() const
    {
        return misc::CConstGenericIterator<KeyPoints>(m_KeyPoints);
    }
    misc::CGenericIterator<Animations> GetAnimations() { return misc::CGenericIterator<Animations>(m_Animations); }
    misc::CConstGenericIterator<Animations> GetAnimations() const
    {
        return misc::CConstGenericIterator<Animations>(m_Animations);
    }
    CKeyPointWidget* GetKeyPointByFrame(int frame) const;
    CKeyPointWidget* GetNearestKeyPointByFrame(int frame) const;
    bool IsKeyPointSelected() const { return m_SelectedKeyPoint != nullptr; }
    CKeyPointWidget* GetSelectedKeyPoint() const { return m_SelectedKeyPoint; }
    CAnimationWidget* GetSelectedAnimation() const;
    void Clear();
    int GetUserData() const { return m_UserData; }

    const KeyPoints& GetKeyPointList() const { return m_KeyPoints; }
    const Animations& GetAnimationList() const { return m_Animations; }
    CTimeLineWidget* GetTimeLine() const { return m_TimeLine; }
    void DetachTimeLine() { m_TimeLine = nullptr; }
    bool IsDragging() const { return m_Dragging; }
    int GetDragLowerBound() const { return m_DragLowerBound; }
    CKeyPointWidget* GetNextKeyPoint() const { return m_NextKeyPoint; }

    void DeselectAll();
    // lowerBound -1 and next null take the key point's neighbours.
    void SetSelection(CKeyPointWidget* keyPoint, int lowerBound, CKeyPointWidget* next);
    void ClearSelection() { m_SelectedKeyPoint = nullptr; }
    void SelectOnly(CKeyPointWidget* keyPoint) { m_SelectedKeyPoint = keyPoint; }

private:
    void Report(const wchar_t* action, CWidget* sender);
    void RenumberLayers();
    // Takes a key point or span out of the bar, whether it is in view or not.
    void Detach(CWidget* widget);
    // Only what is inside the animations panel stays in the child list, so
    // that updates and draws pass over the rest; every key point and span
    // keeps the bar as its parent for its events.
    void KeepInView();

    CTimeLineWidget* m_TimeLine;
    KeyPoints m_KeyPoints;
    Animations m_Animations;
    CKeyPointWidget* m_SelectedKeyPoint = nullptr;
    int m_DragLowerBound = -1;
    CKeyPointWidget* m_NextKeyPoint = nullptr;
    bool m_Dragging = false;
    int m_UserData;
    Widgets m_InView;
};

// The frame scale: ticks and time labels drawn by its drawer, and the
// current-frame thumb. Pressing or dragging on it picks the current frame.
class CTimeLineWidget::CScaleBarWidget : public CImageWidget {
public:
    CScaleBarWidget(CTimeLineWidget* timeLine, const std::wstring& imageId);
    ~CScaleBarWidget() override;

    void SetOffset(float x, float y) override;
    void SetSize(float width, float height) override;
    void OnChildAction(const std::wstring& action, CWidget* sender) override;
    bool OnMouseMove(const misc::Vector<int>& pos, int modifiers, bool broadcast) override;
    bool OnMouseDown(const misc::Vector<int>& pos, int button, int modifiers, bool broadcast) override;
    bool OnMouseUp(const misc::Vector<int>& pos, int button, int modifiers, bool broadcast) override;
    void Load(const core::CSettingsGroup& element, const core::CSettingsGroup& templates) override;
    void DoUpdate() override;

    const ThumbWidgetPtr& GetThumb() const { return m_Thumb; }
    CScaleDrawerWidget* GetDrawer() const { return m_Drawer.get(); }
    bool IsThumbDragging() const { return m_ThumbDragging; }

private:
    int FrameAt(int x) const;
    void UpdateVisibleRange();

    CTimeLineWidget* m_TimeLine;
    ThumbWidgetPtr m_Thumb;
    boost::intrusive_ptr<CScaleDrawerWidget> m_Drawer;
    bool m_ThumbDragging = false;
};

// The ticks and time labels of the frames the scale panel shows.
class CTimeLineWidget::CScaleDrawerWidget : public CWidget {
public:
    explicit CScaleDrawerWidget(CTimeLineWidget* timeLine);
    ~CScaleDrawerWidget() override;

    void DoDraw(graphics::CRenderer& renderer) override;

    void SetVisibleFrames(int first, int last)
    {
        m_FirstVisibleFrame = first;
        m_LastVisibleFrame = last;
    }
    int GetFirstVisibleFrame() const { return m_FirstVisibleFrame; }
    int GetLastVisibleFrame() const { return m_LastVisibleFrame; }

    // Frames between labels: whole seconds leaving room for one label of
    // that width.
    static int LabelEvery(int framesPerSecond, float stepLine, int labelWidth);
    // "mm:ss" of a time in seconds.
    static std::wstring TimeLabel(double seconds);

private:
    CTimeLineWidget* m_TimeLine;
    int m_FirstVisibleFrame = -1;
    int m_LastVisibleFrame = -1;
};

using TimeLineWidgetPtr = boost::intrusive_ptr<CTimeLineWidget>;

}  // namespace vorn::gui
