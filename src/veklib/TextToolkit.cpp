#include "veklib/TextToolkit.h"
