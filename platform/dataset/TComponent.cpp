#include "platform/dataset/TComponent.h"

#include <algorithm>

namespace platform {
namespace {
void Erase(std::vector<TComponent*>& list, TComponent* item) {
  list.erase(std::remove(list.begin(), list.end(), item), list.end());
}
}  // namespace

TComponent::TComponent(TComponent* owner) {
  if (owner) owner->InsertOwned(this);
}

TComponent::~TComponent() {
  destroying_ = true;
  // Tell every listener first, while this object's list is still whole.
  const std::vector<TComponent*> listeners = std::move(freeNotifies_);
  freeNotifies_.clear();
  for (TComponent* listener : listeners) {
    Erase(listener->freeNotifies_, this);
    listener->Notification(this, opRemove);
  }
  DestroyComponents();
  if (TComponent* owner = owner_) {
    owner->RemoveOwned(this);
    owner->Notification(this, opRemove);
  }
}

void TComponent::DestroyComponents() {
  while (!components_.empty()) {
    TComponent* last = components_.back();
    delete last;  // its destructor removes it from components_
  }
}

void TComponent::NotifyInserted() {
  TComponent* owner = owner_;
  if (!owner) return;
  owner->Notification(this, opInsert);
  // Walked over a copy, each still asked for: a listener may make or free components
  // of the owner meanwhile.
  const std::vector<TComponent*> others = owner->components_;
  for (TComponent* other : others) {
    const bool stillOwned = std::find(owner->components_.begin(), owner->components_.end(), other) !=
                            owner->components_.end();
    if (other != this && stillOwned) other->Notification(this, opInsert);
  }
}

void TComponent::FreeNotification(TComponent* other) {
  if (!other || other == this) return;
  if (std::find(freeNotifies_.begin(), freeNotifies_.end(), other) == freeNotifies_.end()) {
    freeNotifies_.push_back(other);
    // Both directions: whichever goes first tells the other.
    other->freeNotifies_.push_back(this);
  }
}

void TComponent::RemoveFreeNotification(TComponent* other) {
  Erase(freeNotifies_, other);
  if (other) Erase(other->freeNotifies_, this);
}

void TComponent::InsertOwned(TComponent* component) {
  component->owner_ = this;
  components_.push_back(component);
}

void TComponent::RemoveOwned(TComponent* component) {
  Erase(components_, component);
  component->owner_ = nullptr;
}

}  // namespace platform
