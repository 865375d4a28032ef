/*
 * Holds at most one activation time; a newer one replaces it.
 */
#include "browser/user_activation.h"

namespace cefqt {

void UserActivation::Note(Clock::time_point at) {
  noted_ = at;
}

bool UserActivation::Take(Clock::time_point now) {
  if (!noted_)
    return false;
  const Clock::time_point noted = *noted_;
  // Cleared before the check, so an expired activation is spent too.
  noted_.reset();
  return noted <= now && now - noted < kLifespan;
}

void UserActivation::Forget() {
  noted_.reset();
}

}  // namespace cefqt
