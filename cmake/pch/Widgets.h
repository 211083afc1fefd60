// Precompiled for the windows and the program: the core set, Qt Widgets and the chart
// library, whose one header alone takes longer to read than most of our sources.
#pragma once

#include "Core.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWidget>
#include <qcustomplot.h>
