/*
 * Lays out a message buffer whose field types are chosen by the program, then reads and writes
 * fields by position. Build creates the metadata in one of two ways: from a new builder sized to
 * the field list for parameters, or from a statement's output metadata for rows. It marks every
 * field nullable, caches each field's offset, null-flag offset and length, and allocates a zeroed
 * buffer. The constructor then sets every field to NULL. Setters write the value at the cached
 * offset and clear the null flag, and getters copy the value back with memcpy. The metadata object
 * is released in the destructor.
 */
#include "db/FbMessage.h"

#include "veklib/Codepage.h"

#include <ibase.h>

namespace prx::db {

namespace {

constexpr unsigned kWin1252 = 53;              // Firebird's id of the WIN1252 character set
// Worked: Firebird date 0 becomes Julian day 2400001 (17.11.1858), and date 1 becomes the
// following day.
constexpr int64_t kJulianDayOfEpoch = 2400001; // 17.11.1858, day 0 of a Firebird date

unsigned SqlType(FbType type) {
    switch (type) {
    case FbType::Int16:
        return SQL_SHORT;
    case FbType::Int32:
        return SQL_LONG;
    case FbType::Int64:
        return SQL_INT64;
    case FbType::Double:
        return SQL_DOUBLE;
    case FbType::Timestamp:
        return SQL_TIMESTAMP;
    case FbType::Text:
        return SQL_VARYING;
    }
    // Reached only for a value outside the enum.
    return SQL_DOUBLE;
}

unsigned SqlLength(FbType type) {
    switch (type) {
    case FbType::Int16:
        return sizeof(int16_t);
    case FbType::Int32:
        return sizeof(int32_t);
    case FbType::Int64:
        return sizeof(int64_t);
    case FbType::Double:
        return sizeof(double);
    case FbType::Timestamp:
        return sizeof(ISC_TIMESTAMP);
    case FbType::Text:
        // Text length is not fixed by the type; Build takes it from the column or from text_length
        // instead.
        return 0;
    }
    return 0;
}

} // namespace

QDateTime DateTimeOfTimestamp(int32_t date, uint32_t time) {
    // The time counts units of 1/10000 s, so dividing by 10 gives milliseconds: 36000000 becomes
    // 3600000 ms, which is 01:00:00. Sub-millisecond digits are dropped.
    return QDateTime(QDate::fromJulianDay(date + kJulianDayOfEpoch),
                     QTime::fromMSecsSinceStartOfDay(static_cast<int>(time / 10)));
}

FbMessage::FbMessage(const FbClient& client, std::initializer_list<FbField> fields) {
    Build(client, std::vector<FbField>(fields), nullptr);
}

FbMessage::FbMessage(const FbClient& client, const std::vector<FbField>& fields) {
    Build(client, fields, nullptr);
}

FbMessage::FbMessage(const FbClient& client, Firebird::IMessageMetadata* columns,
                     const std::vector<FbType>& types) {
    std::vector<FbField> fields;
    fields.reserve(types.size());
    // text_length stays 0 because Build reads text lengths from the columns when a base is given.
    for (FbType type : types)
        fields.push_back({type, 0});
    Build(client, fields, columns);
}

FbMessage::~FbMessage() {
    if (metadata_ != nullptr) metadata_->release();
}

void FbMessage::Build(const FbClient& client, const std::vector<FbField>& fields,
                      Firebird::IMessageMetadata* base) {
    FbStatus st(client);
    client.Call([&] {
        const unsigned count = static_cast<unsigned>(fields.size());
        // A mismatch between the statement's column count and the requested types is reported as
        // FbError with code 0.
        if (base != nullptr && base->getCount(&st) != count)
            throw FbError(
                QStringLiteral("Spaltenzahl %1 statt %2").arg(base->getCount(&st)).arg(count), 0);
        // A builder taken from the base starts from the statement's own columns; setType then
        // overrides each type, and the engine converts to it on fetch.
        Firebird::IMetadataBuilder* builder = base != nullptr
                                                  ? base->getBuilder(&st)
                                                  : client.Master()->getMetadataBuilder(&st, count);
        try {
            for (unsigned i = 0; i < count; ++i) {
                const FbField& f = fields[i];
                // Firebird SQL type codes are even, and the odd code marks the field nullable, so
                // every field gets a null flag at getNullOffset.
                builder->setType(&st, i, SqlType(f.type) + 1); // +1: nullable
                builder->setScale(&st, i, 0);
                if (f.type == FbType::Text) {
                    const unsigned length =
                        base != nullptr ? base->getLength(&st, i) : f.text_length;
                    builder->setLength(&st, i, length);
                    // Only parameter messages get WIN1252 set; row messages keep whatever the base
                    // builder carries.
                    if (base == nullptr) builder->setCharSet(&st, i, kWin1252);
                } else {
                    builder->setLength(&st, i, SqlLength(f.type));
                }
            }
            metadata_ = builder->getMetadata(&st);
        } catch (...) {
            // The builder is released on both the error and the success path; only the metadata it
            // produced is kept.
            builder->release();
            throw;
        }
        builder->release();

        // Offsets are cached so that per-row setters and getters need no metadata calls.
        fields_.resize(count);
        for (unsigned i = 0; i < count; ++i) {
            fields_[i].type = fields[i].type;
            fields_[i].offset = metadata_->getOffset(&st, i);
            fields_[i].null_offset = metadata_->getNullOffset(&st, i);
            fields_[i].length = metadata_->getLength(&st, i);
        }
        // The message length comes from the metadata, alignment included, and the buffer starts
        // zeroed.
        buffer_.assign(metadata_->getMessageLength(&st), 0);
    });
    // Runs only once Build has succeeded, so a new message starts with every field NULL.
    ClearAll();
}

void FbMessage::ClearAll() {
    for (int i = 0; i < Count(); ++i)
        SetNull(i);
}

// -1 marks NULL; IsNull treats any nonzero flag as NULL.
void FbMessage::SetNull(int i) {
    *reinterpret_cast<int16_t*>(buffer_.data() + fields_[i].null_offset) = -1;
}

void FbMessage::SetInt(int i, int64_t value) {
    unsigned char* p = buffer_.data() + fields_[i].offset;
    switch (fields_[i].type) {
    case FbType::Int16: {
        // Narrowing wraps out-of-range values; for example, 70000 stored in an Int16 field reads
        // back as 4464.
        const int16_t v = static_cast<int16_t>(value);
        std::memcpy(p, &v, sizeof v);
        break;
    }
    case FbType::Int32: {
        const int32_t v = static_cast<int32_t>(value);
        std::memcpy(p, &v, sizeof v);
        break;
    }
    case FbType::Int64:
        std::memcpy(p, &value, sizeof value);
        break;
    case FbType::Double: {
        const double v = static_cast<double>(value);
        std::memcpy(p, &v, sizeof v);
        break;
    }
    // A Timestamp or Text field ignores SetInt and keeps its previous value and null state.
    default:
        return;
    }
    SetNotNull(i);
}

void FbMessage::SetDouble(int i, double value) {
    if (fields_[i].type != FbType::Double) {
        // For a non-Double field the value is truncated toward zero (2.9 becomes 2) and passed to
        // SetInt, so Timestamp and Text fields are left unchanged.
        SetInt(i, static_cast<int64_t>(value));
        return;
    }
    std::memcpy(buffer_.data() + fields_[i].offset, &value, sizeof value);
    SetNotNull(i);
}

void FbMessage::SetTimestamp(int i, const QDateTime& value) {
    if (!value.isValid()) {
        SetNull(i);
        return;
    }
    ISC_TIMESTAMP ts;
    // Worked: 18.11.1858 is stored as date 1.
    ts.timestamp_date = static_cast<ISC_DATE>(value.date().toJulianDay() - kJulianDayOfEpoch);
    // Milliseconds times 10 gives Firebird's 1/10000 s units; 01:00:00 is stored as 36000000.
    ts.timestamp_time = static_cast<ISC_TIME>(value.time().msecsSinceStartOfDay()) * 10u;
    std::memcpy(buffer_.data() + fields_[i].offset, &ts, sizeof ts);
    SetNotNull(i);
}

void FbMessage::SetText(int i, const QString& value) {
    if (value.isEmpty()) {
        SetNull(i);
        return;
    }
    SetTextKeepEmpty(i, value);
}

void FbMessage::SetTextKeepEmpty(int i, const QString& value) {
    // The field is laid out as a 2-byte length followed by the bytes.
    const QByteArray bytes = veklib::ToWin1252(value);
    // Longer text than the field holds is cut here; the engine would refuse the whole row.
    const uint16_t length =
        static_cast<uint16_t>(std::min<qsizetype>(bytes.size(), fields_[i].length));
    unsigned char* p = buffer_.data() + fields_[i].offset;
    std::memcpy(p, &length, sizeof length);
    std::memcpy(p + sizeof length, bytes.constData(), length);
    SetNotNull(i);
}

int64_t FbMessage::Int(int i) const {
    const unsigned char* p = buffer_.data() + fields_[i].offset;
    switch (fields_[i].type) {
    case FbType::Int16: {
        int16_t v;
        std::memcpy(&v, p, sizeof v);
        return v;
    }
    case FbType::Int32: {
        int32_t v;
        std::memcpy(&v, p, sizeof v);
        return v;
    }
    case FbType::Int64: {
        int64_t v;
        std::memcpy(&v, p, sizeof v);
        return v;
    }
    case FbType::Double:
        // A Double field is read as an integer by truncating toward zero.
        return static_cast<int64_t>(Double(i));
    default:
        // Timestamp and Text fields read as 0.
        return 0;
    }
}

QDateTime FbMessage::Timestamp(int i) const {
    if (IsNull(i)) return {};
    int32_t date;
    uint32_t time;
    RawTimestamp(i, date, time);
    return DateTimeOfTimestamp(date, time);
}

void FbMessage::RawTimestamp(int i, int32_t& date, uint32_t& time) const {
    ISC_TIMESTAMP ts;
    std::memcpy(&ts, buffer_.data() + fields_[i].offset, sizeof ts);
    date = ts.timestamp_date;
    time = ts.timestamp_time;
}

QString FbMessage::Text(int i) const {
    if (IsNull(i)) return {};
    const unsigned char* p = buffer_.data() + fields_[i].offset;
    uint16_t length;
    std::memcpy(&length, p, sizeof length);
    // Only the number of bytes named in the length prefix is decoded; any bytes after them in the
    // field are ignored.
    return veklib::FromWin1252(
        QByteArray(reinterpret_cast<const char*>(p + sizeof length), length));
}

} // namespace prx::db
