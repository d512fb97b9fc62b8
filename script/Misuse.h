#pragma once
// A script's misuse of a container, an iterator or a cursor (a position past
// the end, an iterator of another container, an empty container) abandons
// the operation: it is thrown, and the dispatcher that ran the call reports
// the text through the host.
#include <deque>
#include <list>
#include <string>
#include <vector>

namespace quillet::impl {

// Throws "<subject>::<operation>: <problem>".
[[noreturn]] void ThrowMisuse(const char* subject, const char* operation, const char* problem);

// The kind of a standard sequence, as misuse reports name it.
template <class Container>
struct ContainerKind;
template <class E, class A>
struct ContainerKind<std::vector<E, A>> {
    static constexpr const char* kName = "vector";
};
template <class E, class A>
struct ContainerKind<std::deque<E, A>> {
    static constexpr const char* kName = "deque";
};
template <class E, class A>
struct ContainerKind<std::list<E, A>> {
    static constexpr const char* kName = "list";
};
template <class T, class A>
struct ContainerKind<std::basic_string<char, T, A>> {
    static constexpr const char* kName = "string";
};
template <class T, class A>
struct ContainerKind<std::basic_string<wchar_t, T, A>> {
    static constexpr const char* kName = "wstring";
};

}  // namespace quillet::impl
