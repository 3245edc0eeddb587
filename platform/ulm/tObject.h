// The object broker: classes registered by name, created by name, and cast by class id without RTTI.
//
// A class id is the address of a class's `___classID` variable. Every broker class derives from
// tBrokerClass<Self, Bases...>, which supplies the id, the cast chain through the bases, the class
// handle and the create function; a class declares only its name and its bases:
//
//     class tFoo : public tBrokerClass<tFoo, iCloneableExternalizable> {
//     public:
//         static constexpr const char* kClassName = "nQVKOR100::tFoo";
//         ...
//     };
//
// Broker operations take the broker's plain 32-bit status code.
#pragma once

#include "platform/qvTypes.h"
#include "platform/vek/memory.h"

#include <new>
#include <type_traits>

namespace nQVULM100 {

using tClassID = const void*;

// Codes of the broker.
constexpr i32 kStatusOutOfMemory = -50352;
constexpr i32 kStatusAbstractClass = -88306;
constexpr i32 kStatusWrongClass = -89000;
constexpr i32 kStatusClassNotFound = -50101;  // no class is registered under the name

class tObject;
class tClassImplementation;

using tCreateFunction = tObject* (*)(i32& status);
using tDestroyFunction = void (*)(tObject* object, i32& status);

// A one-pointer handle of a registration. A null handle stands for "no such class".
class tClass {
public:
    tClass() noexcept = default;
    explicit tClass(const tClassImplementation* implementation) noexcept : implementation_(implementation) { }

    static tClass forName(const char* name, i32& status) noexcept;

    tObject* newInstance(i32& status) const noexcept;
    void deleteInstance(tObject* object, i32& status) const noexcept;
    const char* getName() const noexcept;
    tClassID getClassID() const noexcept;
    bool isNull() const noexcept { return implementation_ == nullptr; }
    const tClassImplementation* implementation() const noexcept { return implementation_; }

    friend bool operator==(tClass a, tClass b) noexcept { return a.implementation_ == b.implementation_; }

private:
    const tClassImplementation* implementation_ = nullptr;
};

// One registration. Constructing it registers the class under its name; destroying it withdraws the
// registration. The name must outlive the record (the classes pass their name constants).
class tClassImplementation {
public:
    tClassImplementation(const char* name, tCreateFunction create, tDestroyFunction destroy, tClassID classID) noexcept;
    ~tClassImplementation();
    tClassImplementation(const tClassImplementation&) = delete;
    tClassImplementation& operator=(const tClassImplementation&) = delete;

    const char* name() const noexcept { return name_; }
    tCreateFunction create() const noexcept { return create_; }
    tDestroyFunction destroy() const noexcept { return destroy_; }
    tClassID classID() const noexcept { return classID_; }

private:
    const char* name_;
    tCreateFunction create_;
    tDestroyFunction destroy_;
    tClassID classID_;
};

class tObject : public nQVVEK100::tKernelObject {
public:
    static tClassID classID() noexcept { return &___classID; }
    static void* ___ORRINCast(tObject* object, tClassID id) noexcept { return id == classID() ? object : nullptr; }

    virtual const void* ___ORRINDynamicCast(tClassID id) const noexcept = 0;
    virtual void* ___ORRINDynamicCast(tClassID id) noexcept = 0;
    virtual tClass getClass(i32& status) noexcept;
    virtual tObject* ___ULMGetTObject() noexcept { return this; }
    virtual ~tObject() = default;

    tObject& operator=(const tObject&) noexcept { return *this; }

protected:
    tObject() noexcept = default;
    tObject(const tObject&) noexcept { }

