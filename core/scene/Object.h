#pragma once
// Base of everything the scene owns (nodes and components), and the weak
// reference that the rest of the game holds to them.

#include <memory>
#include <string>
#include <type_traits>

// Every Object carries a life token. A Ref<T> watches the token: once the
// object is deleted (at the end of the frame it was destroyed in), every
// Ref to it reads as none. Copying an Object gives the copy a token of its
// own, so refs to a template never see its copies.
class Object {
 public:
  Object() : life_(std::make_shared<char>(0)) {}
  Object(const Object&) : life_(std::make_shared<char>(0)) {}
  Object& operator=(const Object&) { return *this; }
  virtual ~Object() = default;

  // True once Destroy was asked for; the object stays usable until the end
  // of the frame.
  bool IsDestroying() const { return destroying_; }

  // Not const, so a Ref moves it in: one atomic count change instead of three.
  std::weak_ptr<char> LifeToken() const { return life_; }

 private:
  friend class Scene;
  friend class SceneNode;
  std::shared_ptr<char> life_;
  bool destroying_ = false;
};

// A weak reference to a node or component. Reads as none (null) once the
// object has been deleted; never dangles. Cheap to copy.
template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}
  Ref(T* p) { Reset(p); }
  Ref(T& p) { Reset(&p); }
  template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
  Ref(const Ref<U>& o) : ptr_(o.ptr_), life_(o.life_) {}

  void Reset(T* p = nullptr) {
    ptr_ = p;
    if (p) {
      life_ = static_cast<const Object*>(p)->LifeToken();
    } else {
      life_.reset();
    }
  }

  // The object, or nullptr when none or deleted.
  T* Get() const { return (ptr_ && !life_.expired()) ? ptr_ : nullptr; }
  T* operator->() const { return Get(); }
  T& operator*() const { return *Get(); }
  explicit operator bool() const { return Get() != nullptr; }
  operator T*() const { return Get(); }

  friend bool operator==(const Ref& a, const Ref& b) { return a.Get() == b.Get(); }
  friend bool operator==(const Ref& a, std::nullptr_t) { return a.Get() == nullptr; }
  friend bool operator==(const Ref& a, const T* b) { return a.Get() == b; }

  // The raw pointer even when dead: only for identity (map keys), never
  // dereference it.
  const void* Identity() const { return ptr_; }

 private:
  template <class U>
  friend class Ref;
  T* ptr_ = nullptr;
  std::weak_ptr<char> life_;
};

// The object, or nullptr when it is none, deleted, or being destroyed this
// frame: what the game means by "still there".
template <class T>
T* Alive(T* p) {
  return (p && !p->IsDestroying()) ? p : nullptr;
}
template <class T>
T* Alive(const Ref<T>& r) {
  return Alive(r.Get());
}

// Casts a ref down to a derived class; none when the object is not one.
template <class T, class U>
Ref<T> RefCast(const Ref<U>& r) {
  return Ref<T>(dynamic_cast<T*>(r.Get()));
}
