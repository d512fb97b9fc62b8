#pragma once
#include <boost/intrusive_ptr.hpp>

#include "core/LifeToken.h"

namespace vorn::misc {

// Base of every object shared through intrusive pointers (widgets, effects,
// quest-model objects). A new object has count 0; the release that brings the
// count back to 0 destroys it. Counts change on the main thread only. Its life
// token tells the plain pointers that count nothing (script values, links)
// when it is gone.
class CRefCountedObj : public CLifeToken {
public:
    CRefCountedObj() = default;
    CRefCountedObj(const CRefCountedObj& other) : CLifeToken(other), m_RefCount(0) {}
    CRefCountedObj& operator=(const CRefCountedObj&) { return *this; }
    virtual ~CRefCountedObj() = default;

    friend void intrusive_ptr_add_ref(CRefCountedObj* p) { ++p->m_RefCount; }
    friend void intrusive_ptr_release(CRefCountedObj* p)
    {
        if (--p->m_RefCount == 0) delete p;
    }

protected:
    int GetRefCount() const { return m_RefCount; }

private:
    int m_RefCount = 0;
};

}  // namespace vorn::misc