    // The class handle, filled on the first getClass.
    tClass class_;

private:
    static inline char ___classID = 0;
};

class iObjectReader;
class iObjectWriter;

class iCloneable : public virtual tObject {
public:
    static tClassID classID() noexcept { return &___classID; }
    static void* ___ORRINCast(iCloneable* object, tClassID id) noexcept
    {
        return id == classID() ? object : tObject::___ORRINCast(object, id);
    }
    virtual iCloneable* clone(i32& status) const noexcept = 0;

private:
    static inline char ___classID = 0;
};

class iExternalizable : public virtual tObject {
public:
    static tClassID classID() noexcept { return &___classID; }
    static void* ___ORRINCast(iExternalizable* object, tClassID id) noexcept
    {
        return id == classID() ? object : tObject::___ORRINCast(object, id);
    }
    virtual void writeExternal(iObjectWriter& writer, i32& status) const noexcept = 0;
    virtual void readExternal(iObjectReader& reader, i32& status) noexcept = 0;

private:
    static inline char ___classID = 0;
};

class iCloneableExternalizable : public virtual iCloneable, public virtual iExternalizable {
public:
    static tClassID classID() noexcept { return &___classID; }
    static void* ___ORRINCast(iCloneableExternalizable* object, tClassID id) noexcept
    {
        if (id == classID()) return object;
        if (void* cast = iCloneable::___ORRINCast(object, id)) return cast;
        return iExternalizable::___ORRINCast(object, id);
    }

private:
    static inline char ___classID = 0;
};

// Casts by class id; null when the object is not of that class.
template <class T> T* brokerCast(tObject* object) noexcept
{
    return object == nullptr ? nullptr : static_cast<T*>(object->___ORRINDynamicCast(T::classID()));
}
template <class T> const T* brokerCast(const tObject* object) noexcept
{
    return object == nullptr ? nullptr : static_cast<const T*>(object->___ORRINDynamicCast(T::classID()));
}

// Sets a bare code under the precedence rule of the plain status: an error stays.
inline void setBrokerCode(i32& status, i32 code) noexcept
{
    if (status >= 0) status = code;
}

// The create function of a concrete class: null without allocating when the status holds an error.
template <class T> tObject* createInstanceOf(i32& status) noexcept
{
    if (status < 0) return nullptr;
    T* object = new T();
    if (object == nullptr) {
        setBrokerCode(status, kStatusOutOfMemory);
        return nullptr;
    }
    return object->___ULMGetTObject();
}

// The create and destroy functions of an abstract class.
tObject* createAbstractInstance(i32& status) noexcept;
void destroyAbstractInstance(tObject* object, i32& status) noexcept;

// The destroy function that every concrete class shares.
void destroyRegisteredInstance(tObject* object, i32& status) noexcept;

// The broker glue of one class. `Self` derives from tBrokerClass<Self, Bases...>; each base is a
// broker class (its ___ORRINCast continues the chain). A class whose Self is abstract registers the
// abstract create function.
// The class-id casts of one class: its own id, then each base's chain in turn. The root of the
// hierarchy declares the two virtual casts (tObject for broker classes, iCastable for plain ones).
template <class Self, class... Bases> class tCastChain : public Bases... {
public:
    using Bases::Bases...;

    static tClassID classID() noexcept { return &___classID; }

    static void* ___ORRINCast(Self* object, tClassID id) noexcept
    {
        if (id == classID()) return object;
        void* cast = nullptr;
        ((cast = cast != nullptr ? cast : Bases::___ORRINCast(static_cast<Bases*>(object), id)), ...);
        return cast;
    }

    const void* ___ORRINDynamicCast(tClassID id) const noexcept override
    {
        return ___ORRINCast(const_cast<Self*>(static_cast<const Self*>(this)), id);
    }
    void* ___ORRINDynamicCast(tClassID id) noexcept override { return ___ORRINCast(static_cast<Self*>(this), id); }

private:
    static inline char ___classID = 0;
};

// The broker glue of one class: its casts, its class handle and its registration record.
template <class Self, class... Bases> class tBrokerClass : public tCastChain<Self, Bases...> {
public:
    using tCastChain<Self, Bases...>::tCastChain;

    tClass getClass(i32& status) noexcept override
    {
        if (this->class_.isNull() && status >= 0) this->class_ = staticGetClass(status);
        return this->class_;
    }
    tObject* ___ULMGetTObject() noexcept override { return static_cast<tObject*>(static_cast<Self*>(this)); }

    static tClass staticGetClass(i32&) noexcept { return tClass(___myClassImplementation); }

    // The registration record, set while the class is registered (see tRegistration).
    static inline tClassImplementation* ___myClassImplementation = nullptr;
};

// Registers class T in storage of its own, without any dynamic initialiser: the module's static
// initialisers call registerClass at load and unregisterClass at unload.
template <class T> class tRegistration {
public:
    static void registerClass() noexcept
    {
        tCreateFunction create = createAbstractInstance;
        tDestroyFunction destroy = destroyAbstractInstance;
        if constexpr (!std::is_abstract_v<T>) {
            create = createInstanceOf<T>;
            destroy = destroyRegisteredInstance;
        }
        T::___myClassImplementation = new (storage_) tClassImplementation(T::kClassName, create, destroy, T::classID());
    }
    static void unregisterClass() noexcept
    {
        if (T::___myClassImplementation == nullptr) return;
        T::___myClassImplementation->~tClassImplementation();
        T::___myClassImplementation = nullptr;
    }

private:
    alignas(tClassImplementation) static inline unsigned char storage_[sizeof(tClassImplementation)];
};

}  // namespace nQVULM100
