/*
 * Converts the per-position arrays of an order row to and from their packed texts. Occupancy maps
 * position p to character p − 1, while channels and gate voltages share one ";"-list packer and
 * one integer unpacker. Every array is indexed through PositionIndex, so position 1 is always
 * array index 0 and the first character or field of the text.
 */
#include "model/PackedPositions.h"

#include "veklib/TextToolkit.h"

namespace prx::model {

namespace {

template <typename T>
QString PackList(const PerPosition<T>& values) {
    QString text;
    // Six characters per position is only a size hint: a longer number still appends, and the text
    // just grows.
    text.reserve(kPositionCount * 6);
    for (const T value : values) {
        // The cast lets the uint8_t channels and the int32_t voltages use the same int overload of
        // QString::number.
        text += QString::number(static_cast<int>(value));
        // Every field, the last included, ends with ";", so 36 values give 36 separators.
        text += u';';
    }
    return text;
}

// Field i of a ";"-list (the rest of the text for the last one), read as a leading integer.
PerPosition<int> UnpackList(const QString& text) {
    PerPosition<int> values{};
    for (int position = 1; position <= kPositionCount; ++position)
        values[PositionIndex(position)] =
            veklib::LeadingInt(veklib::FieldText(text, position, u';'));
    return values;
}

} // namespace

QString PackOccupancy(const PerPosition<bool>& occupied) {
    // Starting from 36 "0" characters means only occupied positions need a write.
    QString text(kPositionCount, u'0');
    for (int position = 1; position <= kPositionCount; ++position)
        if (occupied[PositionIndex(position)]) text[position - 1] = u'1';
    return text;
}

PerPosition<bool> UnpackOccupancy(const QString& text) {
    PerPosition<bool> occupied{};
    for (int position = 1; position <= kPositionCount; ++position)
        occupied[PositionIndex(position)] = veklib::IsYesChar(text, position);
    return occupied;
}

QString PackChannels(const PerPosition<uint8_t>& channels) {
    return PackList(channels);
}

PerPosition<uint8_t> UnpackChannels(const QString& text) {
    const PerPosition<int> values = UnpackList(text);
    PerPosition<uint8_t> channels{};
    for (size_t i = 0; i < values.size(); ++i)
        channels[i] = static_cast<uint8_t>(values[i] & 0xFF);
    return channels;
}

QString PackGateVoltages(const PerPosition<int32_t>& voltages) {
    return PackList(voltages);
}

PerPosition<int32_t> UnpackGateVoltages(const QString& text) {
    return UnpackList(text);
}

} // namespace prx::model
