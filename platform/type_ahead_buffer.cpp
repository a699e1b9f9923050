/*
 * Holds waiting keys in a ring: push adds behind the newest or refuses when full, pop takes the
 * oldest, both wrapping at kCapacity.
 */
#include "platform/type_ahead_buffer.h"

#include <utility>

namespace kerbwise {

bool TypeAheadBuffer::push(KeyText key) {
  if (count_ == kCapacity) return false;
  keys_[(first_ + count_) % kCapacity] = std::move(key);
  ++count_;
  return true;
}

std::optional<KeyText> TypeAheadBuffer::pop() {
  if (count_ == 0) return std::nullopt;
  KeyText key = std::move(keys_[first_]);
  first_ = (first_ + 1) % kCapacity;
  --count_;
  return key;
}

}  // namespace kerbwise
