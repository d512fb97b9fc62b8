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

    // What did not convert, for a log line: 'font "f": "size" = "1e300" is
    // above 2147483647', without the element when it is the one the line
    // names already; "a value is no number" when the error names nothing.
    static std::wstring Describe(const boost::bad_lexical_cast& error, const std::wstring& element = std::wstring(),
                                 const std::wstring& id = std::wstring())
    {
        const auto* cast = dynamic_cast<const BadCast*>(&error);
        const Attribute* bad = cast ? cast->GetAttribute() : nullptr;
        if (!bad) return L"a value is no number";
        std::wstring text;
        if (bad->element != element || bad->id != id) {
            text = bad->element;
            if (!bad->id.empty()) text += L" \"" + bad->id + L"\"";
            text += L": ";
        }
        return text + L"\"" + bad->name + L"\" = \"" + bad->value + L"\" " + bad->fault;
    }

private:
    // Shared, so that copying the error never throws.
    std::shared_ptr<const Attribute> m_Attribute;
};

}  // namespace vorn::core
