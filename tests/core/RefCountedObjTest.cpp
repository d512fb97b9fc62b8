/*
 * Checks that an object held by boost::intrusive_ptr through its base type is destroyed once,
 * through its virtual destructor, when its last pointer goes, and that a copied object starts with
 * its own count.
 */
#include <gtest/gtest.h>

#include "core/RefCountedObj.h"

namespace {

struct Counted : vorn::misc::CRefCountedObj {
    explicit Counted(int* destroyed) : m_Destroyed(destroyed) {}
    ~Counted() override { ++*m_Destroyed; }
    int* m_Destroyed;
};

}  // namespace

TEST(RefCountedObj, LastPointerDestroysOnceThroughVirtualDestructor)
{
    int destroyed = 0;
    {
        boost::intrusive_ptr<vorn::misc::CRefCountedObj> first(new Counted(&destroyed));
        {
            boost::intrusive_ptr<vorn::misc::CRefCountedObj> second = first;
            second.reset();
            EXPECT_EQ(destroyed, 0);
        }
        EXPECT_EQ(destroyed, 0);
    }
    EXPECT_EQ(destroyed, 1);

    // A copy starts with its own count of 0 and an untaken object is left alone.
    Counted onStack(&destroyed);
    // Copy-constructed from onStack: freed when copy resets, while onStack is left for its scope.
    boost::intrusive_ptr<Counted> copy(new Counted(onStack));
    copy.reset();
    EXPECT_EQ(destroyed, 2);
}
