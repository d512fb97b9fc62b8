#pragma once
#include <loki/Factory.h>
#include <string>
#include <vector>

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

// One factory name and its creator; each library offers its names as a list.
struct WidgetCreatorEntry {
    const wchar_t* name;
    WidgetCreator creator;
};
using WidgetCreatorList = std::vector<WidgetCreatorEntry>;

// The names of the GUI toolkit's own widgets.
const WidgetCreatorList& GuiWidgetCreators();

// Registers the entries in their order.
void RegisterWidgetCreators(const WidgetCreatorList& entries);

// Registers the GUI toolkit's own names only; the application registers the
// whole framework's list in Init.
void RegisterWidgetCreators();

}  // namespace vorn::gui
