#pragma once
#include <boost/lexical_cast.hpp>

namespace vorn::core {

// The conversion error of the settings getters; its message is "bad cast",
// the text scripts have always been shown for a malformed number.
class BadCast : public boost::bad_lexical_cast {
public:
    using boost::bad_lexical_cast::bad_lexical_cast;
    const char* what() const noexcept override { return "bad cast"; }
};

}  // namespace vorn::core
