#pragma once
// Class-wide handler lists with multicast-delegate rules: adding appends (twice added runs twice),
// firing runs a snapshot in the order added, removing takes away the last registration of an
// equal handler, clearing empties the list.
#include <array>
#include <cstdint>
#include <cstring>
#include <functional>
#include <vector>

namespace pt {

class Handler {
 public:
  Handler() = default;
  // A free function: equal to another of the same function.
  Handler(void (*fn)()) : call_(fn) {  // NOLINT: implicit on purpose, like a delegate
    std::memcpy(key_.data(), &fn, sizeof fn);
  }
  // An object's member operation: equal to another bound to the same object and operation.
  template <typename T>
  static Handler Bind(T* object, void (T::*method)()) {
    Handler h;
    h.call_ = [object, method] { (object->*method)(); };
    h.object_ = object;
    static_assert(sizeof method <= sizeof(Key));
    std::memcpy(h.key_.data(), &method, sizeof method);
    return h;
  }
  // Any callable; it compares equal only to handlers made with the same non-null identity.
  static Handler Lambda(std::function<void()> fn, const void* identity = nullptr) {
    Handler h;
    h.call_ = std::move(fn);
    h.object_ = identity;
    h.anonymous_ = identity == nullptr;
    return h;
  }

  void operator()() const {
    if (call_) call_();
  }
  explicit operator bool() const { return static_cast<bool>(call_); }
  bool operator==(const Handler& o) const {
    return !anonymous_ && !o.anonymous_ && object_ == o.object_ && key_ == o.key_;
  }
  const void* object() const { return object_; }

 private:
  using Key = std::array<unsigned char, 2 * sizeof(void*)>;
  std::function<void()> call_;
  const void* object_ = nullptr;
  Key key_{};
  bool anonymous_ = false;
};

class Event {
 public:
  void Add(Handler h) { handlers_.push_back(std::move(h)); }
  void Remove(const Handler& h) {
    for (size_t i = handlers_.size(); i-- > 0;) {
      if (handlers_[i] == h) {
        handlers_.erase(handlers_.begin() + static_cast<std::ptrdiff_t>(i));
        return;
      }
    }
  }
  // Drops every registration bound to this object (used when an owner goes away).
  void RemoveObject(const void* object) {
    std::erase_if(handlers_, [object](const Handler& h) { return h.object() == object; });
  }
  void Clear() { handlers_.clear(); }
  void Fire() const {
    if (handlers_.empty()) return;
    const std::vector<Handler> snapshot = handlers_;
    for (const Handler& h : snapshot) h();
  }
  bool empty() const { return handlers_.empty(); }
  size_t size() const { return handlers_.size(); }

  Event& operator+=(Handler h) {
    Add(std::move(h));
    return *this;
  }
  Event& operator-=(const Handler& h) {
    Remove(h);
    return *this;
  }

 private:
  std::vector<Handler> handlers_;
};

// A class-wide list of handlers that take one argument (a push token, a message), with the same
// rules; a registration is known by its owner. A handler removed while the list fires (its owner
// destroyed by an earlier handler) is not called any more.
template <typename Arg>
class EventOf {
 public:
  using Fn = std::function<void(const Arg&)>;

  void Add(const void* owner, Fn fn) { handlers_.push_back({owner, nextId_++, std::move(fn)}); }
  // The last registration of `owner`.
  void Remove(const void* owner) {
    for (size_t i = handlers_.size(); i-- > 0;) {
      if (handlers_[i].owner == owner) {
        handlers_.erase(handlers_.begin() + static_cast<std::ptrdiff_t>(i));
        return;
      }
    }
  }
  void RemoveObject(const void* owner) {
    std::erase_if(handlers_, [owner](const Entry& e) { return e.owner == owner; });
  }
  void Clear() { handlers_.clear(); }
  void Fire(const Arg& arg) const {
    if (handlers_.empty()) return;
    const std::vector<Entry> snapshot = handlers_;
    for (const Entry& e : snapshot) {
      bool still = false;
      for (const Entry& h : handlers_) still |= h.id == e.id;
      if (still && e.fn) e.fn(arg);
    }
  }
  bool empty() const { return handlers_.empty(); }
  size_t size() const { return handlers_.size(); }

 private:
  struct Entry {
    const void* owner;
    uint64_t id;
    Fn fn;
  };
  std::vector<Entry> handlers_;
  uint64_t nextId_ = 1;
};

}  // namespace pt
