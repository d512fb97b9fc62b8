#pragma once
#include <boost/intrusive_ptr.hpp>

#include "core/RefCountedObj.h"

namespace hobe {

// Something that changes scene objects over time, run by the effects list
// once a frame for as long as its Update asks to stay.
class CBaseEffect : public vorn::misc::CRefCountedObj {
public:
    CBaseEffect() = default;
    ~CBaseEffect() override = default;

    // True keeps the effect in the effects list; the base effect is done at once.
    virtual bool Update();
};

using EffectPtr = boost::intrusive_ptr<CBaseEffect>;

}  // namespace hobe
