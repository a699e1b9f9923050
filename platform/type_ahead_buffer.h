#pragma once

// The type-ahead buffer: keys in typing order, waiting for the program to read them.

#include <array>
#include <optional>

#include "platform/key_text.h"

namespace kerbwise {

// Bounded, as a PC keyboard buffer is: a key that finds it full is refused.
class TypeAheadBuffer {
 public:
  static constexpr int kCapacity = 16;

  // False when the buffer is full and the key was not taken.
  bool push(KeyText key);
  std::optional<KeyText> pop();
  int size() const { return count_; }

 private:
  std::array<KeyText, kCapacity> keys_;
  int first_ = 0;
  int count_ = 0;
};

}  // namespace kerbwise
