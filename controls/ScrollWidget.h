#pragma once
#include <boost/intrusive_ptr.hpp>
#include <string>

#include "gui/ButtonWidget.h"
#include "gui/ImageWidget.h"
#include "gui/Widget.h"

namespace vorn::graphics {
class CImage;
}

namespace vorn::gui {

// A vertical or horizontal scroll bar: a track with a draggable thumb and two
// arrow buttons, holding a value from 0 to max value - page size. Every value
// it is given goes to the parent as "value_changed". It sees every move and
// release, also outside itself, so a drag goes on outside it.
class CScrollWidget : public CWidget {
public:
    CScrollWidget(const graphics::CImage& back, const graphics::CImage& thumb, const graphics::CImage& top,
                  const graphics::CImage& bottom, bool vertical, const std::wstring& id, unsigned layer,
                  int broadcastMask);

    // A vertical bar keeps a width it has, a horizontal one its height.
    void SetSize(float width, float height) override;
    misc::Vector<float> GetPreferredSize() const override;
    bool OnMouseMove(const misc::Vector<int>& pos, int modifiers, bool broadcast) override;
    bool OnMouseDown(const misc::Vector<int>& pos, int button, int modifiers, bool broadcast) override;
    bool OnMouseUp(const misc::Vector<int>& pos, int button, int modifiers, bool broadcast) override;
    bool OnMouseWheel(const misc::Vector<int>& pos, int delta, int modifiers, bool broadcast) override;
    // New parts from the "scroll_template"; values from the element.
    void Load(const core::CSettingsGroup& element, const core::CSettingsGroup& templates) override;

    // Sends "value_changed" to the parent.
    virtual void OnValueChanged();

    // Each refuses NaN and the infinities with a warning, changing nothing.
    void SetValue(float value);
    float GetValue() const { return m_Value; }
    void SetMaxValue(float maxValue);
    float GetMaxValue() const { return m_MaxValue; }
    void SetPageSize(float pageSize);
    float GetPageSize() const { return m_PageSize; }

    bool IsVertical() const { return m_Vertical; }
    float GetWheelFactor() const { return m_WheelFactor; }
    void SetWheelFactor(float factor) { m_WheelFactor = factor; }
    float GetButtonStep() const { return m_ButtonStep; }
    void SetButtonStep(float step) { m_ButtonStep = step; }
    const ButtonWidgetPtr& GetThumb() const { return m_Thumb; }
    const ButtonWidgetPtr& GetTopButton() const { return m_TopButton; }
    const ButtonWidgetPtr& GetBottomButton() const { return m_BottomButton; }
    const ImageWidgetPtr& GetBack() const { return m_Back; }

private:
    void MakeParts(const graphics::CImage& back, const graphics::CImage& thumb, const graphics::CImage& top,
                   const graphics::CImage& bottom);
    misc::Vector<float> SizeFromParts() const;
    void LayOutParts();
    void AddParts();
    void UpdateThumbSize();
    void UpdateThumbPos();
    float Axis(const misc::Vector<float>& v) const { return m_Vertical ? v.Y : v.X; }
    float Axis(const misc::Vector<int>& v) const { return float(m_Vertical ? v.Y : v.X); }
    float BackLength() const { return Axis(m_Back->GetSize()); }

    ButtonWidgetPtr m_Thumb;
    ButtonWidgetPtr m_TopButton;
    ButtonWidgetPtr m_BottomButton;
    ImageWidgetPtr m_Back;
    float m_GrabOffset = 0;
    float m_Value = 0;
    float m_MaxValue = 1;
    float m_PageSize = 1;
    float m_ButtonStep = 1;
    float m_WheelFactor = 1;
    bool m_Vertical;
    std::wstring m_DragSound;
    std::wstring m_ButtonSound;
    std::wstring m_PageSound;
};

using ScrollWidgetPtr = boost::intrusive_ptr<CScrollWidget>;

}  // namespace vorn::gui
