#pragma once
// Reference counting, shared pointers and the small vocabulary every toolkit
// header uses.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>

namespace VSTGUI {

using CCoord = double;
using IdStringPtr = const char*;
using UTF8StringPtr = const char*;
using int32_t = std::int32_t;
using uint32_t = std::uint32_t;

enum CMessageResult { kMessageUnknown = 0, kMessageNotified = 1 };

// UTF-8 text as the toolkit passes it around: a std::string that also
// converts to a C string.
class UTF8String : public std::string {
public:
    UTF8String() = default;
    UTF8String(const char* s) : std::string(s ? s : "") {}
    UTF8String(const std::string& s) : std::string(s) {}
    UTF8String(std::string&& s) : std::string(std::move(s)) {}
    const std::string& getString() const { return *this; }
    const char* get() const { return c_str(); }
    operator const char*() const { return c_str(); }
};

class IReference {
public:
    virtual ~IReference() = default;
    virtual void remember() = 0;
    virtual void forget() = 0;
};

// The count starts at 1: whoever calls new holds the first reference.
// Copying an object does not copy its count.
class ReferenceCounted : virtual public IReference {
public:
    ReferenceCounted() = default;
    ReferenceCounted(const ReferenceCounted&) : IReference() {}
    ReferenceCounted& operator=(const ReferenceCounted&) { return *this; }
    ~ReferenceCounted() override = default;

    void remember() override { ++nbReference; }
    void forget() override
    {
        if (--nbReference == 0) {
            beforeDelete();
            delete this;
        }
    }
    int32_t getNbReference() const { return nbReference.load(); }

    virtual void beforeDelete() {}

private:
    std::atomic<int32_t> nbReference{1};
};

using AtomicReferenceCounted = ReferenceCounted;
using NonAtomicReferenceCounted = ReferenceCounted;

class CBaseObject : public ReferenceCounted {
public:
    CBaseObject() = default;
    ~CBaseObject() override = default;
    CBaseObject(const CBaseObject&) = default;
    CBaseObject& operator=(const CBaseObject&) = default;

    virtual CMessageResult notify(CBaseObject* /*sender*/, IdStringPtr /*message*/)
    {
        return kMessageUnknown;
    }
    // The view-copy convention: a new object (count 1) or null when not copyable.
    virtual CBaseObject* newCopy() const { return nullptr; }
};

template <class T>
class SharedPointer {
public:
    SharedPointer() noexcept = default;
    SharedPointer(std::nullptr_t) noexcept {}
    SharedPointer(T* p, bool remember = true) noexcept : ptr(p)
    {
        if (ptr && remember)
            ptr->remember();
    }
    SharedPointer(const SharedPointer& o) noexcept : ptr(o.ptr)
    {
        if (ptr)
            ptr->remember();
    }
    template <class U>
    SharedPointer(const SharedPointer<U>& o) noexcept : ptr(o.get())
    {
        if (ptr)
            ptr->remember();
    }
    SharedPointer(SharedPointer&& o) noexcept : ptr(std::exchange(o.ptr, nullptr)) {}
    template <class U>
    SharedPointer(SharedPointer<U>&& o) noexcept : ptr(o.take())
    {
    }
    ~SharedPointer() noexcept
    {
        if (ptr)
            ptr->forget();
    }

    SharedPointer& operator=(T* p) noexcept
    {
        if (p != ptr) {
            if (p)
                p->remember();
            T* old = std::exchange(ptr, p);
            if (old)
                old->forget();
        }
        return *this;
    }
    SharedPointer& operator=(const SharedPointer& o) noexcept { return *this = o.ptr; }
    template <class U>
    SharedPointer& operator=(const SharedPointer<U>& o) noexcept
    {
        return *this = o.get();
    }
    SharedPointer& operator=(SharedPointer&& o) noexcept
    {
        if (this != &o) {
            T* old = std::exchange(ptr, std::exchange(o.ptr, nullptr));
            if (old)
                old->forget();
        }
        return *this;
    }
    SharedPointer& operator=(std::nullptr_t) noexcept { return *this = static_cast<T*>(nullptr); }

    T* get() const noexcept { return ptr; }
    T* operator->() const noexcept { return ptr; }
    T& operator*() const noexcept { return *ptr; }
    operator T*() const noexcept { return ptr; }
    explicit operator bool() const noexcept { return ptr != nullptr; }

    template <class U>
    SharedPointer<U> cast() const
    {
        return SharedPointer<U>(dynamic_cast<U*>(ptr));
    }
    // Gives up the reference without releasing it.
    T* take() noexcept { return std::exchange(ptr, nullptr); }

private:
    T* ptr = nullptr;
};

// Wraps a fresh object without taking another reference.
template <class T>
SharedPointer<T> owned(T* p) noexcept
{
    return SharedPointer<T>(p, false);
}
template <class T>
SharedPointer<T> shared(T* p) noexcept
{
    return SharedPointer<T>(p, true);
}
template <class T, class... Args>
SharedPointer<T> makeOwned(Args&&... args)
{
    return SharedPointer<T>(new T(std::forward<Args>(args)...), false);
}

// Keeps an object alive for a scope.
class CBaseObjectGuard {
public:
    explicit CBaseObjectGuard(ReferenceCounted* o) : obj(o)
    {
        if (obj)
            obj->remember();
    }
    ~CBaseObjectGuard()
    {
        if (obj)
            obj->forget();
    }
    CBaseObjectGuard(const CBaseObjectGuard&) = delete;
    CBaseObjectGuard& operator=(const CBaseObjectGuard&) = delete;

private:
    ReferenceCounted* obj;
};

// Four-character attribute and tag codes as GCC spells multi-character literals.
constexpr uint32_t fourCharCode(char a, char b, char c, char d)
{
    return (uint32_t(uint8_t(a)) << 24) | (uint32_t(uint8_t(b)) << 16) | (uint32_t(uint8_t(c)) << 8) |
           uint32_t(uint8_t(d));
}

// Library start-up and shut-down; the handle is the dlopen handle (may be null).
void init(void* instanceHandle = nullptr);
void exit();

} // namespace VSTGUI
