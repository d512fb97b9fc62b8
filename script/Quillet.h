#pragma once
// Everything a registration needs: batches, class builders, functions,
// constants, policies and holder classes.
#include "script/AdoptPolicy.h"
#include "script/CustomClass.h"
#include "script/CustomConstant.h"
#include "script/FunctionClass.h"
#include "script/Holders.h"
#include "script/Host.h"
#include "script/Namespace.h"

namespace quillet {

template <class T>
using Class = impl::CustomClass<T>;
using impl::OpAdd;
using impl::OpCall;
using impl::OpConcat;
using impl::OpDiv;
using impl::OpEq;
using impl::OperatorCode;
using impl::OpLe;
using impl::OpLt;
using impl::OpMod;
using impl::OpMul;
using impl::OpSub;
using impl::OpToString;
using impl::OpUnm;
using impl::Side;

}  // namespace quillet
