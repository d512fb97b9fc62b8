#pragma once
#include <boost/intrusive_ptr.hpp>
#include <string>

#include "gui/ImageWidget.h"
#include "gui/Widget.h"

namespace vorn::graphics {
class CImage;
}

namespace vorn::gui {

// A horizontal slider: a track with a thumb moving between the left and
// right insets, holding a value from 0 to 1 and sending "value_changed" to
// its parent. A press on the track puts the thumb's centre under the
// pointer; the thumb can be dragged, also outside the slider.
class CSliderWidget : public CWidget {
public:
    CSliderWidget(const graphics::CImage& track, const graphics::CImage& thumb, const std::wstring& id, unsigned layer,
                  int broadcastMask);

    // The height asked for is ignored: the preferred height.
    void SetSize(float width, float height) override;
    misc::Vector<float> GetPreferredSize() const override;
    bool OnMouseMove(const misc::Vector<int>& pos, int modifiers, bool broadcast) override;
    bool OnMouseDown(const misc::Vector<int>& pos, int button, int modifiers, bool broadcast) override;
    bool OnMouseUp(const misc::Vector<int>& pos, int button, int modifiers, bool broadcast) override;
    // Pictures, sound and insets from the "slider_template", the value from
    // the element.
    void Load(const core::CSettingsGroup& element, const core::CSettingsGroup& templates) override;

    // Sends "value_changed" to the parent.
    virtual void OnValueChanged();

    // Clamped to 0..1; NaN and the infinities are refused with a warning.
    void SetValue(float value, bool notify);
    float GetValue() const { return m_Value; }
    bool IsDragging() const { return m_Dragging; }
    const ImageWidgetPtr& GetThumb() const { return m_Thumb; }
    const ImageWidgetPtr& GetTrack() const { return m_Track; }

private:
    void BuildParts(const graphics::CImage& track, const graphics::CImage& thumb);
    void PlaceThumb();
    void SetValueFromPointer(int x);

    float m_Value = 0;
    ImageWidgetPtr m_Thumb;
    ImageWidgetPtr m_Track;
    bool m_Dragging = false;
    std::wstring m_Sound;
};

using SliderWidgetPtr = boost::intrusive_ptr<CSliderWidget>;

}  // namespace vorn::gui
