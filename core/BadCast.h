#pragma once
#include <memory>
#include <string>
#include <typeinfo>
#include <utility>

#include <boost/lexical_cast.hpp>

namespace vorn::core {

// The conversion error of the settings getters; its message is "bad cast",
// the text scripts have always been shown for a malformed number. Raised for
// an attribute, it says which: its element, the element's "id", the
// attribute, its text and what is wrong with it, for the one log line that
// reports it.
class BadCast : public boost::bad_lexical_cast {
public:
    struct Attribute {
        std::wstring element;
        std::wstring id;
        std::wstring name;
        std::wstring value;
        std::wstring fault;  // "is not a number", "is above 2147483647", ...
    };

    using boost::bad_lexical_cast::bad_lexical_cast;
    BadCast(const std::type_info& source, const std::type_info& target, Attribute attribute)
        : boost::bad_lexical_cast(source, target), m_Attribute(std::make_shared<const Attribute>(std::move(attribute)))
    {
    }
    const char* what() const noexcept override { return "bad cast"; }

    // Null when the error names no attribute.
    const Attribute* GetAttribute() const { return m_Attribute.get(); }

private:
    // Shared, so that copying the error never throws.
    std::shared_ptr<const Attribute> m_Attribute;
};

}  // namespace vorn::core
