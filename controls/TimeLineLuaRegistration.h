#pragma once

namespace quillet {
class Namespace;
}

namespace vorn::gui {

// The time line class of vorn.gui; scripts reach it from XML only.
void DeclareTimeLineForLua(quillet::Namespace& gui);

// The batch nested in CTimeLineWidget: its bars, spans and key points with
// their holders, the iterators over them and the (bar, label) pair class.
void DeclareTimeLineBatchForLua(quillet::Namespace& gui);

}  // namespace vorn::gui
