/*
 * Collects registration records into a batch, giving each its prefix as it is added when the
 * prefix is non-empty.
 */
#include "script/Namespace.h"

namespace quillet {

Namespace::~Namespace() = default;

Namespace& Namespace::AddClass(std::unique_ptr<impl::GenericClass> cls)
{
    if (!m_Prefix.empty()) cls->AddPrefix(m_Prefix);
    m_Classes.push_back(std::move(cls));
    return *this;
}

Namespace& Namespace::AddFunction(std::unique_ptr<impl::GenericFunction> function)
{
    if (!m_Prefix.empty()) function->AddPrefix(m_Prefix);
    m_Functions.push_back(std::move(function));
    return *this;
}

Namespace& Namespace::AddConstant(std::unique_ptr<impl::GenericConstant> constant)
{
    if (!m_Prefix.empty()) constant->AddPrefix(m_Prefix);
    m_Constants.push_back(std::move(constant));
    return *this;
}

Namespace& Namespace::Merge(Namespace& other)
{
    // Merging into itself would push into the vectors being iterated and then clear every record.
    if (&other == this) return *this;
    for (auto& cls : other.m_Classes) AddClass(std::move(cls));
    for (auto& function : other.m_Functions) AddFunction(std::move(function));
    for (auto& constant : other.m_Constants) AddConstant(std::move(constant));
    // Drops the moved-from null pointers left behind in the other batch.
    other.Clear();
    return *this;
}

void Namespace::Clear()
{
    m_Classes.clear();
    m_Functions.clear();
    m_Constants.clear();
}

}  // namespace quillet
