#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <typeinfo>

#include "core/Exception.h"

std::string demangledTypeName(const std::type_info& type);

// A reference-counted owning pointer. Dereferencing an empty one throws.
template <typename T>
class SharedPtr {
public:
    SharedPtr() = default;

    explicit SharedPtr(T* pointee) { adopt(pointee); }

    SharedPtr(const SharedPtr& other) : count_(other.count_), pointee_(other.pointee_) { retain(); }

    // Converting copy from a pointer to a derived class.
    template <typename U>
    SharedPtr(const SharedPtr<U>& other) : count_(other.count_), pointee_(other.pointee_)
    {
        retain();
    }

    SharedPtr& operator=(const SharedPtr& other)
    {
        // Retaining first keeps the pointee alive when this is its only other holder,
        // and taking the fields before the release keeps them when other is this.
        other.retain();
        std::atomic<int32_t>* count = other.count_;
        T* pointee = other.pointee_;
        release();
        count_ = count;
        pointee_ = pointee;
        return *this;
    }

    ~SharedPtr() { release(); }

    void reset(T* pointee = nullptr)
    {
        release();
        adopt(pointee);
    }

    T* get() const
    {
        if (!pointee_)
            throw Exception("Attempting to access a null pointer (class " + demangledTypeName(typeid(T)));
        return pointee_;
    }

    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }

    T* raw() const noexcept { return pointee_; }
    bool isNull() const noexcept { return pointee_ == nullptr; }
    explicit operator bool() const noexcept { return pointee_ != nullptr; }
    bool operator==(const SharedPtr& other) const noexcept { return pointee_ == other.pointee_; }

    // Cast to a derived class; empty when the pointee is of another kind.
    template <typename U>
    SharedPtr<U> dynamicCast() const
    {
        SharedPtr<U> result;
        if (U* derived = dynamic_cast<U*>(pointee_)) {
            retain();
            result.count_ = count_;
            result.pointee_ = derived;
        }
        return result;
    }

private:
    template <typename U>
    friend class SharedPtr;

    void adopt(T* pointee)
    {
        if (pointee) {
            count_ = new std::atomic<int32_t>(1);
            pointee_ = pointee;
        }
    }

    void retain() const
    {
        if (pointee_)
            count_->fetch_add(1, std::memory_order_relaxed);
    }

    void release()
    {
        if (pointee_ && count_->fetch_sub(1, std::memory_order_acq_rel) == 1) {
            delete count_;
            delete pointee_;
        }
        count_ = nullptr;
        pointee_ = nullptr;
    }

    std::atomic<int32_t>* count_ = nullptr;
    T* pointee_ = nullptr;
};

template <typename T, typename... Args>
SharedPtr<T> makeShared(Args&&... args)
{
    return SharedPtr<T>(new T(std::forward<Args>(args)...));
}
