#pragma once
// A widget's child list: a deque, so that a child inserted at the front moves
// no other, and one that leaves an empty list as it is however it is emptied.
#include <boost/container/deque.hpp>
#include <boost/intrusive_ptr.hpp>

#include "gui/EmptySafeDeque.h"

namespace vorn::gui {

class CWidget;
using WidgetPtr = boost::intrusive_ptr<CWidget>;

using CWidgetList = CEmptySafeDeque<boost::container::deque<WidgetPtr>>;

}  // namespace vorn::gui
