// Precompiled for the tests without windows: the core set and the test framework.
#pragma once

#include "Core.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
