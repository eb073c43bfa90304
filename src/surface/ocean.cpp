#include "surface/ocean.h"

#include <stdexcept>

namespace dov {

std::unique_ptr<BrdfModel> make_ocean_model(float, float, float, float) {
  throw std::logic_error("the ocean surface model is not built yet");
}

}  // namespace dov
