#pragma once
#include <memory>
#include <type_traits>
#include <vector>

#include "script/GenericClass.h"
#include "script/GenericConstant.h"
#include "script/GenericFunction.h"
#include "script/SmallString.h"

namespace quillet {

// A registration batch: classes, functions and constants under a dotted
// prefix. Batches merge into each other (names nest); the outermost is
// installed into a host, which takes the records over.
class Namespace {
public:
    explicit Namespace(const char* prefix = "") : m_Prefix(prefix) {}
    Namespace(Namespace&&) noexcept = default;
    Namespace& operator=(Namespace&&) noexcept = default;
    ~Namespace();

    // Takes the class record over (a builder is moved into the batch).
    template <class C, class = std::enable_if_t<std::is_base_of_v<impl::GenericClass, std::decay_t<C>>>>
    Namespace& AddClass(C&& cls)
    {
        return AddClass(std::unique_ptr<impl::GenericClass>(new std::decay_t<C>(std::move(cls))));
    }
    Namespace& AddClass(std::unique_ptr<impl::GenericClass> cls);
    Namespace& AddFunction(std::unique_ptr<impl::GenericFunction> function);
    Namespace& AddConstant(std::unique_ptr<impl::GenericConstant> constant);
    // Adds all of the other batch's classes, functions and constants, in this
    // order, under this batch's prefix; the other batch is left empty.
    Namespace& Merge(Namespace& other);
    Namespace& Merge(Namespace&& other) { return Merge(other); }

    const impl::SmallString& GetPrefix() const { return m_Prefix; }
    std::vector<std::unique_ptr<impl::GenericClass>>& GetClasses() { return m_Classes; }
    std::vector<std::unique_ptr<impl::GenericFunction>>& GetFunctions() { return m_Functions; }
    std::vector<std::unique_ptr<impl::GenericConstant>>& GetConstants() { return m_Constants; }
    void Clear();

private:
    std::vector<std::unique_ptr<impl::GenericClass>> m_Classes;
    std::vector<std::unique_ptr<impl::GenericFunction>> m_Functions;
    std::vector<std::unique_ptr<impl::GenericConstant>> m_Constants;
    impl::SmallString m_Prefix;
};

}  // namespace quillet
