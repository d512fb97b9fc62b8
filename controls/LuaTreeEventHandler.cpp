/*
 * Turns tree events into calls of a named Lua function and holds the Lua state only through a
 * borrow registered with it. Copies of the handler share one Hold, so they share one borrow, one
 * function name and one warned flag. Each call first lets GetLua drop a borrow whose state was
 * closed, then either calls the function or answers a fixed default.
 */
#include "controls/LuaTreeEventHandler.h"

#include "controls/TreeWidget.h"
#include "core/StringConversion.h"
#include "core/SubSystemLogClient.h"
#include "script/Lua.h"

namespace vorn::gui {

struct CLuaTreeEventHandler::Hold {
    Hold(lua::CLua* lua, const std::string& name) : function(name)
    {
        if (lua) lua->AddBorrow(borrow);
    }
    ~Hold()
    {
        if (borrow.state) borrow.state->ReleaseBorrow(borrow);
    }
    Hold(const Hold&) = delete;
    Hold& operator=(const Hold&) = delete;

    lua::CLua::Borrow borrow{nullptr};
    std::string function;
    // Set after the first warning, so all copies of a handler log the gone state once between
    // them.
    bool warned = false;
};

CLuaTreeEventHandler::CLuaTreeEventHandler(lua::CLua* lua, const std::string& function)
    : m_Hold(std::make_shared<Hold>(lua, function))
{
}

lua::CLua* CLuaTreeEventHandler::GetLua() const
{
    lua::CLua::Borrow& borrow = m_Hold->borrow;
    // A state closed because its script owner let it go runs nothing more;
    // letting go of it lets it be deleted.
    if (borrow.state && borrow.state->IsClosed()) borrow.state->ReleaseBorrow(borrow);
    return borrow.state;
}

const std::string& CLuaTreeEventHandler::GetFunction() const
{
    return m_Hold->function;
}

bool CLuaTreeEventHandler::operator()(CTreeWidget* tree, int event, CTreeWidget::CNode* first,
                                      CTreeWidget::CNode* other) const
{
    // Keeps the hold alive for the whole call even if the Lua function drops the last handler that
    // owned it.
    const std::shared_ptr<Hold> hold = m_Hold;
    lua::CLua* lua = GetLua();
    if (!lua) {
        if (!hold->warned)
            core::GetGuiLog().LogFormat(
                core::CLogClient::Warning, L"Tree widget \"%s\": the Lua state of its handler \"%s\" is gone",
                tree ? tree->GetId().c_str() : L"", misc::ToWide(hold->function, misc::kUtf8CodePage).c_str());
        hold->warned = true;
        return event == CTreeWidget::EventCheckNodeParent || event == CTreeWidget::EventOnNodeSelection;
    }
    // Nodes reach Lua counted: a script may keep them past their removal.
    if (first && other)
        return lua->CallLuaFunction<bool>(hold->function, tree, event, quillet::impl::Counted(first),
                                          quillet::impl::Counted(other));
    // A missing node goes as nullptr in its place, so the argument positions stay fixed.
    if (first) return lua->CallLuaFunction<bool>(hold->function, tree, event, quillet::impl::Counted(first), nullptr);
    if (other) return lua->CallLuaFunction<bool>(hold->function, tree, event, nullptr, quillet::impl::Counted(other));
    return lua->CallLuaFunction<bool>(hold->function, tree, event, nullptr, nullptr);
}

}  // namespace vorn::gui
