#include "veklib/TextToolkit.h"
#include <gtest/gtest.h>
