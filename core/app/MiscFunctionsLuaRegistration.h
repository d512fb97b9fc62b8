#pragma once

namespace quillet {
class Namespace;
}

namespace vorn::misc {

// The global text functions FormatString, _T and T_, into a batch without prefix.
void DeclareTextFunctionsForLua(quillet::Namespace& globals);

// The file, folder and system functions, the bit operations, StringCompare,
// MessageBox and ShowColorDialog, into the batch "misc".
void DeclareMiscFunctionsForLua(quillet::Namespace& misc);

}  // namespace vorn::misc
