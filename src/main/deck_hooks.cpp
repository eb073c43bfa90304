#include "main/deck_hooks.h"

namespace dov {

void check_user_profile(const DoviAtm&) {}

}  // namespace dov
