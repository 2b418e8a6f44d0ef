#include "tarvix/driver/settings.h"

namespace tarvix {

Settings settings;

}  // namespace tarvix
