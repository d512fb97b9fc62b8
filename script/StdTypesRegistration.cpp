/*
 * Builds one batch named std and installs it into the given CLua in a single call. The batch holds
 * the declared string and wstring classes and script-callable wrappers of C math functions, atof,
 * rand and srand. Everything has to be merged or added before Install.
 */
#include "script/StdTypesRegistration.h"

#include <cmath>
#include <cstdlib>
#include <string>

#include "platform/system/Random.h"
#include "script/Lua.h"
#include "script/Quillet.h"
#include "script/StringDeclaration.h"

namespace vorn::lua {

void RegisterStdTypesForLua(CLua& lua)
{
    using quillet::Function;
    // The string classes arrive as whole namespaces merged into std, so std.string and std.wstring
    // sit beside the functions.
    quillet::Namespace batch("std");
    batch.Merge(quillet::DeclareString<std::string>("string"));
    batch.Merge(quillet::DeclareString<std::wstring>("wstring"));
    // The unary plus turns each captureless lambda into a plain function pointer for Function. The
    // math wrappers take and return double, atof gives 0.0 for a nil text, and srand casts its int
    // seed to unsigned, so a negative seed wraps around instead of failing.
    batch
        .AddFunction(Function(
            "sqrt", +[](double x) { return std::sqrt(x); }))
        .AddFunction(Function(
            "log10", +[](double x) { return std::log10(x); }))
        .AddFunction(Function(
            "log", +[](double x) { return std::log(x); }))
        .AddFunction(Function(
            "floor", +[](double x) { return std::floor(x); }))
        .AddFunction(Function(
            "exp", +[](double x) { return std::exp(x); }))
        .AddFunction(Function(
            "tanh", +[](double x) { return std::tanh(x); }))
        .AddFunction(Function(
            "sinh", +[](double x) { return std::sinh(x); }))
        .AddFunction(Function(
            "cosh", +[](double x) { return std::cosh(x); }))
        .AddFunction(Function(
            "tan", +[](double x) { return std::tan(x); }))
        .AddFunction(Function(
            "sin", +[](double x) { return std::sin(x); }))
        .AddFunction(Function(
            "cos", +[](double x) { return std::cos(x); }))
        .AddFunction(Function(
            "ceil", +[](double x) { return std::ceil(x); }))
        .AddFunction(Function(
            "atan", +[](double x) { return std::atan(x); }))
        .AddFunction(Function(
            "asin", +[](double x) { return std::asin(x); }))
        .AddFunction(Function(
            "acos", +[](double x) { return std::acos(x); }))
        .AddFunction(Function(
            "abs", +[](double x) { return std::fabs(x); }))
        .AddFunction(Function(
            "pow", +[](double x, double y) { return std::pow(x, y); }))
        .AddFunction(Function(
            "atan2", +[](double y, double x) { return std::atan2(y, x); }))
        .AddFunction(Function(
            "atof", +[](const char* text) { return text ? std::atof(text) : 0.0; }))
        .AddFunction(Function(
            "rand", +[]() { return platform::Rand(); }))
        .AddFunction(Function(
            "srand", +[](int seed) { platform::Srand(static_cast<unsigned>(seed)); }));
    lua.Install(batch);
}

}  // namespace vorn::lua
