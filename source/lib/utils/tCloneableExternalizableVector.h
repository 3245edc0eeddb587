// The serialisable vectors: ten element types, each its own registered class.
#pragma once

#include "lib/utils/tExternalizableVector.h"

namespace nQVKOR100::nQVMERROW000 {

template <class T> struct tVectorName;
// clang-format off
template <> struct tVectorName<nQVVEK100::tNString> { static constexpr const char* k = "nQVKOR100::nQVMERROW000::tCloneableExternalizableVector<_STL::string >"; };
template <> struct tVectorName<nQVVEK100::tWString> { static constexpr const char* k = "nQVKOR100::nQVMERROW000::tCloneableExternalizableVector<_STL::wstring>"; };
template <> struct tVectorName<i8>  { static constexpr const char* k = "nQVKOR100::nQVMERROW000::tCloneableExternalizableVector<i8 >"; };
template <> struct tVectorName<u8>  { static constexpr const char* k = "nQVKOR100::nQVMERROW000::tCloneableExternalizableVector<u8 >"; };
template <> struct tVectorName<i16> { static constexpr const char* k = "nQVKOR100::nQVMERROW000::tCloneableExternalizableVector<i16 >"; };
template <> struct tVectorName<u16> { static constexpr const char* k = "nQVKOR100::nQVMERROW000::tCloneableExternalizableVector<u16 >"; };
template <> struct tVectorName<i32> { static constexpr const char* k = "nQVKOR100::nQVMERROW000::tCloneableExternalizableVector<i32 >"; };
template <> struct tVectorName<u32> { static constexpr const char* k = "nQVKOR100::nQVMERROW000::tCloneableExternalizableVector<u32 >"; };
template <> struct tVectorName<i64> { static constexpr const char* k = "nQVKOR100::nQVMERROW000::tCloneableExternalizableVector<i64 >"; };
template <> struct tVectorName<u64> { static constexpr const char* k = "nQVKOR100::nQVMERROW000::tCloneableExternalizableVector<u64 >"; };
// clang-format on

template <class T>
class tCloneableExternalizableVector final : public tExternalizableVector<tCloneableExternalizableVector<T>, T> {
public:
    static constexpr const char* kClassName = tVectorName<T>::k;
};

}  // namespace nQVKOR100::nQVMERROW000
