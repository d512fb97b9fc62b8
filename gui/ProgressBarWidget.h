#pragma once
#include <string>

#include "gui/ImageWidget.h"

namespace vorn::gui {

// A frame picture with a progress picture over the left part of the bar in
// proportion to a value from 0 to 1. The progress picture is laid out over
// the whole bar and cut to its share by the clip of its widget.
class CProgressBarWidget : public CWidget {
public:
    CProgressBarWidget();
    CProgressBarWidget(const std::wstring& id, unsigned layer, int broadcastMask);
    ~CProgressBarWidget() override;

    void SetSize(float width, float height) override;
    // The pictures named by "frame" and "progress", the common keys, then a
    // width or height still 0 taken from the progress picture.
    void Load(const core::CSettingsGroup& element, const core::CSettingsGroup& templates) override;

    // Both sprites are copied and drawn as boxes.
    void SetImages(const graphics::CImage& frame, const graphics::CImage& progress);
    // Clamped to [0, 1]; a value that is no number counts as 0.
    void SetValue(float value);
    float GetValue() const { return m_Value; }

    const ImageWidgetPtr& GetFrameWidget() const { return m_Frame; }
    const ImageWidgetPtr& GetProgressWidget() const { return m_Progress; }

private:
    void LayOutProgress();

    ImageWidgetPtr m_Frame;
    ImageWidgetPtr m_Progress;
    float m_Value = 0;
};

}  // namespace vorn::gui
