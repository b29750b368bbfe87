#pragma once
// TObjectPool: a file's pool of spare cache objects (pages, blocks), so that
// caches that shrink and grow again reuse objects and their buffers instead of making
// new ones. `Pool` says how an object is made and made ready again (CRTP: `Make()` and
// `static Reset(T&)`); at most `Capacity` spares are kept, the rest are destroyed.

#include <cstddef>
#include <memory>
#include <vector>

namespace korvel {

template <class Pool, class T, size_t Capacity>
class TObjectPool {
 public:
  static constexpr size_t kCapacity = Capacity;

  // The last spare object, made ready again, or a new one.
  std::unique_ptr<T> Pop() {
    if (spare_.empty()) return static_cast<Pool*>(this)->Make();
    std::unique_ptr<T> object = std::move(spare_.back());
    spare_.pop_back();
    Pool::Reset(*object);
    return object;
  }
  // Keeps the object for reuse unless the pool is full; then it is destroyed.
  void Push(std::unique_ptr<T> object) {
    if (object && spare_.size() < Capacity) spare_.push_back(std::move(object));
  }
  size_t Count() const { return spare_.size(); }
  // Destroys every spare.
  void Clear() { spare_.clear(); }

 private:
  std::vector<std::unique_ptr<T>> spare_;
};

}  // namespace korvel
