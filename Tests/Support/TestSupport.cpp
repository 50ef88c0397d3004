#include "Support/TestSupport.hpp"
