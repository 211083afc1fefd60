#pragma once
// Numbers as the controller reads them: signed decimal integers of a fixed scale per
// field (value × 10, × 1000, × 1 000 000, or just rounded).
//
// The values come from texts the operator typed or the settings file holds ("12,75 A"),
// so halves are halves of that decimal value, rounded to even: 12.75 A × 10 is 128,
// 12.25 A is 122. Scaling the binary double would not see those halves: 0.5015 s × 1000
// gives 501.49999999999994 and would round to 501 where the operator meant 501.5 → 502.
// So the value is taken as its shortest decimal text that reads back as the same double
// (what was typed), the decimal point is moved by the scale, and the digits are rounded
// half to even.

#include <QString>
#include <cstdint>

namespace prx::link {

// `value` × 10^`decimal_shift` (0, 1, 3 or 6 on the wire), rounded half to even on the
// decimal digits of `value`. Results beyond the 32-bit range the controller reads are
// clamped to it; a value that is not finite gives 0.
int32_t WireInt(double value, int decimal_shift);

// The same as text, as it goes into a command field.
QString WireText(double value, int decimal_shift);

} // namespace prx::link
