#pragma once
// TComponent: an object with a name and an owner. The owner frees what it owns when it
// is freed; a component that asked for free notification of another is told when that
// one goes, so it can clear its reference. Components are made with new and freed with
// delete (or by their owner), never on the stack when they have an owner.

#include <string>
#include <vector>

namespace platform {

enum TOperation { opInsert, opRemove };

class TComponent {
 public:
  explicit TComponent(TComponent* owner = nullptr);
  virtual ~TComponent();
  TComponent(const TComponent&) = delete;
  TComponent& operator=(const TComponent&) = delete;

  TComponent* Owner() const { return owner_; }
  const std::string& Name() const { return name_; }
  void SetName(std::string name) { name_ = std::move(name); }

  int ComponentCount() const { return static_cast<int>(components_.size()); }
  TComponent* Components(int index) const { return components_.at(index); }
  // Frees every owned component, the last made first.
  void DestroyComponents();
  bool Destroying() const { return destroying_; }

  // `other` is told (Notification with opRemove) when this component is freed.
  void FreeNotification(TComponent* other);
  void RemoveFreeNotification(TComponent* other);

 protected:
  // Told that `component` is being freed (opRemove), from the freed component's
  // destructor, where implementations only clear references; or that it joined this
  // component's owner or this component (opInsert, NotifyInserted).
  virtual void Notification(TComponent* component, TOperation operation) {}
  // Marks the component as being freed; derived destructors call it first.
  void MarkDestroying() { destroying_ = true; }
  // Tells the owner, and every other component the owner holds, that this component
  // joined it (Notification with opInsert). The base constructor cannot: the object
  // is not whole yet, so the listeners could not see what it is. A class whose
  // insertion others answer calls it at the end of its constructor.
  void NotifyInserted();

 private:
  void InsertOwned(TComponent* component);
  void RemoveOwned(TComponent* component);

  TComponent* owner_ = nullptr;
  std::string name_;
  std::vector<TComponent*> components_;
  std::vector<TComponent*> freeNotifies_;
  bool destroying_ = false;
};

}  // namespace platform
