#pragma once
// Everything a registration needs: batches, class builders, functions,
// constants, policies and holder classes.
#include "script/AdoptPolicy.h"
#include "script/CustomClass.h"
#include "script/CustomConstant.h"
#include "script/FunctionClass.h"
#include "script/Host.h"
#include "script/Namespace.h"

namespace quillet {

template <class T>
using Class = impl::CustomClass<T>;
using impl::OperatorCode;
using impl::Side;
using impl::OpAdd;
using impl::OpSub;
using impl::OpMul;
using impl::OpDiv;
using impl::OpMod;
using impl::OpUnm;
using impl::OpEq;
using impl::OpLt;
using impl::OpLe;
using impl::OpToString;
using impl::OpConcat;
using impl::OpCall;

}  // namespace quillet
