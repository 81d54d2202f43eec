#include "core/coreversion.h"
