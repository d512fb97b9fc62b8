#pragma once
#include <memory>
#include <string>

#include "controls/TreeWidget.h"

namespace vorn::lua {
class CLua;
}

namespace vorn::gui {

// A tree's event handler that calls a named Lua function (resolved at each
// event) with (tree, event, node, second node) and takes its boolean answer.
// It holds the state weakly: once the state is gone, or closed, it answers as
// no handler would, after one "gui" warning. Copies share one hold.
class CLuaTreeEventHandler {
public:
    CLuaTreeEventHandler(lua::CLua* lua, const std::string& function);

    bool operator()(CTreeWidget* tree, int event, CTreeWidget::CNode* node, CTreeWidget::CNode* second) const;

    // The state while it lives; null after.
    lua::CLua* GetLua() const;
    const std::string& GetFunction() const;

private:
    struct Hold;
    std::shared_ptr<Hold> m_Hold;
};

}  // namespace vorn::gui
