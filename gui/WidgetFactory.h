#pragma once
#include <loki/Factory.h>
#include <string>

#include "gui/Widget.h"

namespace vorn::gui {

using WidgetCreator = CWidget* (*)();

// The process-wide map from an XML element name to a creator of a new widget.
// Creating an unregistered name raises the factory's "Unknown Type" error.
class WidgetFactory {
public:
    static WidgetFactory& Instance();

    // False when the name was registered already (the first registration stays).
    bool Register(const std::wstring& name, WidgetCreator creator);
    WidgetPtr Create(const std::wstring& name);

private:
    WidgetFactory() = default;

    Loki::Factory<CWidget, std::wstring> m_Factory;
};

// Registers the framework's widget names; the application does it first in Init.
void RegisterWidgetCreators();

}  // namespace vorn::gui
