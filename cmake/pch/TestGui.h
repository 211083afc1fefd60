// Precompiled for the tests on the offscreen platform: the window set and the test
// framework.
#pragma once

#include "Widgets.h"

#include <QTemporaryDir>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
