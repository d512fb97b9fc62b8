#include "script/TypeKey.h"

#include <cxxabi.h>
#include <cstdlib>
#include <memory>

namespace quillet::impl {

TypeKeyData MakeTypeKeyData(const std::type_info& pointerToRecordType)
{
    static size_t nextIndex = 0;
    TypeKeyData data{nextIndex++, std::string()};
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> demangled(
        abi::__cxa_demangle(pointerToRecordType.name(), nullptr, nullptr, &status), std::free);
    data.name = status == 0 && demangled ? demangled.get() : pointerToRecordType.name();
    // The key is taken from a pointer type so that T may be incomplete; the
    // text names the record type itself.
    if (!data.name.empty() && data.name.back() == '*') data.name.pop_back();
    return data;
}

}  // namespace quillet::impl
