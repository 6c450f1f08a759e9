#include "HexEditTestSupport.h"
