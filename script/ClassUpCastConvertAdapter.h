#pragma once
#include "script/ClassConvertAdapter.h"

namespace quillet::impl {

// A holder H to the object it holds (a T pointer, null when empty). Only
// upwards; constants are not passed on.
template <class H, class T>
class ClassUpCastConvertAdapter : public ClassConvertAdapter {
public:
    using Function = T* (*)(const H&);

    explicit ClassUpCastConvertAdapter(Function function) : ClassConvertAdapter(KeyOf<T>()), m_Function(function) {}

    void* Convert(void* object) const override
    {
        if (!object || !m_Function) return nullptr;
        return const_cast<std::remove_cv_t<T>*>(m_Function(*static_cast<const H*>(object)));
    }

private:
    Function m_Function;
};

}  // namespace quillet::impl
