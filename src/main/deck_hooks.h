// What the deck reader asks of the atmosphere while it reads.
#pragma once

#include "atmosphere/atm_records.h"

namespace dov {

// A user profile must be usable by the altitude searches and integrations.
void check_user_profile(const DoviAtm& atm);

}  // namespace dov
