/*
 * Builds "<subject>::<operation>: <problem>" and throws it as std::out_of_range for the dispatcher
 * to report.
 */
#include "script/Misuse.h"

#include <stdexcept>

namespace quillet::impl {

void ThrowMisuse(const char* subject, const char* operation, const char* problem)
{
    std::string text(subject);
    text += "::";
    text += operation;
    text += ": ";
    text += problem;
    throw std::out_of_range(text);
}

}  // namespace quillet::impl
